#include "motion/SceneActionGraph.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MObjectHandle.h>

namespace throng {

int SceneActionGraph::idOf(const MObject& node) {
  if (node.isNull()) return -1;
  const unsigned int hash = MObjectHandle(node).hashCode();
  auto range = byHash_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (nodes_[static_cast<size_t>(it->second)] == node) return it->second;
  }
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back(node);
  down_.emplace_back();
  up_.emplace_back();
  byHash_.emplace(hash, id);
  return id;
}

MObject SceneActionGraph::node(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= nodes_.size()) return MObject();
  return nodes_[static_cast<size_t>(id)];
}

MObjectArray SceneActionGraph::nodes(const std::vector<int>& ids) const {
  MObjectArray out;
  for (int id : ids) out.append(node(id));
  return out;
}

const std::vector<int>& SceneActionGraph::walk(int id, bool downstream) {
  static const std::vector<int> kNone;
  if (id < 0 || static_cast<size_t>(id) >= nodes_.size()) return kNone;
  std::unique_ptr<std::vector<int>>& slot = (downstream ? down_ : up_)[static_cast<size_t>(id)];
  if (slot) return *slot;
  auto met = std::make_unique<std::vector<int>>();
  MStatus status;
  MItDependencyGraph it(nodes_[static_cast<size_t>(id)], MFn::kDagNode,
                        downstream ? MItDependencyGraph::kDownstream : MItDependencyGraph::kUpstream,
                        MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
  for (; status && !it.isDone(); it.next()) met->push_back(idOf(it.thisNode()));
  // idOf may have grown the slot lists: take the slot again.
  (downstream ? down_ : up_)[static_cast<size_t>(id)] = std::move(met);
  return *(downstream ? down_ : up_)[static_cast<size_t>(id)];
}

std::string SceneActionGraph::name(int id) {
  const MObject n = node(id);
  if (n.isNull()) return std::string();
  return MFnDependencyNode(n).name().asChar();
}

}  // namespace throng
