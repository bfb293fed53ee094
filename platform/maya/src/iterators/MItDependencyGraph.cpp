/*
 * Walks the connections between nodes, upstream or downstream, from a root node or plug, and meets
 * a node (or, at plug level, a plug) once per walk. The public methods work on a Walk, which holds
 * the settings, the queue of steps and the sets of what was met. advance() takes steps off the
 * queue until one passes the filter, and expand() queues the far ends of a step's connections.
 * Inside a node, the affects relations decide which connections lead on from the plug it was
 * entered by.
 */
#include <maya/MItDependencyGraph.h>

#include <mayahost/Access.h>
#include <mayahost/Scene.h>

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>
#include <unordered_set>

using mhost::Attribute;
using mhost::Connection;
using mhost::Node;
using mhost::NodePtr;
using mhost::PlugRef;

namespace {

// One arrival at a node. The shared pointer keeps the node object in memory while the step waits,
// since the plugs hold plain pointers.
struct Step {
  NodePtr node;
  PlugRef plug;      ///< on `node`; no attribute for a root node
  PlugRef previous;  ///< on the node before
};

bool worldSpace(const Attribute* a) {
  // The path runs from the top attribute down to this one, so a child of a world-space compound
  // counts too.
  for (const Attribute* p : a->path) {
    if (p->worldSpace) return true;
  }
  return false;
}

// The attribute, its ancestors and everything inside it: a change of one is a change of all.
void addRelated(const Attribute* a, std::vector<const Attribute*>* out) {
  // Siblings are left out: for a child tx of t this gives tx and t, but not ty.
  for (const Attribute* p = a; p; p = p->parent) out->push_back(p);
  std::vector<const Attribute*> stack;
  for (auto& c : a->children) stack.push_back(c.get());
  while (!stack.empty()) {
    const Attribute* c = stack.back();
    stack.pop_back();
    out->push_back(c);
    for (auto& cc : c->children) stack.push_back(cc.get());
  }
}

bool contains(const std::vector<const Attribute*>& list, const Attribute* a) {
  return std::find(list.begin(), list.end(), a) != list.end();
}

bool classAttribute(const Node& node, const Attribute* a) {
  // The index has to be in range because affectedBy() uses it to look up the affects lists.
  return !a->dynamicOwner && a->index >= 0 && a->index < node.cls()->attributeCount();
}

// Attributes reached from `start` through the node type's affects relations (downstream: what it
// affects; upstream: what affects it), stopping at world-space attributes.
std::vector<const Attribute*> affectedBy(const Node& node, const Attribute* start, bool downstream) {
  std::vector<const Attribute*> reached;
  if (worldSpace(start)) return reached;
  const auto& affects = node.cls()->affects;
  std::vector<const Attribute*> frontier;
  addRelated(start, &frontier);
  // Holding the start group in seen keeps it out of the result and lets a loop in the relations
  // end. If width affects area and area affects cost, going downstream from width gives area and
  // cost.
  std::vector<const Attribute*> seen = frontier;
  while (!frontier.empty()) {
    std::vector<const Attribute*> next;
    auto take = [&](const Attribute* t) {
      if (worldSpace(t) || contains(seen, t)) return;
      std::vector<const Attribute*> related;
      addRelated(t, &related);
      for (const Attribute* r : related) {
        if (contains(seen, r)) continue;
        seen.push_back(r);
        reached.push_back(r);
        next.push_back(r);
      }
    };
    for (const Attribute* a : frontier) {
      if (!classAttribute(node, a)) continue;
      if (downstream) {
        for (Attribute* t : affects[static_cast<size_t>(a->index)]) take(t);
      } else {
        // Relations are stored from the affecting attribute to the affected ones, so going
        // upstream means searching each list for this attribute.
        for (size_t i = 0; i < affects.size(); ++i) {
          const auto& list = affects[i];
          if (std::find(list.begin(), list.end(), a) != list.end()) take(node.cls()->attributes[i].get());
        }
      }
    }
    frontier.swap(next);
  }
  return reached;
}

bool relatedTo(const Attribute* a, const std::vector<const Attribute*>& allowed) {
  for (const Attribute* b : allowed) {
    if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a)) return true;
  }
  return false;
}

// Branch order: attribute order down the attribute path, logical index at every array level.
std::vector<int> orderKey(const PlugRef& p) {
  std::vector<int> key;
  int level = 0;
  for (const Attribute* a : p.attr->path) {
    key.push_back(a->parent ? a->childPosition : a->index);
    if (a->array) {
      // An array attribute with index 5, element 2 and a member at child position 1 gives the key
      // 5, 2, 1. A plug that names no element at this level gets -1 and sorts before the elements.
      key.push_back(level < p.indices.size() ? p.indices[level] : -1);
      ++level;
    }
  }
  return key;
}

