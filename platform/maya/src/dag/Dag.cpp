// The DAG layer's scene rules: the world, parenting, creation with the host's naming, deletion of
// subtrees, path names and bounds.

#include <mayahost/Dag.h>

#include <maya/MPxLocatorNode.h>
#include <mayahost/Messages.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>

#include <algorithm>

#include "DagInternal.h"

namespace mhost {

namespace {

// Cached by worldNode() and cleared by onNodeRemoved, so a deleted world is made anew at the next
// request.
Node* currentWorld = nullptr;

// Set by createDagNode while it makes a node of this type, so that the creation hook leaves the
// parenting to it.
struct PendingCreation {
  // Compared with the class of the node being added; null means that onNodeAdded does the
  // parenting itself.
  const NodeClass* cls = nullptr;
};
thread_local PendingCreation pending;

// Built at the first call, so a function can be registered during static initialization whatever
// the order of the source files.
std::vector<ShapeBoundsFunction>& shapeBounds() {
  static std::vector<ShapeBoundsFunction> functions;
  return functions;
}

// Sends the removal messages while the links still exist, then unlinks the node from both sides.
// The node is left without a parent until attach() gives it one.
void detach(Node* node) {
  if (!node->parents().empty()) {
    // Copied: a callback may not change the list under the loop.
    const std::vector<Node*> parents = node->parents();
    for (Node* parent : parents) fireParentMessage(false, node, parent);
  }
  for (Node* parent : node->parents()) {
    auto& siblings = parent->children();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  }
  node->parents().clear();
  node->setFirstParent(nullptr);
}

// The node is detached first, so position counts the siblings that remain: moving a to 1 in [a, b,
// c] inserts it into [b, c] and gives [b, a, c]. A negative or too large position appends.
void attach(Node* node, Node* parent, int position) {
  detach(node);
  auto& siblings = parent->children();
  if (position < 0 || static_cast<size_t>(position) >= siblings.size()) {
    siblings.push_back(node);
  } else {
    siblings.insert(siblings.begin() + position, node);
  }
  node->parents().push_back(parent);
  node->setFirstParent(node->parents().front());
  // Marked dirty before the message goes out, so that a callback reading the world matrix gets the
  // one under the new parent.
  markParentChanged(node);
  fireParentMessage(true, node, parent);
}

NodeClass* transformClass() {
  return Registry::instance().findClass("transform");
}

// A shape made without a parent lives under a new transform, as the host's creation does.
Node* makeShapeParent() {
  NodePtr t = Scene::current().createNode(transformClass(), "transform1");
  return t.get();
}

void onNodeAdded(Node* node) {
  if (!node->cls()->isDag || node->apiType() == MFn::kWorld || !node->parents().empty()) return;
  // Cleared at the first match, so another node of the same class made during this creation is
  // still parented by the hook.
  if (pending.cls == node->cls()) {
    pending.cls = nullptr;
    return;
  }
  // Creating the transform runs this hook again for it, which puts it under the world before the
  // shape goes below it.
  Node* parent = isShapeClass(node->cls()) ? makeShapeParent() : nullptr;
  attach(node, parent ? parent : worldNode(), -1);
}

// Deleting a DAG node deletes everything below it, deepest first.
void onNodeRemoved(Node* node) {
  if (node == currentWorld) currentWorld = nullptr;
  if (!isDagNode(node)) return;
  // Copied because deleting a child detaches it, which erases it from this node's own list.
  std::vector<Node*> children = node->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if ((*it)->isAlive()) Scene::current().deleteNode(*it);
  }
  detach(node);
}

// Shapes are leaves: nothing goes below them.
bool canParent(const Node* parent) {
  return parent->isAlive() && isDagNode(parent) && !parent->hasFn(MFn::kShape);
}

bool classIsA(const NodeClass* cls, MFn::Type type) {
  // Works on the class chain because createDagNode has to know whether it makes a shape before a
  // node exists.
  for (const NodeClass* c = cls; c; c = c->base) {
    if (fnIsA(c->fnType, type)) return true;
  }
  return false;
}

}  // namespace

void installDagSceneHooks() {
  Scene& scene = Scene::current();
  scene.nodeAddedHooks.push_back(onNodeAdded);
  scene.nodeRemovedHooks.push_back(onNodeRemoved);
  scene.defaultNodeMakers.push_back([] { worldNode(); });
}

Node* worldNode() {
  if (currentWorld && currentWorld->isAlive()) return currentWorld;
  ensureBuiltinTypes();
  NodeClass* cls = Registry::instance().findClass("world");
  // onNodeAdded skips a world node, so this creation does not come back here to ask for a parent.
  NodePtr world = Scene::current().createNode(cls, "world");
  if (!world) return nullptr;
  world->isDefaultNode = true;
  world->doNotWrite = true;
  currentWorld = world.get();
  return currentWorld;
}

bool isWorld(const Node* node) {
  return node && node->apiType() == MFn::kWorld;
}

bool isDagNode(const Node* node) {
  return node && node->hasFn(MFn::kDagNode);
}

bool isShapeClass(const NodeClass* cls) {
  return cls && classIsA(cls, MFn::kShape);
}

Node* dagParent(const Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  return node->firstParent();
}

