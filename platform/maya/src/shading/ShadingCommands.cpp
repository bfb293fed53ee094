// The host's commands for sets and materials: sets and shadingNode.

#include <maya/MArgDatabase.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Shading.h>
#include <mayahost/Strings.h>

#include "../mel/PlugNames.h"

namespace mhost {
namespace {

// Implements the script commands sets and shadingNode on top of the host's node registry and
// scene. Each has a syntax builder and a handler, and a static initializer at the end registers
// the pairs with addHostCommand. The handlers turn flags and object names into nodes, leave
// membership work to addToSet and removeFromSet, and throw CommandError when a step fails. A
// creating call answers the new node's name through the ScriptResult, while sets with -edit leaves
// the result untouched.
std::string flagText(const MArgDatabase& db, const char* flag) {
  MString text;
  db.getFlagArgument(flag, 0, text);
  return mhost::str(text);
}

bool flagBool(const MArgDatabase& db, const char* flag) {
  bool on = false;
  if (db.isFlagSet(flag)) db.getFlagArgument(flag, 0, on);
  return on;
}

// The named objects, or the active selection when none is named.
std::vector<Node*> objectsOrSelection(const MArgDatabase& db) {
  MStringArray names;
  db.getObjects(names);
  std::vector<Node*> nodes;
  for (unsigned int i = 0; i < names.length(); ++i) nodes.push_back(requireNode(mhost::str(names[i])));
  // The selection is consulted only when no name was given, so named objects are not mixed with
  // it.
  if (names.length() > 0) return nodes;
  MSelectionList selection = activeSelection();
  for (unsigned int i = 0; i < selection.length(); ++i) {
    MObject object;
    selection.getDependNode(i, object);
    // A selected entry without a node behind it is skipped, so the list can be shorter than the
    // selection, or empty.
    if (Node* n = nodeOf(object)) nodes.push_back(n);
  }
  return nodes;
}

Node* requireSet(const std::string& name) {
  Node* set = requireNode(name);
  if (!set->hasFn(MFn::kSet)) throw CommandError("sets: " + name + " is not a set.");
  return set;
}

// Stops at the first member that addToSet refuses. Members added before it stay in the set, so a
// caller that wants all or nothing has to clean up itself, as the creating branch of setsCommand
// does.
void addAll(Node* set, const std::vector<Node*>& members, bool force) {
  for (Node* m : members) {
    std::string error;
    if (!addToSet(set, m, force, &error)) throw CommandError("sets: " + error + ".");
  }
}

MSyntax setsSyntax() {
  MSyntax s;
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-em", "-empty");
  s.addFlag("-r", "-renderable", MSyntax::kBoolean);
  s.addFlag("-nss", "-noSurfaceShader", MSyntax::kBoolean);
  s.addFlag("-e", "-edit");
  s.addFlag("-fe", "-forceElement", MSyntax::kString);
  s.addFlag("-add", "-addElement", MSyntax::kString);
  s.addFlag("-rm", "-remove", MSyntax::kString);
  s.setObjectType(MSyntax::kStringObjects);
  return s;
}

// Creation makes an object set (a shading group with -renderable) holding the objects or the
// selection (nothing with -empty) and answers its name; -edit with -forceElement, -addElement or
// -remove changes the membership of the named set.
void setsCommand(const MArgDatabase& db, ScriptResult* out) {
  if (db.isFlagSet("-e")) {
    // With -edit the flag's string names the set and the command's objects are the members: `sets
    // -e -forceElement groupA ballShape` puts ballShape into groupA.
    const std::vector<Node*> members = objectsOrSelection(db);
    if (db.isFlagSet("-fe")) {
      // Force lets a shading group take a member away from another one; -addElement passes false
      // and fails in that case.
      addAll(requireSet(flagText(db, "-fe")), members, true);
    } else if (db.isFlagSet("-add")) {
      addAll(requireSet(flagText(db, "-add")), members, false);
    } else if (db.isFlagSet("-rm")) {
      Node* set = requireSet(flagText(db, "-rm"));
      for (Node* m : members) removeFromSet(set, m);
    } else {
      throw CommandError("sets: -edit needs -forceElement, -addElement or -remove.");
    }
    return;
  }
  const bool renderable = flagBool(db, "-r");
  // Members are resolved before the set is created, so a name that cannot be resolved leaves no
  // new node behind.
  const std::vector<Node*> members = db.isFlagSet("-em") ? std::vector<Node*>{} : objectsOrSelection(db);
  NodeClass* cls = Registry::instance().findClass(renderable ? "shadingEngine" : "objectSet");
  MStatus status;
  NodePtr set = Scene::current().createNode(cls, db.isFlagSet("-n") ? flagText(db, "-n") : "", &status);
  if (!set) throw CommandError("sets: the set could not be made.");
  try {
    addAll(set.get(), members, false);
  } catch (const CommandError&) {
    // A member was refused, for instance because it is already in another shading group. The new
    // set is deleted before the error goes on, so a failed command does not leave a half-filled
    // set.
    Scene::current().deleteNode(set.get());
    throw;
  }
  out->setString(set->name());
}

MSyntax shadingNodeSyntax() {
  MSyntax s;
  s.addArg(MSyntax::kString);
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-as", "-asShader");
  s.addFlag("-at", "-asTexture");
  s.addFlag("-au", "-asUtility");
  s.addFlag("-al", "-asLight");
  s.addFlag("-ss", "-skipSelect");
  return s;
}

// Makes a material, texture or utility node and answers its name; the new node becomes the
// selection unless -skipSelect.
void shadingNodeCommand(const MArgDatabase& db, ScriptResult* out) {
  ensureBuiltinTypes();
  // The kind flags are only tested for presence; which one is given changes nothing further down.
  if (!db.isFlagSet("-as") && !db.isFlagSet("-at") && !db.isFlagSet("-au") && !db.isFlagSet("-al"))
    throw CommandError("shadingNode: one of -asShader, -asTexture, -asUtility or -asLight is needed.");
  MString typeName;
  db.getCommandArgument(0, typeName);
  NodeClass* cls = Registry::instance().findClass(mhost::str(typeName));
  if (!cls || cls->isAbstract || cls->isDag)
    throw CommandError("shadingNode: Unknown object type: " + mhost::str(typeName));
  NodePtr node = Scene::current().createNode(cls, db.isFlagSet("-n") ? flagText(db, "-n") : "");
  if (!node) throw CommandError("shadingNode: Cannot create a node of type " + mhost::str(typeName) + ".");
  if (!db.isFlagSet("-ss")) {
    MSelectionList list;
    list.add(mhost::objectHandle(node));
    setActiveSelection(list);
  }
  out->setString(node->name());
}

// The bool exists to run the lambda during static initialization.
const bool registeredShadingCommands = [] {
  addHostCommand("sets", setsSyntax, setsCommand);
  addHostCommand("shadingNode", shadingNodeSyntax, shadingNodeCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
