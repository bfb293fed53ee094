/*
 * Walks the DAG below a root node, depth or breadth first, stopping at nodes that match a filter.
 * pending_ holds the entries still to be met and current_ the one shown to the caller; an empty
 * current_ means the walk is over. next() queues the children of the current node, unless prune()
 * was called on it, and advance() then takes entries off the queue until one matches.
 */
#include <maya/MItDag.h>

#include <mayahost/Dag.h>
#include <mayahost/Strings.h>

using mhost::Node;

namespace {

Node* asNode(const std::shared_ptr<mhost::Object>& o) {
  return static_cast<Node*>(o.get());
}

}  // namespace

MItDag::MItDag(TraversalType type, MFn::Type filter, MStatus* status) {
  Node* world = mhost::worldNode();
  MStatus s =
      world ? reset(mhost::objectHandle(world->shared_from_this()), type, filter) : MStatus(MS::kFailure);
  if (status) *status = s;
}

MStatus MItDag::reset() {
  pending_.clear();
  current_ = Entry();
  pruned_ = false;
  // The old walk is already cleared here, so a deleted root leaves a finished iterator and not a
  // stale one.
  if (!root_ || !root_->isAlive()) return MS::kFailure;
  pending_.push_back(Entry{root_, 0});
  advance();
  return MS::kSuccess;
}

MStatus MItDag::reset(const MObject& root, TraversalType type, MFn::Type filter) {
  // Checked before a field changes, so a refused root leaves the running walk as it was.
  if (!mhost::isDagNode(mhost::nodeOf(root)) || type == kInvalidType) return MS::kInvalidParameter;
  root_ = mhost::sharedObjectOf(root);
  type_ = type;
  filter_ = filter;
  return reset();
}

MStatus MItDag::reset(const MDagPath& root, TraversalType type, MFn::Type filter) {
  return reset(root.node(), type, filter);
}

// Children go to the front in order for depth first (so the first child is met next), to the back
// for breadth first.
void MItDag::expand(const Entry& entry) {
  Node* n = asNode(entry.node);
  if (!n->isAlive()) return;
  const auto& children = n->children();
  if (type_ == kDepthFirst) {
    // Counting down keeps the order: for children a, b, c the pushes c, b, a leave a, b, c ahead
    // of older entries. An empty list skips the loop.
    for (size_t i = children.size(); i-- > 0;)
      pending_.push_front(Entry{children[i]->shared_from_this(), entry.depth + 1});
  } else {
    for (Node* c : children) pending_.push_back(Entry{c->shared_from_this(), entry.depth + 1});
  }
}

void MItDag::advance() {
  while (!pending_.empty()) {
    Entry e = pending_.front();
    pending_.pop_front();
    Node* n = asNode(e.node);
    if (!n->isAlive()) continue;
    if (filter_ == MFn::kInvalid || n->hasFn(filter_)) {
      current_ = e;
      return;
    }
    // A node that fails the filter is still opened, so matches deeper down are found; its level
    // still counts in their depth.
    expand(e);
  }
  current_ = Entry();
}

bool MItDag::isDone(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return !current_.node;
}

MStatus MItDag::next() {
  if (!current_.node) return MS::kFailure;
  // Children are read at this point, so ones added while the node was current are included.
  if (!pruned_) expand(current_);
  pruned_ = false;
  advance();
  return MS::kSuccess;
}

MStatus MItDag::prune() {
  if (!current_.node) return MS::kFailure;
  pruned_ = true;
  return MS::kSuccess;
}

MObject MItDag::currentItem(MStatus* status) const {
  if (status) *status = current_.node ? MS::kSuccess : MS::kFailure;
  return current_.node ? mhost::objectHandle(current_.node) : MObject();
}

MStatus MItDag::getPath(MDagPath& path) const {
  if (!current_.node) return MS::kFailure;
  return MDagPath::getAPathTo(mhost::objectHandle(current_.node), path);
}

MString MItDag::fullPathName(MStatus* status) const {
  if (status) *status = current_.node ? MS::kSuccess : MS::kFailure;
  return current_.node ? mhost::toMString(mhost::fullPathName(asNode(current_.node))) : MString();
}

MString MItDag::partialPathName(MStatus* status) const {
  MDagPath path;
  MStatus s = getPath(path);
  if (status) *status = s;
  return s ? path.partialPathName() : MString();
}

MObject MItDag::root(MStatus* status) {
  if (status) *status = root_ ? MS::kSuccess : MS::kFailure;
  return root_ ? mhost::objectHandle(root_) : MObject();
}

unsigned int MItDag::depth(MStatus* status) const {
  if (status) *status = current_.node ? MS::kSuccess : MS::kFailure;
  return current_.depth;
}

MItDag::TraversalType MItDag::getType(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return type_;
}
