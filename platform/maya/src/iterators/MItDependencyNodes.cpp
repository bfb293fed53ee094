#include <maya/MItDependencyNodes.h>

#include <mayahost/Scene.h>

#include <algorithm>

namespace {

bool wanted(const mhost::Node& n, MFn::Type filter) {
  if (!n.isAlive() || n.apiType() == MFn::kWorld) return false;
  return filter == MFn::kInvalid || n.hasFn(filter);
}

}  // namespace

MItDependencyNodes::MItDependencyNodes(MFn::Type filter, MStatus* status) : filter_(filter) {
  reset();
  if (status) *status = MS::kSuccess;
}

MStatus MItDependencyNodes::reset() {
  current_.reset();
  seek(0);
  return MS::kSuccess;
}

MStatus MItDependencyNodes::reset(MFn::Type filter) {
  filter_ = filter;
  return reset();
}

// The scene keeps its nodes in creation order, so the walk resumes after the current node's
// serial even when nodes were added or deleted meanwhile.
// A walk that nothing disturbs finds the current node where it left it and goes on from there.
void MItDependencyNodes::seek(unsigned long long afterSerial) {
  const auto& nodes = mhost::Scene::current().nodes();
  auto it = current_ && position_ < nodes.size() && nodes[position_]->serial() == afterSerial
                ? nodes.begin() + static_cast<std::ptrdiff_t>(position_ + 1)
                : std::upper_bound(nodes.begin(), nodes.end(), afterSerial,
                                   [](unsigned long long s, const mhost::NodePtr& n) { return s < n->serial(); });
  for (; it != nodes.end(); ++it) {
    if (wanted(**it, filter_)) {
      current_ = *it;
      serial_ = (*it)->serial();
      position_ = static_cast<size_t>(it - nodes.begin());
      return;
    }
  }
  current_.reset();
}

bool MItDependencyNodes::isDone(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return !current_;
}

MStatus MItDependencyNodes::next() {
  if (!current_) return MS::kFailure;
  seek(serial_);
  return MS::kSuccess;
}

MObject MItDependencyNodes::item(MStatus* status) const {
  if (status) *status = current_ ? MS::kSuccess : MS::kFailure;
  return current_ ? mhost::objectHandle(current_) : MObject();
}
