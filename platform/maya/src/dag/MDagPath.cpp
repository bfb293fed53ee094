/*
 * Holds a DAG path as nodes_, a list of shared pointers that runs from the world at index 0 down
 * to the node the path names at the back. getAPathTo fills the list, push, pop and the extend
 * methods change its tail, and the queries read the tail through lastNode. The list is a snapshot:
 * moving or deleting a node does not update it, so isValid compares it with the live hierarchy
 * again. Each node has at most one parent here, which is why one path per node is enough.
 */
#include <maya/MDagPath.h>

#include <maya/MDagPathArray.h>
#include <mayahost/Dag.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

using mhost::Node;

namespace {

Node* asNode(const std::shared_ptr<mhost::Object>& o) {
  return static_cast<Node*>(o.get());
}

std::shared_ptr<mhost::Object> sharedOf(Node* n) {
  return n->shared_from_this();
}

}  // namespace

// Builds the list from the chain of ancestors below the world: for a node b under a top-level a,
// the chain is a, b and nodes_ becomes world, a, b. An empty chain is accepted only if the node
// itself is the world. A node whose chain does not hang from the world gives kFailure, and path
// keeps its former contents because the checks come before the clear.
MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
  Node* n = mhost::nodeOf(node);
  if (!mhost::isDagNode(n)) return MS::kInvalidParameter;
  std::vector<Node*> chain = mhost::dagChain(n);
  Node* world = chain.empty() ? n : mhost::dagParent(chain.front());
  if (!mhost::isWorld(world)) return MS::kFailure;
  path.nodes_.clear();
  path.nodes_.push_back(sharedOf(world));
  for (Node* c : chain) path.nodes_.push_back(sharedOf(c));
  return MS::kSuccess;
}

// The array is emptied first, so a failure leaves it empty and a success leaves exactly one path.
MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
  paths.clear();
  MDagPath path;
  MStatus s = getAPathTo(node, path);
  if (s) paths.append(path);
  return s;
}

Node* MDagPath::lastNode() const {
  return nodes_.empty() ? nullptr : asNode(nodes_.back());
}

// Status reports success even when the answer is false; an empty path is simply not valid.
bool MDagPath::isValid(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  if (nodes_.empty()) return false;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    Node* n = asNode(nodes_[i]);
    if (!n->isAlive()) return false;
    // Each entry must still be the direct parent of the next, so moving a node in the middle of
    // the path invalidates it even though its nodes are alive.
    if (i > 0 && mhost::dagParent(n) != asNode(nodes_[i - 1])) return false;
  }
  return mhost::isWorld(asNode(nodes_.front()));
}

// The path shares ownership of its nodes, so a deleted node can still be reached through the
// pointer; isAlive is what decides whether a handle is given out.
MObject MDagPath::node(MStatus* status) const {
  Node* n = lastNode();
  bool ok = n && n->isAlive();
  setStatus(status, ok ? MS::kSuccess : MS::kFailure);
  return ok ? mhost::objectHandle(nodes_.back()) : MObject();
}

MObject MDagPath::transform(MStatus* status) const {
  // Searches from the tail upwards, so a path ending in a shape gives the nearest transform above
  // it. The decrement sits in the test because i is unsigned and could not go below zero to end
  // the loop.
  for (size_t i = nodes_.size(); i-- > 0;) {
    Node* n = asNode(nodes_[i]);
    if (n->isAlive() && n->hasFn(MFn::kTransform)) {
      setStatus(status, MS::kSuccess);
      return mhost::objectHandle(nodes_[i]);
    }
  }
  setStatus(status, MS::kInvalidParameter);
  return MObject();
}

// The world entry is not counted: world, a, b has length 2, and the world alone has length 0 with
// success. An empty path also gives 0, but with kFailure.
unsigned int MDagPath::length(MStatus* status) const {
  setStatus(status, nodes_.empty() ? MS::kFailure : MS::kSuccess);
  return nodes_.empty() ? 0 : static_cast<unsigned int>(nodes_.size() - 1);
}

MStatus MDagPath::pop(unsigned int num) {
  // Comparing with length keeps the world entry in place: with length 2, pop(2) leaves the world
  // and pop(3) is refused with the path unchanged.
  if (num > length()) return MS::kInvalidParameter;
  nodes_.resize(nodes_.size() - num);
  return MS::kSuccess;
}

MStatus MDagPath::push(const MObject& child) {
  Node* c = mhost::nodeOf(child);
  Node* last = lastNode();
  // Only a direct child of the current tail may be added, which keeps the parent links that
  // isValid tests.
  if (!c || !last || mhost::dagParent(c) != last) return MS::kInvalidParameter;
  nodes_.push_back(mhost::sharedObjectOf(child));
  return MS::kSuccess;
}

