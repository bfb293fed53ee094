/*
 * Lets a plug-in describe itself and add or withdraw its node types, commands, contexts and UI
 * procedures. The methods that act for a plug-in find its PluginRecord through the object given to
 * the constructor and fail without one. Registration enters an item in the shared Registry first
 * and then notes its name in the record; deregistration checks that the item belongs to this
 * plug-in and undoes both. A node type is initialized before it enters the Registry, and
 * transforms build on that same path.
 */
#include <maya/MFnPlugin.h>

#include <maya/MGlobal.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <algorithm>

using mhost::NodeClass;
using mhost::PluginRecord;
using mhost::Registry;

namespace {

// Removes all equal names and does nothing if there are none.
void erase(std::vector<std::string>& list, const std::string& name) {
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

// Base type and kind of object for each kind of plug-in node.
void placeKind(NodeClass& cls, MPxNode::Type type) {
  // Kinds without a case below become plain dependency nodes based on "node".
  const char* base = "node";
  switch (type) {
    case MPxNode::kLocatorNode:
      base = "locator";
      cls.fnType = MFn::kPluginLocatorNode;
      cls.isDag = true;
      break;
    case MPxNode::kTransformNode:
      base = "transform";
      cls.fnType = MFn::kPluginTransformNode;
      cls.isDag = true;
      break;
    default:
      cls.fnType = MFn::kPluginDependNode;
      break;
  }
  // If the base type is not found, the class carries on without inheriting.
  if (NodeClass* b = Registry::instance().findClass(base)) cls.inheritFrom(*b);
}

}  // namespace

// Null strings are stored as empty. The record itself is not kept: the other methods look it up
// again from object_.
MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* status) {
  object_ = object;
  PluginRecord* p = mhost::pluginOf(object);
  if (p) {
    p->vendor = vendor ? vendor : "";
    p->version = version ? version : "";
    p->requiredApi = requiredApiVersion ? requiredApiVersion : "";
  }
  setStatus(status, p ? MS::kSuccess : MS::kInvalidParameter);
}

MString MFnPlugin::vendor(MStatus* status) const {
  PluginRecord* p = mhost::pluginOf(object_);
  setStatus(status, p ? MS::kSuccess : MS::kFailure);
  return p ? mhost::toMString(p->vendor) : MString();
}

MString MFnPlugin::version(MStatus* status) const {
  PluginRecord* p = mhost::pluginOf(object_);
  setStatus(status, p ? MS::kSuccess : MS::kFailure);
  return p ? mhost::toMString(p->version) : MString();
}

MString MFnPlugin::apiVersion(MStatus* status) const {
  PluginRecord* p = mhost::pluginOf(object_);
  setStatus(status, p ? MS::kSuccess : MS::kFailure);
  return p ? mhost::toMString(p->apiVersionText) : MString();
}

MString MFnPlugin::name(MStatus* status) const {
  PluginRecord* p = mhost::pluginOf(object_);
  setStatus(status, p ? MS::kSuccess : MS::kFailure);
  return p ? mhost::toMString(p->name) : MString();
}

MString MFnPlugin::loadPath(MStatus* status) const {
  PluginRecord* p = mhost::pluginOf(object_);
  setStatus(status, p ? MS::kSuccess : MS::kFailure);
  if (!p) return MString();
  size_t slash = p->path.find_last_of('/');
  // For "/plug/a.so" this is "/plug"; a path without a slash gives "." for the current folder.
  return mhost::toMString(slash == std::string::npos ? std::string(".") : p->path.substr(0, slash));
}

MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MInitializeFunction initFunction, MPxNode::Type type, const MString* classification) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  if (!plugin || !creatorFunction || typeName.length() == 0) return MS::kInvalidParameter;
  // The built-in types must be present before the checks below, or a plug-in could claim one of
  // their names. PlaceKind also needs them to find the base type.
  mhost::ensureBuiltinTypes();
  Registry& reg = Registry::instance();
  // Both the name and the id must be free; a clash on either refuses the type.
  if (reg.findClass(mhost::str(typeName)) || reg.findClass(typeId)) return MS::kFailure;
  auto cls = std::make_unique<NodeClass>();
  cls->name = mhost::str(typeName);
  cls->id = typeId;
  cls->kind = type;
  cls->creator = creatorFunction;
  cls->initialize = initFunction;
  cls->plugin = plugin;
  if (classification) cls->classification = mhost::str(*classification);
  placeKind(*cls, type);
  // Ownership stays with cls until addClass takes it, so a return before that point frees the
  // class.
  NodeClass* raw = cls.get();
  // The old value is kept because an initializer may run while another class is being set up.
  NodeClass* previous = reg.initializing;
  // The initializer takes no arguments, so this field is what tells the registry which class is
  // being built.
  reg.initializing = raw;
  MStatus s = MS::kSuccess;
  try {
    if (initFunction) s = initFunction();
  } catch (...) {
    // Turning an exception into a failure makes sure that the line restoring reg.initializing is
    // reached.
    s = MS::kFailure;
  }
  reg.initializing = previous;
  if (!s) return s;
  // Runs after the initializer has succeeded and before other code can find the class in the
  // registry.
  raw->finalize();
  s = reg.addClass(std::move(cls));
  if (s) plugin->nodeTypes.push_back(mhost::str(typeName));
  return s;
}

MStatus MFnPlugin::registerTransform(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                     MInitializeFunction initFunction, MCreateXformMatrixFunction xformCreatorFunction,
                                     const MTypeId& xformId, const MString* classification) {
  // Tested before registerNode, so that a refused call leaves no half-made transform type behind.
  if (!xformCreatorFunction) return MS::kInvalidParameter;
  MStatus s = registerNode(typeName, typeId, creatorFunction, initFunction, MPxNode::kTransformNode, classification);
  if (!s) return s;
  // The class now belongs to the registry, so it is looked up by id to add the matrix creator and
  // its id.
  NodeClass* cls = Registry::instance().findClass(typeId);
  cls->matrixCreator = reinterpret_cast<mhost::CreatorFunction>(xformCreatorFunction);
  cls->matrixId = xformId;
  return s;
}

MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  Registry& reg = Registry::instance();
  NodeClass* cls = reg.findClass(typeId);
  // A plug-in can withdraw only its own types; built-in types and those of other plug-ins are
  // refused.
  if (!plugin || !cls || cls->plugin != plugin) return MS::kFailure;
  // Nodes of the type cannot outlive the code that runs them.
  std::vector<mhost::NodePtr> doomed;
  // The nodes are gathered first because deleting one changes the scene that is being walked. The
  // shared pointers also keep each node object valid until the loop below has finished.
  for (const mhost::NodePtr& n : mhost::Scene::current().nodes()) {
    if (n->cls() == cls) doomed.push_back(n);
  }
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) mhost::Scene::current().deleteNode(it->get());
  // The name is copied now, since cls must not be used once removeClass has run.
  std::string name = cls->name;
  MStatus s = reg.removeClass(typeId);
  if (s) erase(plugin->nodeTypes, name);
  return s;
}

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  if (!plugin || !creatorFunction || commandName.length() == 0) return MS::kInvalidParameter;
  mhost::CommandRecord record;
  record.name = mhost::str(commandName);
  record.creator = creatorFunction;
  record.syntax = createSyntaxFunction;
  record.plugin = plugin;
  MStatus s = Registry::instance().addCommand(record);
  // The name is noted only after the registry accepts the command, so the list holds no command
  // that was refused.
  if (s) plugin->commands.push_back(record.name);
  return s;
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  mhost::CommandRecord* cmd = Registry::instance().findCommand(mhost::str(commandName));
  // Context commands are refused here even when this plug-in owns them; they go through
  // deregisterContextCommand.
  if (!plugin || !cmd || cmd->isContext || cmd->plugin != plugin) return MS::kFailure;
  MStatus s = Registry::instance().removeCommand(mhost::str(commandName), false);
  if (s) erase(plugin->commands, mhost::str(commandName));
  return s;
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                          const MString& toolCmdName, MCreatorFunction toolCmdCreator,
                                          MCreateSyntaxFunction toolCmdSyntax) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  if (!plugin || !creatorFunction || commandName.length() == 0) return MS::kInvalidParameter;
  mhost::CommandRecord record;
  record.name = mhost::str(commandName);
  record.creator = creatorFunction;
  record.plugin = plugin;
  record.isContext = true;
  MStatus s = Registry::instance().addCommand(record);
  if (!s) return s;
  plugin->contexts.push_back(record.name);
  // The tool command is optional and needs both a name and a creator; with either missing, the
  // context is registered alone.
  if (toolCmdName.length() && toolCmdCreator) {
    s = registerCommand(toolCmdName, toolCmdCreator, toolCmdSyntax);
    // Takes the context back out so that the pair is registered together or not at all. The status
    // returned is still that of the failed tool command.
    if (!s) deregisterContextCommand(commandName);
  }
  return s;
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName, const MString& toolCmdName) {
  PluginRecord* plugin = mhost::pluginOf(object_);
  mhost::CommandRecord* cmd = Registry::instance().findCommand(mhost::str(commandName));
  if (!plugin || !cmd || !cmd->isContext || cmd->plugin != plugin) return MS::kFailure;
  MStatus s = Registry::instance().removeCommand(mhost::str(commandName), true);
  if (s) erase(plugin->contexts, mhost::str(commandName));
  // The tool command goes only after the context has gone. A failure from this step therefore
  // means that the context is already removed.
  if (s && toolCmdName.length()) s = deregisterCommand(toolCmdName);
  return s;
}

