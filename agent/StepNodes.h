#pragma once
/// StepNodes: the handles of a step's agent nodes (or of their transforms), in walk order. Unlike
/// an MObjectArray it can be handed from one step to the next by swapping: copying or releasing a
/// crowd's handles touches every node's record, which a large crowd does not keep in the cache.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <vector>

namespace throng {

class StepNodes {
 public:
  unsigned int length() const { return static_cast<unsigned int>(nodes_.size()); }
  const MObject& operator[](unsigned int i) const { return nodes_[i]; }
  void append(const MObject& node) { nodes_.push_back(node); }
  void clear() { nodes_.clear(); }
  /// Replaces the entries with those of `nodes`.
  void assign(const MObjectArray& nodes) {
    nodes_.clear();
    nodes_.reserve(nodes.length());
    for (unsigned int i = 0; i < nodes.length(); ++i) nodes_.push_back(nodes[i]);
  }
  void swap(StepNodes& other) noexcept { nodes_.swap(other.nodes_); }

 private:
  std::vector<MObject> nodes_;
};

}  // namespace throng
