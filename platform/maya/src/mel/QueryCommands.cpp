// The host's commands that answer questions about the scene: listAttr, listConnections,
// pluginInfo.

#include "HostCommandSupport.h"

#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>

#include <algorithm>

namespace mhost {
namespace {

// The plugs the arguments name ("node" for the whole node, "node.attr" for one attribute), or
// the selected nodes when none are named.
std::vector<PlugName> namedOrSelected(const MArgDatabase& db) {
  MStringArray objects;
  db.getObjects(objects);
  std::vector<PlugName> out;
  // The selection counts only when no object was named. Selected items without a dependency node
  // are skipped, and the plugs made here have a null attr, which stands for the whole node.
  if (!objects.length()) {
    MSelectionList active = activeSelection();
    for (unsigned i = 0; i < active.length(); ++i) {
      MObject o;
      if (!active.getDependNode(i, o)) continue;
      PlugName p;
      p.ref.node = nodeOf(o);
      if (p.ref.node) out.push_back(p);
    }
    return out;
  }
  for (unsigned k = 0; k < objects.length(); ++k) {
    const std::string text = mhost::str(objects[k]);
    PlugName p;
    // A name without a dot leaves attr null, so callers must test it before use. Unknown nodes and
    // plugs throw here, before the command has produced a result.
    if (text.find('.') == std::string::npos) {
      p.ref.node = requireNode(text);
    } else {
      p = requirePlug(text);
    }
    out.push_back(p);
  }
  return out;
}

// Gives the fallback when the flag is absent, so flags that are on by default and flags that are
// off by default can share one reader.
bool boolFlag(const MArgDatabase& db, const char* flag, bool fallback) {
  if (!db.isFlagSet(flag)) return fallback;
  bool on = fallback;
  db.getFlagArgument(flag, 0, on);
  return on;
}

// ---- listAttr ----
MSyntax listAttrSyntax() {
  MSyntax s;
  s.addFlag("-r", "-read");
  s.addFlag("-w", "-write");
  s.addFlag("-ro", "-readOnly");
  s.addFlag("-c", "-connectable");
  s.addFlag("-k", "-keyable");
  s.addFlag("-v", "-visible");
  s.addFlag("-cb", "-channelBox");
  s.addFlag("-ud", "-userDefined");
  s.addFlag("-s", "-scalar");
  s.addFlag("-m", "-multi");
  s.addFlag("-sn", "-shortNames");
  s.addFlag("-st", "-string", MSyntax::kString);
  // Several -string patterns may be given in one call; listAttrCommand reads them back one use at
  // a time.
  s.makeFlagMultiUse("-st");
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

bool isScalar(const Attribute* a) {
  // A multi is not scalar even when its elements are numbers, and neither are strings, matrices or
  // messages.
  return !a->array && !a->isCompound() &&
         (a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit || a->kind == AttrKind::Enum);
}

// The attributes of a node in its order, or one attribute and those below it.
std::vector<Attribute*> attributesOf(Node* node, Attribute* only) {
  std::vector<Attribute*> out;
  for (int i = 0; i < node->attributeCount(); ++i) {
    Attribute* a = node->attributeAt(i);
    // Walking the node's own list, instead of descending from the given attribute, keeps the
    // node's order for a single branch too.
    if (!only || a == only || only->isAncestorOf(a)) out.push_back(a);
  }
  return out;
}

// An attribute's name as listAttr shows it: alone, or with its parents where one of them is a
// multi ("instances.weight"); `indices` fills in the multis' element indices ("instances[2].weight").
std::string listedName(const Attribute* a, bool shortNames, const std::vector<int>& indices) {
  // The attribute itself is left out of this test: a top-level multi is shown by its bare name,
  // and just a multi above it brings in the parent names.
  bool underMulti = false;
  for (const Attribute* p : a->path) underMulti = underMulti || (p != a && p->array);
  std::string name;
  size_t level = 0;
  for (const Attribute* p : a->path) {
    if (!underMulti && p != a) continue;
    if (!name.empty()) name += ".";
    name += p->name(!shortNames);
    // The level moves on at multis alone, so the indices line up with the multis on the path and
    // not with the path's steps. With no indices the brackets are left out.
    if (p->array && level < indices.size()) name += "[" + std::to_string(indices[level++]) + "]";
  }
  return name;
}

// The existing element indices of the multis above and at an attribute, one list per element.
std::vector<std::vector<int>> existingElements(Node* node, const Attribute* a) {
  // Starts with one empty list, so an attribute without multis still yields one entry. At each
  // multi a list is replaced by one longer list per existing element: elements 0 and 2 turn {}
  // into {0} and {2}. A multi without elements yields nothing, which also drops what lies below
  // it.
  std::vector<std::vector<int>> found{{}};
  for (Attribute* p : a->path) {
    if (!p->array) continue;
    std::vector<std::vector<int>> next;
    for (const std::vector<int>& prefix : found) {
      Indices idx;
      for (int i : prefix) idx.push(i);
      // The trailing -1 addresses the multi as a whole below the elements chosen so far, which is
      // the plug that can be asked for its existing indices.
      idx.push(-1);
      MIntArray existing;
      mhost::plugFor(PlugRef{node, p, idx}).getExistingArrayAttributeIndices(existing);
      for (unsigned k = 0; k < existing.length(); ++k) {
        std::vector<int> more = prefix;
        more.push_back(existing[k]);
        next.push_back(more);
      }
    }
    found = next;
  }
  return found;
}

void listAttrCommand(const MArgDatabase& db, ScriptResult* out) {
  std::vector<std::string> patterns;
  for (unsigned k = 0; k < db.numberOfFlagUses("-st"); ++k) {
    MArgList args;
    db.getFlagArgumentList("-st", k, args);
    patterns.push_back(mhost::str(args.asString(0)));
  }
  const bool shortNames = db.isFlagSet("-sn");
  out->kind = ScriptResult::StringArray;
  for (const PlugName& target : namedOrSelected(db)) {
    Node* node = target.ref.node;
    for (Attribute* a : attributesOf(node, target.ref.attr)) {
      // The filters add up: an attribute must pass each flag that is set. -readOnly asks for
      // readable and not writable, so combining it with -write lists nothing.
      if (db.isFlagSet("-r") && !a->readable) continue;
      if (db.isFlagSet("-w") && !a->writable) continue;
      if (db.isFlagSet("-ro") && (!a->readable || a->writable)) continue;
      if (db.isFlagSet("-c") && !a->connectable) continue;
      if (db.isFlagSet("-k") && !a->keyable) continue;
      if (db.isFlagSet("-v") && a->hidden) continue;
      if (db.isFlagSet("-cb") && !a->channelBox) continue;
      if (db.isFlagSet("-ud") && !a->dynamicOwner) continue;
      if (db.isFlagSet("-s") && !isScalar(a)) continue;
      // Unlike the test in listedName, this one counts the attribute itself, so -multi lists a
      // multi as well as the attributes below it.
      bool underMulti = std::any_of(a->path.begin(), a->path.end(), [](const Attribute* p) { return p->array; });
      if (db.isFlagSet("-m") && !underMulti) continue;
      // One empty index list gives one name without brackets. With -multi it is replaced by the
      // existing elements, and a multi that has none adds no name.
      std::vector<std::vector<int>> elements{{}};
      if (db.isFlagSet("-m")) elements = existingElements(node, a);
      for (const std::vector<int>& indices : elements) {
        std::string name = listedName(a, shortNames, indices);
        // Patterns are compared with the name as shown, including its parents and indices, and one
        // match is enough. "*weight" therefore fits "instances[2].weight" while "weight" does not.
        if (!patterns.empty() && std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
              return globMatch(p.c_str(), name.c_str());
            }))
          continue;
        out->strings.push_back(name);
      }
    }
  }
}

// ---- listConnections ----
MSyntax listConnectionsSyntax() {
  MSyntax s;
  s.addFlag("-s", "-source", MSyntax::kBoolean);
  s.addFlag("-d", "-destination", MSyntax::kBoolean);
  s.addFlag("-p", "-plugs", MSyntax::kBoolean);
  s.addFlag("-c", "-connections", MSyntax::kBoolean);
  s.addFlag("-sh", "-shapes", MSyntax::kBoolean);
  s.addFlag("-scn", "-skipConversionNodes", MSyntax::kBoolean);
  s.addFlag("-t", "-type", MSyntax::kString);
  s.addFlag("-et", "-exactType", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

bool isConversionNode(const Node* n) {
  return derivesFrom(n->cls(), "unitConversion") || derivesFrom(n->cls(), "timeToUnitConversion");
}

// The plug across a unit conversion node from `seen`, on the far side of the conversion: its
// input's source, or its output's first destination.
PlugRef acrossConversion(const PlugRef& seen, bool upstream) {
  Node* conversion = seen.node;
  const std::vector<Connection*>& links = upstream ? conversion->incoming() : conversion->outgoing();
  // The loop returns on its first pass. A conversion with no link on the far side falls through
  // and gives back the plug that was seen, so the conversion node itself is then reported.
  for (const Connection* c : links) return upstream ? c->source : c->destination;
  return seen;
}

// A connected node as listConnections names it: a shape by its transform unless -shapes.
Node* reportedNode(Node* n, bool shapes) {
  // A shape directly under the world, or with no parent, has no transform to stand for it and is
  // named itself.
  if (shapes || !isShapeClass(n->cls())) return n;
  Node* parent = dagParent(n);
  return parent && !isWorld(parent) ? parent : n;
}

void listConnectionsCommand(const MArgDatabase& db, ScriptResult* out) {
  // Both directions are listed unless switched off; "-s false" leaves just the connections going
  // out of the node.
  const bool sources = boolFlag(db, "-s", true), destinations = boolFlag(db, "-d", true);
  const bool plugs = boolFlag(db, "-p", false), pairs = boolFlag(db, "-c", false);
  const bool shapes = boolFlag(db, "-sh", false), skipConversions = boolFlag(db, "-scn", false);
  const bool exact = boolFlag(db, "-et", false);
  const std::string type = db.isFlagSet("-t") ? mhost::str(db.flagArgumentString("-t", 0)) : std::string();
  out->kind = ScriptResult::StringArray;
  for (const PlugName& target : namedOrSelected(db)) {
    Node* node = target.ref.node;
    // This node's side of each connection, the other side, and whether the other side feeds it.
    struct Link {
      const Connection* connection;
      bool incoming;
    };
    std::vector<Link> links;
    if (sources) {
      for (const Connection* c : node->incoming()) links.push_back({c, true});
    }
    if (destinations) {
      for (const Connection* c : node->outgoing()) links.push_back({c, false});
    }
    if (target.ref.attr) {
      // For a named plug, a link stays when this node's end lies within that plug, so naming a
      // compound also finds connections made to its children.
      links.erase(std::remove_if(links.begin(), links.end(),
                                 [&](const Link& l) {
                                   const PlugRef& own = l.incoming ? l.connection->destination : l.connection->source;
                                   return !own.within(target.ref);
                                 }),
                  links.end());
    }
    // In the node's attribute order, each plug's connections in the order they were made.
    std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
      const PlugRef& ownA = a.incoming ? a.connection->destination : a.connection->source;
      const PlugRef& ownB = b.incoming ? b.connection->destination : b.connection->source;
      // Incoming and outgoing links were collected in two blocks; sorting by this node's attribute
      // mixes them, and the serial settles the order on one attribute.
      if (ownA.attr->index != ownB.attr->index) return ownA.attr->index < ownB.attr->index;
      return a.connection->serial < b.connection->serial;
    });
    for (const Link& l : links) {
      const PlugRef& own = l.incoming ? l.connection->destination : l.connection->source;
      PlugRef other = l.incoming ? l.connection->source : l.connection->destination;
      // Done before the type test, so -type is compared with the node beyond the conversion and
      // not with the conversion node.
      if (skipConversions && isConversionNode(other.node)) other = acrossConversion(other, l.incoming);
      if (!type.empty()) {
        bool matches = exact ? other.node->cls()->name == type : derivesFrom(other.node->cls(), type);
        if (!matches) continue;
      }
      // With -connections the result is a flat list of pairs, this node's plug first and the other
      // side second. Nothing removes duplicates: a node joined by two connections appears twice.
      if (pairs) out->strings.push_back(plugText(own));
      out->strings.push_back(plugs ? plugText(other) : reportedNode(other.node, shapes)->name());
    }
  }
}

// ---- pluginInfo ----
MSyntax pluginInfoSyntax() {
  MSyntax s;
  s.addFlag("-l", "-loaded");
  s.addFlag("-r", "-registered");
  s.addFlag("-ls", "-listPlugins");
  s.addFlag("-lsp", "-listPluginsPath");
  s.addFlag("-n", "-name");
  s.addFlag("-p", "-path");
  s.addFlag("-v", "-version");
  s.addFlag("-vd", "-vendor");
  s.addFlag("-av", "-apiVersion");
  s.addFlag("-c", "-command");
  s.addFlag("-dn", "-dependNode");
  s.addFlag("-uo", "-unloadOk");
  // The plug-in name is optional to the parser because the two list flags need none; the command
  // asks for it itself in the other cases.
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  s.enableQuery(true);
  return s;
}

bool pluginInUse(PluginRecord* plugin) {
  // A plug-in counts as in use while the current scene holds a node whose class came from it.
  // -unloadOk reports the opposite of this.
  for (const NodePtr& n : Scene::current().nodes()) {
    if (n->cls()->plugin == plugin) return true;
  }
  return false;
}

void pluginInfoCommand(const MArgDatabase& db, ScriptResult* out) {
  if (!db.isQuery()) throw CommandError("pluginInfo: This host answers queries only (-query).");
  // Answered before the name is required. If both list flags are set, the names win over the
  // paths.
  if (db.isFlagSet("-ls") || db.isFlagSet("-lsp")) {
    out->kind = ScriptResult::StringArray;
    for (PluginRecord* p : loadedPlugins()) out->strings.push_back(db.isFlagSet("-ls") ? p->name : p->path);
    return;
  }
  MStringArray objects;
  db.getObjects(objects);
  if (!objects.length()) throw CommandError("pluginInfo: Name the plug-in to query.");
  const std::string given = mhost::str(objects[0]);
  PluginRecord* plugin = findPlugin(given);
  // Must come before the check for a missing plug-in: here an unknown name is a valid question
  // answered with 0, whereas the other queries fail on it.
  if (db.isFlagSet("-l") || db.isFlagSet("-r")) {
    out->setInt(plugin ? 1 : 0);
    return;
  }
  if (!plugin) throw CommandError("pluginInfo: Plug-in \"" + given + "\" is not loaded.");
  auto names = [out](const std::vector<std::string>& list) {
    out->kind = ScriptResult::StringArray;
    out->strings = list;
  };
  // One query is answered per call; with several flags the first in this chain decides.
  if (db.isFlagSet("-n")) {
    out->setString(plugin->name);
  } else if (db.isFlagSet("-p")) {
    out->setString(plugin->path);
  } else if (db.isFlagSet("-v")) {
    out->setString(plugin->version);
  } else if (db.isFlagSet("-vd")) {
    out->setString(plugin->vendor);
  } else if (db.isFlagSet("-av")) {
    out->setString(plugin->apiVersionText);
  } else if (db.isFlagSet("-c")) {
    names(plugin->commands);
  } else if (db.isFlagSet("-dn")) {
    names(plugin->nodeTypes);
  } else if (db.isFlagSet("-uo")) {
    out->setInt(pluginInUse(plugin) ? 0 : 1);
  } else {
    throw CommandError("pluginInfo: Name what to query.");
  }
}

// The initialiser runs during static initialisation, which adds the commands without a call from
// elsewhere.
const bool registeredQueryCommands = [] {
  addHostCommand("listAttr", listAttrSyntax, listAttrCommand);
  addHostCommand("listConnections", listConnectionsSyntax, listConnectionsCommand);
  addHostCommand("pluginInfo", pluginInfoSyntax, pluginInfoCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
