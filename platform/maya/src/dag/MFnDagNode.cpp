/*
 * Creates DAG nodes and answers questions about the one the function set is attached to, held in
 * object_. setObject and create change that attachment, and the other methods resolve it again
 * through dagNode, so a handle that no longer leads to a DAG node turns into a failure status.
 * Hierarchy edits go through mhost::reparent, and path requests are passed to MDagPath. As a node
 * has one parent at most, the instancing queries have fixed answers.
 */
#include <maya/MFnDagNode.h>

#include <maya/MDagPathArray.h>
#include <maya/MPlug.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Shading.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include "DagInternal.h"

using mhost::Node;

namespace {

MObject objectOfNode(Node* n) {
  return n ? mhost::objectHandle(n->shared_from_this()) : MObject();
}

}  // namespace

MFnDagNode::MFnDagNode(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

// The test uses type(), so the kind of object accepted depends on the function set asking. A
// refused object also drops the one held before, so later calls fail instead of acting on the old
// node.
MStatus MFnDagNode::setObject(const MObject& object) {
  if (!mhost::isDagNode(mhost::nodeOf(object)) || !object.hasFn(type())) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

MStatus MFnDagNode::setObject(const MDagPath& path) {
  return setObject(path.node());
}

Node* MFnDagNode::dagNode() const {
  Node* n = node();
  return mhost::isDagNode(n) ? n : nullptr;
}

MObject MFnDagNode::create(const MTypeId& typeId, const MObject& parent, MStatus* status) {
  return create(typeId, MString(), parent, status);
}

MObject MFnDagNode::create(const MTypeId& typeId, const MString& name, const MObject& parent,
                           MStatus* status) {
  mhost::ensureBuiltinTypes();
  mhost::NodeClass* cls = mhost::Registry::instance().findClass(typeId);
  if (!cls) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  // The id is turned into the class name and sent through the string overload, so both ways of
  // creating a node share the same parent checks and attachment.
  return create(mhost::toMString(cls->name), name, parent, status);
}

MObject MFnDagNode::create(const MString& type, const MObject& parent, MStatus* status) {
  return create(type, MString(), parent, status);
}

MObject MFnDagNode::create(const MString& type, const MString& name, const MObject& parent, MStatus* status) {
  mhost::ensureBuiltinTypes();
  mhost::NodeClass* cls = mhost::Registry::instance().findClass(mhost::str(type));
  Node* parentNode = mhost::nodeOf(parent);
  // A null parent is allowed, but a handle that is not null must lead to a DAG node. This check
  // comes before anything is created.
  if (!cls || (!parent.isNull() && !mhost::isDagNode(parentNode))) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  Node* top = nullptr;
  MStatus s;
  mhost::NodePtr made = mhost::createDagNode(cls, mhost::str(name), parentNode, &s, &top);
  // Status is set before the test on made, so a failed creation reports the code from
  // createDagNode. In that case object_ keeps its earlier attachment.
  setStatus(status, s);
  if (!made) return MObject();
  // The function set attaches to top, which createDagNode reports separately from the node it
  // returns. Callers that need the made node itself must not assume that this handle is it.
  object_ = objectOfNode(top);
  return object_;
}

unsigned int MFnDagNode::parentCount(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  return mhost::dagParent(n) ? 1u : 0u;
}

MObject MFnDagNode::parent(unsigned int i, MStatus* status) const {
  // Index 0 is the only one that can exist; a higher index, a node without a parent and an
  // unattached function set all give a null object with kInvalidParameter.
  Node* p = i == 0 ? mhost::dagParent(dagNode()) : nullptr;
  setStatus(status, p ? MS::kSuccess : MS::kInvalidParameter);
  return objectOfNode(p);
}

unsigned int MFnDagNode::childCount(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  return n ? static_cast<unsigned int>(n->children().size()) : 0u;
}

MObject MFnDagNode::child(unsigned int i, MStatus* status) const {
  Node* n = dagNode();
  if (!n || i >= n->children().size()) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  setStatus(status, MS::kSuccess);
  return objectOfNode(n->children()[i]);
}

// Moves the child under this node, taking it away from any other parent, unless
// keepExistingParents asks for that parent to stay.
MStatus MFnDagNode::addChild(MObject& child, unsigned int index, bool keepExistingParents) {
  Node* n = dagNode();
  Node* c = mhost::nodeOf(child);
  if (!n || !c) return MS::kInvalidParameter;
  // A node cannot have two parents, so a request to keep a different one must fail. A child with
  // no parent, or already under this node, passes and can still be given a new position.
  if (keepExistingParents && mhost::dagParent(c) && mhost::dagParent(c) != n) return MS::kFailure;
  // kNextPos is passed on as -1, while other indexes go through as they are.
  int position = index == kNextPos ? -1 : static_cast<int>(index);
  return mhost::reparent(c, n, position);
}

MStatus MFnDagNode::removeChild(MObject& child) {
  Node* n = dagNode();
  Node* c = mhost::nodeOf(child);
  // Only a direct child can be removed; a grandchild gives kInvalidParameter.
  if (!n || !c || mhost::dagParent(c) != n) return MS::kInvalidParameter;
  return mhost::reparent(c, nullptr);
}

MStatus MFnDagNode::removeChildAt(unsigned int index) {
  // Looks the child up first so that removeChild does the detaching; an index out of range comes
  // back as a null object.
  MObject c = child(index);
  if (c.isNull()) return MS::kInvalidParameter;
  return removeChild(c);
}

bool MFnDagNode::hasChild(const MObject& node, MStatus* status) const {
  Node* n = dagNode();
  Node* c = mhost::nodeOf(node);
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  return n && c && mhost::dagParent(c) == n;
}

bool MFnDagNode::hasParent(const MObject& node, MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  Node* p = mhost::dagParent(n);
  return p && p == mhost::nodeOf(node);
}

bool MFnDagNode::isChildOf(const MObject& node, MStatus* status) const {
  Node* n = dagNode();
  Node* other = mhost::nodeOf(node);
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  if (!n || !other) return false;
  // The walk begins at the parent, so a node is not a child of itself, while any ancestor up to
  // the world counts.
  for (Node* p = mhost::dagParent(n); p; p = mhost::dagParent(p)) {
    if (p == other) return true;
  }
  return false;
}

bool MFnDagNode::isParentOf(const MObject& node, MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // Turns the question round and lets the other node walk up to this one. If the argument is not a
  // DAG node, the temporary function set stays unattached and the answer is false.
  MFnDagNode other(node);
  return n && other.dagNode() && other.isChildOf(object_);
}

MObject MFnDagNode::dagRoot(MStatus* status) {
  std::vector<Node*> chain = mhost::dagChain(dagNode());
  setStatus(status, chain.empty() ? MS::kFailure : MS::kSuccess);
  // The front of the chain is the ancestor just below the world, so for |a|b|c the root is a. An
  // empty chain gives a null object with kFailure.
  return chain.empty() ? MObject() : objectOfNode(chain.front());
}

bool MFnDagNode::isInstanced(bool, MStatus* status) const {
  setStatus(status, dagNode() ? MS::kSuccess : MS::kFailure);
  return false;
}

unsigned int MFnDagNode::instanceCount(bool, MStatus* status) const {
  setStatus(status, dagNode() ? MS::kSuccess : MS::kFailure);
  // The count is 1 for an attached node and 0 without one; the unnamed flag has no effect.
  return dagNode() ? 1u : 0u;
}

MStatus MFnDagNode::getPath(MDagPath& path) const {
  if (!dagNode()) return MS::kFailure;
  return MDagPath::getAPathTo(object_, path);
}

MStatus MFnDagNode::dagPath(MDagPath& path) const {
  return getPath(path);
}

MStatus MFnDagNode::getAllPaths(MDagPathArray& paths) const {
  if (!dagNode()) return MS::kFailure;
  return MDagPath::getAllPathsTo(object_, paths);
}

MString MFnDagNode::fullPathName(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // The name is worked out from the node at the time of the call, unlike MDagPath, which joins the
  // names in its stored list.
  return mhost::toMString(n ? mhost::fullPathName(n) : std::string());
}

MString MFnDagNode::partialPathName(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // The world has no partial name here: it gives an empty string, though the status is success.
  return mhost::toMString(n && !mhost::isWorld(n) ? n->name() : std::string());
}

MMatrix MFnDagNode::transformationMatrix(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // A shape is a legal node without a matrix of its own, so it gives the identity with success; a
  // missing node gives the identity with kFailure.
  if (!n || !n->hasFn(MFn::kTransform)) return MMatrix();
  return mhost::readMatrixPlug(n, mhost::dagAttributes().matrix);
}

MBoundingBox MFnDagNode::boundingBox(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  return mhost::objectBounds(n);
}

bool MFnDagNode::isIntermediateObject(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // The node test comes first so that the plug is not looked up on an unattached function set.
  return n && findPlug("intermediateObject", false).asBool();
}

MStatus MFnDagNode::setIntermediateObject(bool isIntermediate) {
  if (!dagNode()) return MS::kFailure;
  return findPlug("intermediateObject", false).setValue(isIntermediate);
}

bool MFnDagNode::inUnderWorld(MStatus* status) const {
  setStatus(status, dagNode() ? MS::kSuccess : MS::kFailure);
  return false;
}

bool MFnDagNode::inModel(MStatus* status) const {
  Node* n = dagNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  // The world has no parent but still counts as in the model; another node needs a parent to
  // count.
  return n && (mhost::isWorld(n) || mhost::dagParent(n) != nullptr);
}

// Fills two parallel arrays, so sets[i] belongs with comps[i]. Both are cleared before the node is
// checked, so a failure leaves them empty.
MStatus MFnDagNode::getConnectedSetsAndMembers(unsigned int instanceNumber, MObjectArray& sets, MObjectArray& comps,
                                               bool renderableSetsOnly) const {
  sets.clear();
  comps.clear();
  Node* n = dagNode();
  if (!n) return MS::kFailure;
  for (Node* set : mhost::setsHolding(n, static_cast<int>(instanceNumber), renderableSetsOnly)) {
    sets.append(objectOfNode(set));
    // A null component is added for each set to keep the indexes matched; it stands for the whole
    // object instead of some of its components.
    comps.append(MObject());
  }
  return MS::kSuccess;
}