unsigned int MDagPath::childCount(MStatus* status) const {
  Node* n = lastNode();
  bool ok = n && n->isAlive();
  setStatus(status, ok ? MS::kSuccess : MS::kFailure);
  return ok ? static_cast<unsigned int>(n->children().size()) : 0;
}

MObject MDagPath::child(unsigned int i, MStatus* status) const {
  Node* n = lastNode();
  if (!n || !n->isAlive() || i >= n->children().size()) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  setStatus(status, MS::kSuccess);
  return mhost::objectHandle(sharedOf(n->children()[i]));
}

MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& num) const {
  num = 0;
  Node* n = lastNode();
  if (!n || !n->isAlive()) return MS::kFailure;
  for (Node* c : n->children()) {
    if (c->hasFn(MFn::kShape)) ++num;
  }
  return MS::kSuccess;
}

// The index counts shapes and skips other children: with children transform, shapeA, shapeB, index
// 1 selects shapeB. An index past the last shape leaves the path as it was.
MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
  Node* n = lastNode();
  if (!n || !n->isAlive()) return MS::kFailure;
  unsigned int k = 0;
  for (Node* c : n->children()) {
    if (!c->hasFn(MFn::kShape)) continue;
    if (k++ == index) {
      nodes_.push_back(sharedOf(c));
      return MS::kSuccess;
    }
  }
  return MS::kInvalidParameter;
}

// A path that already ends in a shape succeeds unchanged. Otherwise there must be exactly one
// shape below, since with none or several there is no single one to choose.
MStatus MDagPath::extendToShape() {
  Node* n = lastNode();
  if (n && n->isAlive() && n->hasFn(MFn::kShape)) return MS::kSuccess;
  unsigned int count = 0;
  MStatus s = numberOfShapesDirectlyBelow(count);
  if (!s) return s;
  if (count != 1) return MS::kFailure;
  return extendToShapeDirectlyBelow(0);
}

MStatus MDagPath::set(const MDagPath& source) {
  *this = source;
  return MS::kSuccess;
}

unsigned int MDagPath::instanceNumber(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return 0;
}

bool MDagPath::isInstanced(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return false;
}

MFn::Type MDagPath::apiType(MStatus* status) const {
  Node* n = lastNode();
  bool ok = n && n->isAlive();
  setStatus(status, ok ? MS::kSuccess : MS::kFailure);
  return ok ? n->apiType() : MFn::kInvalid;
}

bool MDagPath::hasFn(MFn::Type type, MStatus* status) const {
  Node* n = lastNode();
  bool ok = n && n->isAlive();
  setStatus(status, ok ? MS::kSuccess : MS::kFailure);
  return ok && n->hasFn(type);
}

MString MDagPath::fullPathName(MStatus* status) const {
  setStatus(status, nodes_.empty() ? MS::kFailure : MS::kSuccess);
  std::string path;
  // Starts at 1 to leave out the world, so world, a, b gives |a|b and the world alone gives an
  // empty string with success.
  for (size_t i = 1; i < nodes_.size(); ++i) path += "|" + asNode(nodes_[i])->name();
  return mhost::toMString(path);
}

MString MDagPath::partialPathName(MStatus* status) const {
  setStatus(status, nodes_.empty() ? MS::kFailure : MS::kSuccess);
  if (nodes_.size() < 2) return MString();
  return mhost::toMString(lastNode()->name());
}

MMatrix MDagPath::inclusiveMatrix(MStatus* status) const {
  setStatus(status, nodes_.empty() ? MS::kFailure : MS::kSuccess);
  return mhost::worldMatrixOf(lastNode());
}

MMatrix MDagPath::inclusiveMatrixInverse(MStatus* status) const {
  return inclusiveMatrix(status).inverse();
}

// Takes the matrix of the entry before the tail: for world, a, b that is index 1, a. A path
// holding just the world has no such entry and gives the identity.
MMatrix MDagPath::exclusiveMatrix(MStatus* status) const {
  setStatus(status, nodes_.empty() ? MS::kFailure : MS::kSuccess);
  if (nodes_.size() < 2) return MMatrix();
  return mhost::worldMatrixOf(asNode(nodes_[nodes_.size() - 2]));
}

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* status) const {
  return exclusiveMatrix(status).inverse();
}

// Compares the node pointers in order, so equal names are not enough, and two empty paths are
// equal.
bool MDagPath::operator==(const MDagPath& other) const {
  return nodes_ == other.nodes_;
}
