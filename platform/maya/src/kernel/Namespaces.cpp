#include <mayahost/Namespaces.h>

#include <mayahost/Scene.h>

#include <algorithm>
#include <cctype>

namespace mhost {
namespace {

struct State {
  std::vector<std::string> names;  ///< absolute, parents first
  std::string current;
} state;

bool validPart(const std::string& part) {
  if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0]))) return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool validName(const std::string& name) {
  size_t start = 0;
  for (;;) {
    size_t cut = name.find(':', start);
    if (!validPart(name.substr(start, cut == std::string::npos ? std::string::npos : cut - start)))
      return false;
    if (cut == std::string::npos) return true;
    start = cut + 1;
  }
}

// Whether `name` is `space` or lies inside it.
bool within(const std::string& name, const std::string& space) {
  return name == space || (name.size() > space.size() && name.compare(0, space.size(), space) == 0 &&
                           name[space.size()] == ':');
}

void addWithParents(const std::string& name) {
  size_t cut = 0;
  for (;;) {
    cut = name.find(':', cut);
    std::string prefix = name.substr(0, cut);
    if (!namespaceExists(prefix)) state.names.push_back(prefix);
    if (cut == std::string::npos) return;
    ++cut;
  }
}

}  // namespace

const std::string& currentNamespace() {
  return state.current;
}

std::vector<std::string> allNamespaces() {
  return state.names;
}

bool namespaceExists(const std::string& name) {
  return name.empty() || std::find(state.names.begin(), state.names.end(), name) != state.names.end();
}

bool addNamespace(const std::string& name, std::string* error) {
  if (!validName(name)) {
    if (error) *error = "'" + name + "' is not a valid namespace name";
    return false;
  }
  if (namespaceExists(name)) {
    if (error) *error = "A namespace called '" + name + "' already exists";
    return false;
  }
  addWithParents(name);
  return true;
}

bool setCurrentNamespace(const std::string& name, std::string* error) {
  if (!namespaceExists(name)) {
    if (error) *error = "Namespace '" + name + "' does not exist";
    return false;
  }
  state.current = name;
  return true;
}

bool renameNamespace(const std::string& from, const std::string& to, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (from.empty() || !namespaceExists(from)) return fail("Namespace '" + from + "' does not exist");
  if (!validName(to)) return fail("'" + to + "' is not a valid namespace name");
  if (namespaceExists(to)) return fail("A namespace called '" + to + "' already exists");
  if (within(to, from)) return fail("'" + to + "' lies inside '" + from + "'");
  Scene& scene = Scene::current();
  // Nodes first (their new names are free: no node can be in a namespace that does not exist).
  std::vector<Node*> moving;
  for (const NodePtr& n : scene.nodes()) {
    const std::string& name = n->name();
    size_t cut = name.rfind(':');
    if (cut != std::string::npos && within(name.substr(0, cut), from)) moving.push_back(n.get());
  }
  for (Node* n : moving) scene.renameNode(n, to + n->name().substr(from.size()));
  for (std::string& name : state.names) {
    if (within(name, from)) name = to + name.substr(from.size());
  }
  // A renamed namespace inside a new parent needs that parent.
  std::vector<std::string> names = state.names;
  state.names.clear();
  for (const std::string& name : names) addWithParents(name);
  if (within(state.current, from)) state.current = to + state.current.substr(from.size());
  return true;
}

bool removeNamespace(const std::string& name, std::string* error) {
  if (name.empty() || !namespaceExists(name)) {
    if (error) *error = "Namespace '" + name + "' does not exist";
    return false;
  }
  for (const std::string& other : state.names) {
    if (other != name && within(other, name)) {
      if (error) *error = "Namespace '" + name + "' is not empty";
      return false;
    }
  }
  for (const NodePtr& n : Scene::current().nodes()) {
    size_t cut = n->name().rfind(':');
    if (cut != std::string::npos && within(n->name().substr(0, cut), name)) {
      if (error) *error = "Namespace '" + name + "' is not empty";
      return false;
    }
  }
  state.names.erase(std::find(state.names.begin(), state.names.end(), name));
  if (within(state.current, name)) state.current.clear();
  return true;
}

std::string nameInCurrentNamespace(const std::string& wanted) {
  std::string name = wanted;
  if (!name.empty() && name[0] == ':') {
    name.erase(0, 1);
  } else if (!state.current.empty() && name.find(':') == std::string::npos) {
    name = state.current + ":" + name;
  }
  size_t cut = name.rfind(':');
  if (cut != std::string::npos && cut > 0 && validName(name.substr(0, cut)))
    addWithParents(name.substr(0, cut));
  return name;
}

void resetNamespaces() {
  state.names.clear();
  state.current.clear();
}

}  // namespace mhost
