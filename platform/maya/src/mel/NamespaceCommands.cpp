// The host's namespace commands: namespace (-add, -set, -rename, -exists, -removeNamespace) and
// namespaceInfo (-currentNamespace, -listOnlyNamespaces).
//
// Names with a leading ":" are absolute; others are taken inside the current namespace, except
// that -set, -exists, -rename and -removeNamespace also find an absolute name without the ":".

#include <maya/MArgDatabase.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
#include <mayahost/Namespaces.h>
#include <mayahost/Strings.h>

namespace mhost {
namespace {

std::string namespaceFlagText(const MArgDatabase& db, const char* flag, unsigned int index = 0) {
  MString text;
  db.getFlagArgument(flag, index, text);
  return mhost::str(text);
}

// A name as given, made absolute (without the leading ":") for a new namespace.
std::string newName(const std::string& given) {
  if (!given.empty() && given[0] == ':') return given.substr(1);
  return currentNamespace().empty() ? given : currentNamespace() + ":" + given;
}

// An existing namespace by name: absolute, inside the current one, or from the root.
std::string existingName(const std::string& given) {
  if (given == ":") return "";
  if (!given.empty() && given[0] == ':') return given.substr(1);
  const std::string inside = newName(given);
  return namespaceExists(inside) ? inside : given;
}

MSyntax namespaceSyntax() {
  MSyntax s;
  s.addFlag("-add", "-addNamespace", MSyntax::kString);
  s.addFlag("-set", "-setNamespace", MSyntax::kString);
  s.addFlag("-rn", "-rename", MSyntax::kString, MSyntax::kString);
  s.addFlag("-ex", "-exists", MSyntax::kString);
  s.addFlag("-rm", "-removeNamespace", MSyntax::kString);
  return s;
}

void namespaceCommand(const MArgDatabase& db, ScriptResult* out) {
  std::string error;
  if (db.isFlagSet("-ex")) {
    out->setInt(namespaceExists(existingName(namespaceFlagText(db, "-ex"))) ? 1 : 0);
    return;
  }
  if (db.isFlagSet("-add")) {
    const std::string name = newName(namespaceFlagText(db, "-add"));
    if (!addNamespace(name, &error)) throw CommandError("namespace: " + error + ".");
    out->setString(name);
    return;
  }
  if (db.isFlagSet("-set")) {
    const std::string name = existingName(namespaceFlagText(db, "-set"));
    if (!setCurrentNamespace(name, &error)) throw CommandError("namespace: " + error + ".");
    out->setString(name.empty() ? ":" : name);
    return;
  }
  if (db.isFlagSet("-rn")) {
    const std::string from = existingName(namespaceFlagText(db, "-rn", 0));
    std::string to = namespaceFlagText(db, "-rn", 1);
    // The new name stays beside the old one unless it is absolute.
    if (!to.empty() && to[0] == ':') {
      to.erase(0, 1);
    } else {
      size_t cut = from.rfind(':');
      if (cut != std::string::npos) to = from.substr(0, cut) + ":" + to;
    }
    if (!renameNamespace(from, to, &error)) throw CommandError("namespace: " + error + ".");
    out->setString(to);
    return;
  }
  if (db.isFlagSet("-rm")) {
    if (!removeNamespace(existingName(namespaceFlagText(db, "-rm")), &error))
      throw CommandError("namespace: " + error + ".");
    return;
  }
  throw CommandError("namespace: one of -add, -set, -rename, -exists or -removeNamespace is needed.");
}

MSyntax namespaceInfoSyntax() {
  MSyntax s;
  s.addFlag("-cur", "-currentNamespace");
  s.addFlag("-lon", "-listOnlyNamespaces");
  return s;
}

void namespaceInfoCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isFlagSet("-lon")) {
    out->kind = ScriptResult::StringArray;
    out->strings = allNamespaces();
    return;
  }
  if (db.isFlagSet("-cur")) {
    out->setString(currentNamespace().empty() ? ":" : currentNamespace());
    return;
  }
  throw CommandError("namespaceInfo: -currentNamespace or -listOnlyNamespaces is needed.");
}

const bool registeredNamespaceCommands = [] {
  addHostCommand("namespace", namespaceSyntax, namespaceCommand);
  addHostCommand("namespaceInfo", namespaceInfoSyntax, namespaceInfoCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
