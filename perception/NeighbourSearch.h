#pragma once
// Neighbour lists of a solver step: which agents lie inside each agent's range box.
//
// Every list is in tree order: the order of a balanced kd-tree that splits its points
// alternately on its axes (x, y, z in space; x, z on the ground plane), floor(n/2) points with
// the larger coordinates to the left and ceil(n/2) to the right, read left to right. Equal
// coordinates are ordered by agent index, so the lists are a function of positions and ranges.
//
// On the ground plane the boxes are searched in that tree itself, cut into buckets: its nodes are
// runs of the tree order, so a query that visits them left to right finds its list in order. In
// space that tree cuts flat crowds into slivers (a crowd a kilometre wide and ten metres high is
// split on height as often as on x), which makes box queries slow; there the boxes are searched
// in a second tree that always splits its widest side, and each list found there is put back
// into tree order by rank.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace throng {

/// One agent position, single precision, in the units of the agent's matrix.
struct AgentPosition {
  float x = 0;
  float y = 0;
  float z = 0;
};

/// Which coordinates the search compares: the ground plane (x and z, height ignored) or all three.
enum class NeighbourAxes { kGroundPlane, kSpace };

/// An agent's range must exceed this for other agents to hear it (and for it to be listed).
constexpr float kMinimumHearableRange = 0.1f;

/// A node of a kd-tree kept depth first: the exact bounds of its points and their range
/// [begin, end) in the tree's point order.
struct KdTreeNode {
  float low[3];
  float high[3];
  uint32_t begin;
  uint32_t end;
  uint32_t right;  ///< index of the right child; 0 for a bucket (the left child follows the node)
};

/// Runs body(0) … body(count - 1), each once, in any order and possibly at the same time on other
/// threads; returns when every one has run. An empty function runs nothing in parallel.
using NeighbourParallelRun = std::function<void(size_t count, const std::function<void(size_t)>& body)>;

/// One list of agent indices per agent, stored back to back in tree order: in one block, or in
/// one block per run when runs of the tree order were filled side by side. Owned by whoever holds
/// the solver step's context; a build replaces all lists at once and keeps the storage for the
/// next build.
class NeighbourLists {
 public:
  /// The agent indices of one list, in the order the tree query found them.
  struct List {
    const int32_t* first = nullptr;
    const int32_t* last = nullptr;
    const int32_t* begin() const { return first; }
    const int32_t* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
    int32_t operator[](size_t i) const { return first[i]; }
  };

  /// Number of lists (one per agent of the last build; 0 when there were no agents).
  size_t agentCount() const { return spans_.size(); }
  /// The list of one agent; `agent` must be below agentCount().
  List list(size_t agent) const;
  /// Sum of all list lengths.
  size_t totalEntries() const { return used_; }
  /// Drops every list (agentCount() becomes 0); keeps the storage.
  void clear();

 private:
  friend class NeighbourTree;
  // Lists are filled in tree order, not agent order, so each agent keeps where its list lies:
  // its block and its first entry there.
  struct Span {
    size_t first;
    uint32_t size;
    uint32_t block;
  };
  std::vector<Span> spans_;
  std::vector<std::vector<int32_t>> blocks_;  // entries in use, then spare capacity
  size_t used_ = 0;
  std::vector<float> boxes_;  // working storage of a fill: the query boxes in tree order
};

/// Answers axis-aligned box queries over agent positions, in tree order (see above).
///
/// Only agents whose range exceeds kMinimumHearableRange can be found; the others still take
/// their place in the tree order. A built tree may be queried from several threads at once as
/// long as nobody rebuilds or clears it. Rebuilt from scratch for every build, never updated.
class NeighbourTree {
 public:
  NeighbourTree();
  ~NeighbourTree();
  NeighbourTree(const NeighbourTree&) = delete;
  NeighbourTree& operator=(const NeighbourTree&) = delete;

  /// Builds over `positions` (agent index = position in the vector); `ranges` gives every agent's
  /// range and must be as long. Replaces the previous tree. Returns false, with the tree left
  /// empty, when memory runs out; an empty input gives an empty tree and returns true. With
  /// `run`, crowds of kLeastParallelLists agents or more presort their axes side by side and
  /// place the subtrees below the tree's top levels side by side: the same tree.
  bool build(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
             NeighbourAxes axes, const NeighbourParallelRun& run = NeighbourParallelRun());

  /// Releases the tree (the lists built from it stay valid). Clearing an empty tree does nothing.
  /// The storage stays with the object for the next build; destroying the object frees it.
  void clear();

  /// True when there is no tree: never built, cleared, built over no agents or out of memory.
  bool empty() const { return treeOrder_.empty(); }
  NeighbourAxes axes() const { return axes_; }

  /// Appends to `out` the hearable agents whose position lies in the box [low, high] (boundaries
  /// included; only the tree's axes are compared: x, z on the ground plane), in tree order. A box
  /// with low above high on some axis finds nothing.
  void queryBox(const AgentPosition& low, const AgentPosition& high, std::vector<int32_t>* out) const;

  /// Fills `lists` with the list of every agent: the hearable agents inside its box of half-width
  /// range around its position. `positions` and `ranges` must be those of the last build. With
  /// `run`, crowds of kLeastParallelLists agents or more are queried in runs of the tree order side
  /// by side, each into a block of its own: the same lists.
  void fillLists(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                 NeighbourLists* lists, const NeighbourParallelRun& run = NeighbourParallelRun()) const;

  /// The smallest crowd whose lists are filled in parallel runs, and the number of runs.
  static constexpr size_t kLeastParallelLists = 2048;
  static constexpr size_t kParallelListRuns = 16;

  /// Every agent index in tree order, hearable or not.
  const std::vector<int32_t>& treeOrder() const { return treeOrder_; }

 private:
  // A node of the search tree: the exact bounds of its points on the tree's axes and their range
  // [begin, end) in coords_ and ranks_.
  using Node = KdTreeNode;
  struct Appender;
  struct Scratch;
  template <int D>
  class Builder;

  template <int D>
  bool buildAxes(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                 const NeighbourParallelRun& run);
  template <int D, bool kOrdered>
  void query(const float* low, const float* high, Appender* out) const;
  template <int D, bool kOrdered>
  void queryRun(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges, float* boxes,
                size_t begin, size_t end, uint32_t block, Appender* out, NeighbourLists* lists) const;
  template <int D>
  void fill(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
            NeighbourLists* lists, const NeighbourParallelRun& run) const;

  NeighbourAxes axes_ = NeighbourAxes::kSpace;
  std::vector<int32_t> treeOrder_;  // every agent, in tree order
  std::vector<Node> nodes_;         // search tree, depth first, the left child right after its parent
  std::vector<float> coords_;       // hearable points in search order, D floats each
  std::vector<uint32_t> items_;     // their agent indices when ordered_, else their places in treeOrder_
  bool ordered_ = false;            // the search tree is the tree order's own: queries need no sort
  std::unique_ptr<Scratch> scratch_;
};

/// Builds the tree in space (x, y, z) and the lists of all agents. Returns false when memory ran
/// out: the tree is then empty and every list empty (the caller reports it).
bool buildNeighbourLists3D(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                           NeighbourTree* tree, NeighbourLists* lists,
                           const NeighbourParallelRun& run = NeighbourParallelRun());

/// As buildNeighbourLists3D on the ground plane: x and z only, heights ignored.
bool buildNeighbourLists2D(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                           NeighbourTree* tree, NeighbourLists* lists,
                           const NeighbourParallelRun& run = NeighbourParallelRun());

}  // namespace throng
