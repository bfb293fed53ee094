/*
 * Works on one dependency node through a handle, object_, which setObject or a successful create
 * puts in place. The create forms find a node class in the registry, build the node in the current
 * scene and attach to it. Later calls that need the node itself go through node(), which resolves
 * the handle again, so a missing node shows up as a null pointer and is reported through the
 * status. Plug lookups pair the handle with an attribute and leave reading and writing to MPlug.
 */
#include <maya/MFnDependencyNode.h>

#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

using mhost::Attribute;
using mhost::Scene;

MFnDependencyNode::MFnDependencyNode(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

// The handle is stored before it is checked, so a failed call still replaces the previous node.
// node() then gives null and later queries report failure.
MStatus MFnDependencyNode::setObject(const MObject& object) {
  object_ = object;
  return mhost::nodeOf(object) ? MS::kSuccess : MS::kInvalidParameter;
}

MObject MFnDependencyNode::create(const MTypeId& typeId, MStatus* status) { return create(typeId, MString(), status); }

MObject MFnDependencyNode::create(const MTypeId& typeId, const MString& name, MStatus* status) {
  mhost::ensureBuiltinTypes();
  mhost::NodeClass* cls = mhost::Registry::instance().findClass(typeId);
  if (!cls) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  // Going on by the class's registered name lets both kinds of lookup share the DAG handling in
  // the form below.
  return create(mhost::toMString(cls->name), name, status);
}

MObject MFnDependencyNode::create(const MString& typeName, MStatus* status) { return create(typeName, MString(), status); }

MObject MFnDependencyNode::create(const MString& typeName, const MString& name, MStatus* status) {
  // Has to come before the lookup, which depends on the built-in types being registered.
  mhost::ensureBuiltinTypes();
  mhost::NodeClass* cls = mhost::Registry::instance().findClass(mhost::str(typeName));
  if (!cls) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  MStatus s;
  if (cls->isDag) {
    // DAG types go under the world; a shape gets a transform above it, which is the answer.
    mhost::Node* top = nullptr;
    mhost::NodePtr node = mhost::createDagNode(cls, mhost::str(name), nullptr, &s, &top);
    setStatus(status, s);
    if (!node) return MObject();
    // Taken from top and not from node, because for a shape node is the shape itself.
    // shared_from_this turns the raw pointer into a handle that shares ownership.
    object_ = mhost::objectHandle(top->shared_from_this());
    return object_;
  }
  mhost::NodePtr node = Scene::current().createNode(cls, mhost::str(name), &s);
  // The status is passed on before the null test, so a failed creation reports the scene's own
  // code. object_ is assigned only after success and otherwise stays on the earlier node.
  setStatus(status, s);
  if (!node) return MObject();
  object_ = mhost::objectHandle(node);
  return object_;
}

MTypeId MFnDependencyNode::typeId(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() ? node()->cls()->id : MTypeId();
}

MString MFnDependencyNode::typeName(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() ? mhost::toMString(node()->cls()->name) : MString();
}

// Resolved on each call instead of being cached, so the answer follows whatever object_ holds now.
// Callers must test it for null.
mhost::Node* MFnDependencyNode::node() const {
  return mhost::nodeOf(object_);
}

MString MFnDependencyNode::name(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() ? mhost::toMString(node()->name()) : MString();
}

MString MFnDependencyNode::setName(const MString& name, bool, MStatus* status) {
  if (!node()) {
    setStatus(status, MS::kFailure);
    return MString();
  }
  setStatus(status, Scene::current().renameNode(node(), mhost::str(name)));
  // Read back from the node instead of echoing the argument, so the caller learns the name the
  // node ended up with, also when the rename was refused.
  return mhost::toMString(node()->name());
}

// A node whose type has no plug-in gives an empty name with success; only a missing node is a
// failure.
MString MFnDependencyNode::pluginName(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  if (!node() || !node()->cls()->plugin) return MString();
  return mhost::toMString(node()->cls()->plugin->name);
}

MPxNode* MFnDependencyNode::userNode(MStatus* status) const {
  mhost::Node* n = node();
  // Only plug-in types expose their node object.
  bool plugin = n && n->cls()->plugin != nullptr;
  setStatus(status, plugin ? MS::kSuccess : MS::kFailure);
  return plugin ? n->user() : nullptr;
}

MPlug MFnDependencyNode::findPlug(const MString& attrName, bool, MStatus* status) const {
  mhost::Node* n = node();
  Attribute* a = n ? n->findAttribute(mhost::str(attrName)) : nullptr;
  if (!a) {
    setStatus(status, MS::kInvalidParameter);
    return MPlug();
  }
  setStatus(status, MS::kSuccess);
  // The plug shares the hold this function set has on the node, which keeps the node's own
  // attributes alive: no new reference is taken for either.
  return MPlug(object_, mhost::objectHandle(mhost::attributeHold(n, a)));
}

MPlug MFnDependencyNode::findPlug(const MString& attrName, MStatus* status) const {
  return findPlug(attrName, false, status);
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, bool, MStatus* status) const {
  // The MPlug constructor does the checking: it leaves the plug null when the handle has no node,
  // when the object is no attribute, or when a dynamic attribute belongs to another node.
  MPlug p(object_, attribute);
  setStatus(status, p.isNull() ? MS::kInvalidParameter : MS::kSuccess);
  return p;
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, MStatus* status) const {
  return findPlug(attribute, false, status);
}

unsigned int MFnDependencyNode::attributeCount(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() ? static_cast<unsigned int>(node()->attributeCount()) : 0;
}

MObject MFnDependencyNode::attribute(unsigned int index, MStatus* status) const {
  Attribute* a = node() ? node()->attributeAt(static_cast<int>(index)) : nullptr;
  setStatus(status, a ? MS::kSuccess : MS::kFailure);
  // Unlike the hold used in findPlug, this handle shares ownership of the attribute itself.
  return a ? mhost::objectHandle(a->shared_from_this()) : MObject();
}

MObject MFnDependencyNode::attribute(const MString& attrName, MStatus* status) const {
  Attribute* a = node() ? node()->findAttribute(mhost::str(attrName)) : nullptr;
  setStatus(status, a ? MS::kSuccess : MS::kFailure);
  return a ? mhost::objectHandle(a->shared_from_this()) : MObject();
}

// Sorts an attribute by its relation to this node: added to this very node, part of the node's own
// set, or foreign. The dynamic owner is tested first, so an attribute added to another node is
// turned away before any lookup by name.
MFnDependencyNode::MAttrClass MFnDependencyNode::attributeClass(const MObject& attribute, MStatus* status) const {
  Attribute* a = mhost::attributeOf(attribute);
  mhost::Node* n = node();
  if (!a || !n) {
    setStatus(status, MS::kFailure);
    return kInvalidAttr;
  }
  setStatus(status, MS::kSuccess);
  if (a->dynamicOwner == n) return kLocalDynamicAttr;
  if (a->dynamicOwner) return kInvalidAttr;
  // The name only finds a candidate; the pointers must match too. If two node types each have an
  // attribute called "weight", the lookup finds this node's own one, and the other type's
  // attribute comes out as kInvalidAttr.
  return n->findAttribute(a->longName) == a ? kNormalAttr : kInvalidAttr;
}

bool MFnDependencyNode::hasAttribute(const MString& name, MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() && node()->findAttribute(mhost::str(name)) != nullptr;
}

MStatus MFnDependencyNode::addAttribute(const MObject& attribute) {
  mhost::Node* n = node();
  Attribute* a = mhost::attributeOf(attribute);
  if (!n || !a) return MS::kInvalidParameter;
  // The raw pointer above only proves that the object is an attribute, which makes this cast
  // valid. The node is handed the shared pointer so that it can take part in ownership.
  return n->addDynamicAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

MStatus MFnDependencyNode::removeAttribute(const MObject& attribute) {
  mhost::Node* n = node();
  Attribute* a = mhost::attributeOf(attribute);
  if (!n || !a) return MS::kInvalidParameter;
  // Connections to the attribute go first.
  mhost::PlugRef r;
  r.node = n;
  r.attr = a;
  // One -1 for each array level names the attribute as a whole, with no element chosen: an
  // arrayDepth of 2 gives {-1, -1}.
  r.indices.resize(a->arrayDepth, -1);
  for (mhost::Connection* c : Scene::current().connectionsOf(r, true, true)) {
    Scene::current().disconnect(c->source, c->destination);
  }
  // Connections carry plain pointers to the attribute in their plug refs, so it may only go once
  // they have been cut.
  return n->removeDynamicAttribute(a);
}

// Lists this node's connected plugs, each one once, in the order of the connections' serial
// numbers. The array is emptied first, so it is also empty when there is no node.
MStatus MFnDependencyNode::getConnections(MPlugArray& array) const {
  array.clear();
  mhost::Node* n = node();
  if (!n) return MS::kFailure;
  std::vector<mhost::PlugRef> seen;
  // A plug that feeds three others occurs in three connections but is appended once.
  auto addOnce = [&](const mhost::PlugRef& r) {
    for (auto& s : seen) {
      if (s == r) return;
    }
    seen.push_back(r);
    array.append(mhost::plugFor(r));
  };
  std::vector<mhost::Connection*> all(n->incoming().begin(), n->incoming().end());
  all.insert(all.end(), n->outgoing().begin(), n->outgoing().end());
  // The two lists are merged in a local copy, so sorting leaves the node's own lists alone.
  // Incoming serials 2 and 7 with outgoing serial 4 come out as 2, 4, 7.
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
  for (mhost::Connection* c : all) addOnce(c->destination.node == n ? c->destination : c->source);
  return MS::kSuccess;
}

MStatus MFnDependencyNode::setDoNotWrite(bool flag) {
  if (!node()) return MS::kFailure;
  node()->doNotWrite = flag;
  return MS::kSuccess;
}

// The node stores the opposite flag, so setDoNotWrite(true) makes this false. A missing node gives
// false as well, and only the status tells the two apart.
bool MFnDependencyNode::canBeWritten(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() && !node()->doNotWrite;
}

bool MFnDependencyNode::isFromReferencedFile(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() && node()->fromReferencedFile;
}

bool MFnDependencyNode::isLocked(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() && node()->locked;
}

// Sets the flag on the node as a whole; MPlug::isLocked reads the same flag for the node's plugs.
MStatus MFnDependencyNode::setLocked(bool locked) {
  if (!node()) return MS::kFailure;
  node()->locked = locked;
  return MS::kSuccess;
}

bool MFnDependencyNode::isDefaultNode(MStatus* status) const {
  setStatus(status, node() ? MS::kSuccess : MS::kFailure);
  return node() && node()->isDefaultNode;
}

// An unknown type gives an empty string, just like a known type whose classification is empty.
MString MFnDependencyNode::classification(const MString& nodeTypeName) {
  mhost::NodeClass* cls = mhost::Registry::instance().findClass(mhost::str(nodeTypeName));
  return cls ? mhost::toMString(cls->classification) : MString();
}