std::vector<Node*> dagChain(Node* node) {
  std::vector<Node*> chain;
  // The world is left out, so the chain of the world itself, or of null, is empty and its path is
  // "".
  for (Node* n = node; n && !isWorld(n); n = dagParent(n)) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

std::string fullPathName(Node* node) {
  std::string path;
  for (Node* n : dagChain(node)) path += "|" + n->name();
  return path;
}

NodePtr createDagNode(NodeClass* cls, const std::string& name, Node* parent, MStatus* status, Node** top) {
  auto fail = [&](MStatus s) {
    if (status) *status = s;
    return NodePtr();
  };
  ensureBuiltinTypes();
  if (!cls || !cls->isDag || cls->fnType == MFn::kWorld) return fail(MS::kInvalidParameter);
  if (parent && !canParent(parent)) return fail(MS::kInvalidParameter);
  // An explicit world counts as no parent, so a shape asked for directly under the world still
  // gets a transform of its own.
  if (isWorld(parent)) parent = nullptr;
  Scene& scene = Scene::current();
  Node* madeParent = nullptr;
  if (!parent && isShapeClass(cls)) {
    madeParent = makeShapeParent();
    if (!madeParent) return fail(MS::kFailure);
    parent = madeParent;
  }
  if (!parent) parent = worldNode();
  // Saved and put back around the creation, so that a creation nested in another one does not lose
  // the outer request.
  PendingCreation saved = pending;
  pending.cls = cls;
  MStatus s;
  NodePtr node = scene.createNode(cls, name, &s);
  pending = saved;
  if (!node) {
    // The transform was made just for this shape, so it goes too when the shape cannot be made.
    if (madeParent) scene.deleteNode(madeParent);
    return fail(s);
  }
  attach(node.get(), parent, -1);
  // Reports the highest node made by this call: the new transform above a shape, otherwise the
  // node itself.
  if (top) *top = madeParent ? madeParent : node.get();
  if (status) *status = MS::kSuccess;
  return node;
}

MStatus reparent(Node* node, Node* parent, int position) {
  if (!node || !node->isAlive() || !isDagNode(node) || isWorld(node)) return MS::kInvalidParameter;
  if (!parent) parent = worldNode();
  if (!canParent(parent)) return MS::kInvalidParameter;
  // Starts at the new parent itself, so this rejects both a node under itself and a node under its
  // own descendant; either would close a loop in the parent chain.
  for (Node* p = parent; p; p = dagParent(p)) {
    if (p == node) return MS::kInvalidParameter;
  }
  attach(node, parent, position);
  return MS::kSuccess;
}

Node* findDagNodeByPath(const std::string& path) {
  if (path.empty()) return nullptr;
  std::vector<std::string> parts;
  size_t start = path[0] == '|' ? 1 : 0;
  // The <= lets a trailing bar yield an empty last part: "a|" splits into "a" and "", which the
  // check below rejects. "|a|b" starts at 1 and gives "a", "b".
  while (start <= path.size()) {
    size_t bar = path.find('|', start);
    if (bar == std::string::npos) bar = path.size();
    parts.push_back(path.substr(start, bar - start));
    start = bar + 1;
  }
  for (const std::string& p : parts) {
    if (p.empty()) return nullptr;
  }
  // Just the node found for the last name is tested against the path; other nodes of that name are
  // not tried.
  Node* node = Scene::current().findNode(parts.back());
  if (!node || !isDagNode(node) || isWorld(node)) return nullptr;
  // The names above must match the node's ancestors; a full path must reach the world.
  Node* n = node;
  for (size_t i = parts.size() - 1; i-- > 0;) {
    n = dagParent(n);
    if (!n || isWorld(n) || n->name() != parts[i]) return nullptr;
  }
  // Here n is the node matched to the first name, so "|b" fails for a node b that lies under a.
  if (path[0] == '|' && !isWorld(dagParent(n))) return nullptr;
  return node;
}

MMatrix worldMatrixOf(Node* node) {
  if (!node || !node->isAlive() || isWorld(node) || !isDagNode(node)) return MMatrix();
  return readMatrixPlug(node, dagAttributes().worldMatrix);
}

void addShapeBounds(const ShapeBoundsFunction& function) {
  shapeBounds().push_back(function);
}

// The box is in the node's own space, without its own local matrix. Nodes that are dead, not in
// the DAG, or without bounds give an empty box.
MBoundingBox objectBounds(Node* node) {
  MBoundingBox box;
  if (!node || !node->isAlive() || !isDagNode(node)) return box;
  if (node->hasFn(MFn::kLocator)) {
    auto* locator = dynamic_cast<MPxLocatorNode*>(node->user());
    if (locator && locator->isBounded()) box = locator->boundingBox();
    return box;
  }
  if (node->hasFn(MFn::kShape)) {
    // Functions are asked in the order they were registered, and the first one to return true
    // settles the box.
    for (const ShapeBoundsFunction& f : shapeBounds()) {
      if (f(*node, &box)) break;
    }
    return box;
  }
  for (Node* child : node->children()) {
    MBoundingBox childBox = objectBounds(child);
    if (childBox.isEmpty()) continue;
    // Brings the child's box into this node's space. A shape has an identity local matrix, so its
    // box passes through unchanged.
    childBox.transformUsing(localMatrixOf(child));
    box.expand(childBox);
  }
  return box;
}

}  // namespace mhost