// Identity of a plug in the set of met plugs. The order rests on addresses, so it serves lookup
// and not the visit order.
struct PlugKey {
  const Node* node;
  const Attribute* attr;
  std::vector<int> indices;
  bool operator<(const PlugKey& o) const {
    return std::tie(node, attr, indices) < std::tie(o.node, o.attr, o.indices);
  }
};

PlugKey keyOf(const PlugRef& p) {
  PlugKey k{p.node, p.attr, {}};
  for (int i = 0; i < p.indices.size(); ++i) k.indices.push_back(p.indices[i]);
  return k;
}

}  // namespace

// State of one walk. It counts as done until start() finds a node to stop at, so the getters fail
// before that.
struct MItDependencyGraph::Walk {
  NodePtr rootNode;
  PlugRef rootPlug;  ///< no attribute when the walk starts from a node
  MFn::Type filter = MFn::kInvalid;
  Direction direction = kDownstream;
  Traversal traversal = kDepthFirst;
  Level level = kNodeLevel;

  std::deque<Step> pending;
  Step current;
  bool done = true;
  bool pruned = false;
  std::unordered_set<const Node*> seenNodes;
  std::set<PlugKey> seenPlugs;

  bool passes(const Node& n) const { return filter == MFn::kInvalid || n.hasFn(filter); }

  void expand(const Step& s) {
    Node* n = s.node.get();
    if (!n->isAlive()) return;
    bool down = direction == kDownstream;
    const std::vector<Connection*>& all = down ? n->outgoing() : n->incoming();
    auto side = [down](const Connection* c) -> const PlugRef& { return down ? c->source : c->destination; };
    std::vector<Connection*> follow;
    // A walk started from a node has no arrival plug there, so nothing narrows the choice of
    // connections.
    if (!s.plug.attr) {
      follow = all;
    } else {
      std::vector<const Attribute*> allowed = affectedBy(*n, s.plug.attr, down);
      for (Connection* c : all) {
        // A connection leads on if its near end overlaps the arrival plug or belongs to an
        // attribute tied to it by the affects relations. Entering by width can thus leave through
        // area, but not through an unrelated attribute.
        if (side(c).overlaps(s.plug) || relatedTo(side(c).attr, allowed)) follow.push_back(c);
      }
    }
    std::vector<std::pair<std::vector<int>, Connection*>> ordered;
    ordered.reserve(follow.size());
    for (Connection* c : follow) ordered.emplace_back(orderKey(side(c)), c);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      // Connections from one plug to several targets have equal keys, so the serial decides
      // between them.
      return a.second->serial < b.second->serial;
    });
    std::vector<Step> steps;
    steps.reserve(ordered.size());
    for (const auto& o : ordered) {
      const Connection* c = o.second;
      const PlugRef& far = down ? c->destination : c->source;
      const PlugRef& near = down ? c->source : c->destination;
      if (!far.node->isAlive()) continue;
      steps.push_back(Step{std::static_pointer_cast<Node>(far.node->shared_from_this()), far, near});
    }
    if (traversal == kDepthFirst) {
      // Inserted as one block, so the steps keep their sorted order ahead of older ones.
      pending.insert(pending.begin(), steps.begin(), steps.end());
    } else {
      pending.insert(pending.end(), steps.begin(), steps.end());
    }
  }

  void advance() {
    while (!pending.empty()) {
      Step s = pending.front();
      pending.pop_front();
      // Steps are marked when taken out, not when queued, so a depth-first walk can meet a node
      // through a deeper path before its earlier queued step comes up.
      if (!s.node->isAlive() || !visit(s)) continue;
      if (passes(*s.node)) {
        current = s;
        done = false;
        return;
      }
      expand(s);
    }
    current = Step();
    done = true;
  }

  // Marks the step as met; false when it was met before.
  bool visit(const Step& s) {
    // At node level the first arrival counts, and later arrivals by other plugs are dropped
    // unexpanded. A root without a plug is recorded by node even at plug level.
    if (level == kPlugLevel && s.plug.attr) return seenPlugs.insert(keyOf(s.plug)).second;
    return seenNodes.insert(s.node.get()).second;
  }

  MStatus configure(Node* node, const PlugRef& plug, MFn::Type f, Direction d, Traversal t, Level l) {
    rootNode = node ? std::static_pointer_cast<Node>(node->shared_from_this()) : NodePtr();
    rootPlug = plug;
    filter = f;
    direction = d;
    traversal = t;
    level = l;
    // With a null node, start() finds no root and ends the walk; the caller then gets
    // kInvalidParameter instead of kFailure.
    MStatus s = start();
    return node ? s : MStatus(MS::kInvalidParameter);
  }

  MStatus start() {
    pending.clear();
    seenNodes.clear();
    seenPlugs.clear();
    pruned = false;
    if (!rootNode || !rootNode->isAlive()) {
      current = Step();
      done = true;
      return MS::kFailure;
    }
    // The previous plug is empty here, so previousPlug() fails while the root is current.
    pending.push_back(Step{rootNode, rootPlug, PlugRef()});
    advance();
    return MS::kSuccess;
  }
};