MStatus MFnPlugin::registerUI(const MString& creationProc, const MString& deletionProc,
                              const MString& creationBatchProc, const MString& deletionBatchProc) {
  PluginRecord* p = mhost::pluginOf(object_);
  // Accepted only while the host is running a call into this same plug-in, so one plug-in cannot
  // set the procedures of another.
  if (!p || p != mhost::pluginInCall()) return MS::kFailure;
  p->uiCreationProc = mhost::str(creationProc);
  p->uiDeletionProc = mhost::str(deletionProc);
  p->uiCreationBatchProc = mhost::str(creationBatchProc);
  p->uiDeletionBatchProc = mhost::str(deletionBatchProc);
  return MS::kSuccess;
}

MStatus MFnPlugin::registerUIStrings(MInitializeFunction registerMStringResources,
                                     const MString& pluginStringsProcName) {
  PluginRecord* p = mhost::pluginOf(object_);
  if (!p || p != mhost::pluginInCall() || !registerMStringResources) return MS::kFailure;
  // The string resources are registered first, and a failure there keeps the script procedure from
  // running.
  MStatus s = registerMStringResources();
  if (!s) return s;
  // A procedure that does not exist is passed over and still counts as success.
  if (pluginStringsProcName.length() && mhost::melProcedureExists(mhost::str(pluginStringsProcName)))
    return MGlobal::executeCommand(pluginStringsProcName, false, false);
  return MS::kSuccess;
}

MStatus MFnPlugin::setName(const MString& newName, bool allowRename) {
  PluginRecord* p = mhost::pluginOf(object_);
  if (!p || newName.length() == 0) return MS::kInvalidParameter;
  std::string name = mhost::str(newName);
  PluginRecord* other = mhost::findPlugin(name);
  // Finding the plug-in itself under the name is no clash, so setting the present name again
  // succeeds.
  if (other && other != p) {
    if (!allowRename) return MS::kFailure;
    // The number is added to the requested name and not to the last attempt: if "tool" and "tool1"
    // are taken, the next try is "tool2".
    for (int n = 1; mhost::findPlugin(name); ++n) name = mhost::str(newName) + std::to_string(n);
  }
  p->name = name;
  return MS::kSuccess;
}

bool MFnPlugin::isNodeRegistered(const MString& typeName) {
  return Registry::instance().findClass(mhost::str(typeName)) != nullptr;
}

MObject MFnPlugin::findPlugin(const MString& pluginName) {
  PluginRecord* p = mhost::findPlugin(mhost::str(pluginName));
  // An unknown name gives a null MObject.
  return p ? mhost::objectHandle(p->shared_from_this()) : MObject();
}
