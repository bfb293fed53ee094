#pragma once
/// The scene's transition graph as the action tables see it (GraphWalker): walks of the host's
/// dependency graph rooted at a node (DAG nodes only, depth first, node level), with every node
/// met given a small number. Each walk is made once per graph object; a graph lives for one solver
/// step, during which the scene does not change. Main thread only.

#include "motion/ActionTables.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace throng {

class SceneActionGraph : public GraphWalker {
 public:
  /// The number of `node`, given on first sight; -1 for a null object.
  int idOf(const MObject& node);
  /// The node behind a number; the null object for a number never given.
  MObject node(int id) const;
  /// The nodes behind numbers (-1 gives the null object).
  MObjectArray nodes(const std::vector<int>& ids) const;
  /// How many numbers were given: the nodes are numbered 0 to size() - 1.
  size_t size() const { return nodes_.size(); }

  const std::vector<int>& walk(int node, bool downstream) override;
  std::string name(int node) override;

 private:
  std::vector<MObject> nodes_;
  std::unordered_multimap<unsigned int, int> byHash_;
  std::vector<std::unique_ptr<std::vector<int>>> down_, up_;
};

}  // namespace throng