MItDependencyGraph::MItDependencyGraph(MObject& rootNode, MFn::Type filter, Direction direction,
                                       Traversal traversal, Level level, MStatus* status)
    : walk_(new Walk) {
  MStatus s = resetTo(rootNode, filter, direction, traversal, level);
  if (status) *status = s;
}

MItDependencyGraph::MItDependencyGraph(MPlug& rootPlug, MFn::Type filter, Direction direction,
                                       Traversal traversal, Level level, MStatus* status)
    : walk_(new Walk) {
  MStatus s = resetTo(rootPlug, filter, direction, traversal, level);
  if (status) *status = s;
}

MItDependencyGraph::~MItDependencyGraph() = default;

MStatus MItDependencyGraph::reset() {
  return walk_->start();
}

MStatus MItDependencyGraph::resetTo(MObject& rootNode, MFn::Type filter, Direction direction,
                                    Traversal traversal, Level level) {
  return walk_->configure(mhost::nodeOf(rootNode), PlugRef(), filter, direction, traversal, level);
}

MStatus MItDependencyGraph::resetTo(MPlug& rootPlug, MFn::Type filter, Direction direction,
                                    Traversal traversal, Level level) {
  Node* n = rootPlug.isNull() ? nullptr : mhost::plugRefOf(rootPlug).node;
  return walk_->configure(n, n ? mhost::plugRefOf(rootPlug) : PlugRef(), filter, direction, traversal, level);
}

bool MItDependencyGraph::isDone(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return walk_->done;
}

MStatus MItDependencyGraph::next() {
  if (walk_->done) return MS::kFailure;
  // Expansion waits until here so that prune() can still stop it. Nodes behind a pruned one can
  // still be met by another path.
  if (!walk_->pruned) walk_->expand(walk_->current);
  walk_->pruned = false;
  walk_->advance();
  return MS::kSuccess;
}

MStatus MItDependencyGraph::prune() {
  if (walk_->done) return MS::kFailure;
  walk_->pruned = true;
  return MS::kSuccess;
}

MObject MItDependencyGraph::thisNode(MStatus* status) const {
  bool ok = !walk_->done && walk_->current.node->isAlive();
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok ? mhost::objectHandle(walk_->current.node) : MObject();
}

MPlug MItDependencyGraph::thisPlug(MStatus* status) const {
  // Fails at the root of a walk started from a node, since that step has no plug.
  bool ok = !walk_->done && walk_->current.plug.attr;
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok ? mhost::plugFor(walk_->current.plug) : MPlug();
}

MPlug MItDependencyGraph::previousPlug(MStatus* status) const {
  bool ok = !walk_->done && walk_->current.previous.attr;
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok ? mhost::plugFor(walk_->current.previous) : MPlug();
}

MObject MItDependencyGraph::rootNode(MStatus* status) const {
  bool ok = walk_->rootNode && walk_->rootNode->isAlive();
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok ? mhost::objectHandle(walk_->rootNode) : MObject();
}

MPlug MItDependencyGraph::rootPlug(MStatus* status) const {
  bool ok = walk_->rootPlug.attr != nullptr;
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok ? mhost::plugFor(walk_->rootPlug) : MPlug();
}

MItDependencyGraph::Direction MItDependencyGraph::currentDirection(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return walk_->direction;
}

MItDependencyGraph::Traversal MItDependencyGraph::currentTraversal(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return walk_->traversal;
}

MItDependencyGraph::Level MItDependencyGraph::currentLevel(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return walk_->level;
}

MFn::Type MItDependencyGraph::currentFilter(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return walk_->filter;
}

MStatus MItDependencyGraph::setCurrentFilter(MFn::Type filter) {
  // Applies from the next advance: the current node is not tested again and the walk does not
  // restart.
  walk_->filter = filter;
  return MS::kSuccess;
}

MStatus MItDependencyGraph::resetFilter() {
  return setCurrentFilter(MFn::kInvalid);
}
