#include "perception/NeighbourSearch.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace throng {

namespace {

// The coordinate that axis a of a D-axis tree compares.
template <int D>
float axisCoordinate(const AgentPosition& p, int a) {
  if (D == 2) return a == 0 ? p.x : p.z;
  return a == 0 ? p.x : (a == 1 ? p.y : p.z);
}

// An unsigned key whose ascending order is the descending order of the floats. -0 and +0 get
// the same key, so they tie as the floats compare equal.
uint32_t descendingKey(float v) {
  v += 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint32_t ascending = bits ^ ((bits & 0x80000000u) ? 0xFFFFFFFFu : 0x80000000u);
  return ~ascending;
}

// Puts a short list of places into ascending order; lists found in a box are mostly a few
// dozen entries that arrive nearly sorted, where this beats a general sort.
void sortPlaces(uint32_t* first, uint32_t* last) {
  if (last - first > 48) {
    std::sort(first, last);
    return;
  }
  for (uint32_t* i = first + 1; i < last; ++i) {
    const uint32_t v = *i;
    uint32_t* j = i;
    for (; j > first && *(j - 1) > v; --j) *j = *(j - 1);
    *j = v;
  }
}

// `left` when isLeft is 1, `right` when it is 0, without a branch: a stable partition by a
// coin-flip test would mispredict every other element.
inline uint32_t pickSlot(uint32_t isLeft, uint32_t left, uint32_t right) {
  const uint32_t mask = 0u - isLeft;
  return (left & mask) | (right & ~mask);
}

}  // namespace

// Working storage of a build, kept from one build to the next: the solver builds every frame,
// and fresh blocks of this size would be paid for in page faults each time.
struct NeighbourTree::Scratch {
  std::vector<float> coords[3];    // by agent index, per axis
  std::vector<uint32_t> rank[3];   // place of each agent in the presorted order of an axis
  std::vector<uint32_t> order[3];  // agent indices presorted on each axis
  // Runs of the tree-order build, two buffers per axis: agents with their presort ranks.
  struct Ranked {
    uint32_t id;
    uint32_t rank[3];
  };
  std::vector<Ranked> ranked[3][2];
  std::vector<uint32_t> search[3][2];    // runs of the search tree build (findable agents only)
  std::vector<uint32_t> place;           // place of each agent in the tree order
  std::vector<uint32_t> findableBefore;  // findable agents before each place of the tree order
  std::vector<uint8_t> findable;
  // The radix sort's buffers, one set per axis so that the axes are sorted side by side.
  struct SortBuffers {
    std::vector<uint32_t> keys, keysSpare, idsSpare, counts;
  };
  SortBuffers sorting[3];
};

namespace {

constexpr int kRadixPasses = 3;
constexpr int kRadixShift[kRadixPasses] = {0, 11, 22};
constexpr uint32_t kRadixDigits = 2048;

// Agent indices 0 .. n-1 ordered by descending value, equal values by ascending index, into
// `order`. A stable radix sort: linear on any input, sorted runs and equal values included.
// Allocates nothing: `order` and the buffers hold n entries, the counts kRadixPasses * kRadixDigits.
void sortDescending(const std::vector<float>& values, uint32_t* order, uint32_t* keys, uint32_t* keysSpare,
                    uint32_t* idsSpare, uint32_t* counts) {
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i) {
    keys[i] = descendingKey(values[i]);
    order[i] = static_cast<uint32_t>(i);
  }
  if (n < 64) {
    std::stable_sort(order, order + n, [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return;
  }
  std::fill(counts, counts + kRadixPasses * kRadixDigits, 0u);
  for (size_t i = 0; i < n; ++i) {
    for (int p = 0; p < kRadixPasses; ++p)
      ++counts[p * kRadixDigits + ((keys[i] >> kRadixShift[p]) & (kRadixDigits - 1))];
  }
  uint32_t* srcKey = keys;
  uint32_t* srcId = order;
  uint32_t* dstKey = keysSpare;
  uint32_t* dstId = idsSpare;
  for (int p = 0; p < kRadixPasses; ++p) {
    uint32_t* c = &counts[p * kRadixDigits];
    // A pass whose digit is the same for every key would move nothing.
    if (c[(srcKey[0] >> kRadixShift[p]) & (kRadixDigits - 1)] == n) continue;
    uint32_t sum = 0;
    for (uint32_t d = 0; d < kRadixDigits; ++d) {
      const uint32_t k = c[d];
      c[d] = sum;
      sum += k;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint32_t slot = c[(srcKey[i] >> kRadixShift[p]) & (kRadixDigits - 1)]++;
      dstKey[slot] = srcKey[i];
      dstId[slot] = srcId[i];
    }
    std::swap(srcKey, dstKey);
    std::swap(srcId, dstId);
  }
  if (srcId != order) std::memcpy(order, srcId, n * sizeof(uint32_t));
}

}  // namespace

// Appends to a vector whose size is only fixed at the end, so that the query loops write through
// a raw pointer and test the capacity once per node, not once per index.
struct NeighbourTree::Appender {
  std::vector<int32_t>* store;
  size_t used;

  int32_t* room(size_t k) {
    if (used + k > store->size()) store->resize(std::max(store->size() * 2, used + k + 64));
    return store->data() + used;
  }
};

// Builds the trees by partitioning orders presorted once per axis. Every node's points are, on
// each axis, a contiguous run of that axis's order kept in descending order; a split keeps the
// first half of the split axis's run and divides the other axes' runs stably by membership in
// that half (decided by comparing presort ranks, which the tree order's runs carry along). Two
// buffers per axis take turns, and which one holds an axis's runs depends only on the path from
// the root, so subtrees can be placed side by side.
template <int D>
class NeighbourTree::Builder {
 public:
  Builder(NeighbourTree* tree, Scratch* scratch, const std::vector<AgentPosition>& positions,
          const std::vector<float>& ranges, const NeighbourParallelRun& parallel)
      : tree_(tree),
        s_(*scratch),
        ranges_(ranges),
        n_(positions.size()),
        parallel_(n_ >= kLeastParallelLists ? parallel : NeighbourParallelRun()) {
    for (int a = 0; a < D; ++a) {
      s_.coords[a].resize(n_);
      for (size_t i = 0; i < n_; ++i) s_.coords[a][i] = axisCoordinate<D>(positions[i], a);
    }
  }

  // Everything is allocated before work goes to other threads: what runs there cannot fail.
  void run() {
    for (int a = 0; a < D; ++a) {
      Scratch::SortBuffers& b = s_.sorting[a];
      for (std::vector<uint32_t>* v : {&s_.order[a], &s_.rank[a], &b.keys, &b.keysSpare, &b.idsSpare})
        v->resize(n_);
      s_.ranked[a][0].resize(n_);
      s_.ranked[a][1].resize(n_);
      b.counts.resize(kRadixPasses * kRadixDigits);
    }
    tree_->treeOrder_.resize(n_);
    runEach(D, [this](size_t a) {
      Scratch::SortBuffers& b = s_.sorting[a];
      uint32_t* order = s_.order[a].data();
      sortDescending(s_.coords[a], order, b.keys.data(), b.keysSpare.data(), b.idsSpare.data(),
                     b.counts.data());
      uint32_t* rank = s_.rank[a].data();
      for (size_t p = 0; p < n_; ++p) rank[order[p]] = static_cast<uint32_t>(p);
    });
    // Only hearable agents can be found. One with a NaN coordinate lies in no box, and keeping
    // it out keeps the search bounds exact.
    s_.findable.resize(n_);
    for (size_t i = 0; i < n_; ++i) {
      bool comparable = true;
      for (int a = 0; a < D; ++a) comparable = comparable && !std::isnan(s_.coords[a][i]);
      s_.findable[i] = comparable && ranges_[i] > kMinimumHearableRange;
    }
    uint32_t m = 0;
    for (size_t i = 0; i < n_; ++i) m += s_.findable[i];
    // On the ground the queries walk the tree order's own tree; in space, where that tree would
    // cut a flat crowd into slivers, a tree of their own over the findable agents' presorted runs
    // (taken here, before the tree order's build reuses the buffers).
    const bool ordered = D == 2;
    uint32_t* runs[D] = {};
    if (!ordered) {
      for (int a = 0; a < D; ++a) {
        std::vector<uint32_t>& findable = s_.search[a][0];
        findable.resize(m);
        uint32_t k = 0;
        for (uint32_t id : s_.order[a]) {
          if (s_.findable[id]) findable[k++] = id;
        }
        s_.search[a][1].resize(m);
        runs[a] = findable.data();
      }
    }

    // The top levels of the tree order on this thread, the subtrees below them side by side.
    std::vector<Subtree> subtrees;
    Subtree root{0, static_cast<uint32_t>(n_), 0, {}};
    for (int a = 0; a < D; ++a) {
      Scratch::Ranked* run = s_.ranked[a][0].data();
      const uint32_t* order = s_.order[a].data();
      for (size_t p = 0; p < n_; ++p) {
        const uint32_t id = order[p];
        run[p].id = id;
        for (int k = 0; k < D; ++k) run[p].rank[k] = s_.rank[k][id];
      }
      root.runs[a] = run;
    }
    placeInTreeOrder(root, parallel_ ? &subtrees : nullptr);
    runEach(subtrees.size(), [this, &subtrees](size_t i) { placeInTreeOrder(subtrees[i], nullptr); });

    if (m == 0) return;
    tree_->coords_.resize(size_t{m} * D);
    tree_->items_.resize(m);
    tree_->nodes_.reserve(2 * (m / (kBucketSize / 2)) + 1);
    tree_->ordered_ = ordered;
    if (ordered) {
      emitOrderedTree();
      return;
    }
    s_.place.resize(n_);
    for (size_t p = 0; p < n_; ++p) s_.place[tree_->treeOrder_[p]] = static_cast<uint32_t>(p);
    emitSearchNode(0, m, runs);
  }

 private:
  static constexpr uint32_t kBucketSize = 16;

  // Splits the points [b, e) on `axis`, the first `half` of its run to the left: `next`
  // receives the runs of both children.
  void split(std::vector<uint32_t> (*buffers)[2], uint32_t b, uint32_t e, int axis, uint32_t half,
             uint32_t* const* runs, uint32_t** next) {
    const uint32_t* rank = s_.rank[axis].data();
    const uint32_t threshold = rank[runs[axis][b + half]];
    for (int a = 0; a < D; ++a) {
      if (a == axis) {
        next[a] = runs[a];
        continue;
      }
      uint32_t* first = buffers[a][0].data();
      uint32_t* dst = runs[a] == first ? buffers[a][1].data() : first;
      const uint32_t* src = runs[a];
      uint32_t left = b;
      uint32_t right = b + half;
      for (uint32_t p = b; p < e; ++p) {
        const uint32_t id = src[p];
        const uint32_t isLeft = rank[id] < threshold;
        dst[pickSlot(isLeft, left, right)] = id;
        left += isLeft;
        right += 1 - isLeft;
      }
      next[a] = dst;
    }
  }

  // A node of the tree order still to place: its run [b, e) of the order and its depth, with
  // where each axis's runs lie.
  struct Subtree {
    uint32_t b;
    uint32_t e;
    int depth;
    Scratch::Ranked* runs[D];
  };
  // Levels of the tree order placed on the calling thread when the rest goes to other threads:
  // 16 subtrees.
  static constexpr int kSerialLevels = 4;

  // The tree whose left-to-right order the lists follow: split on the axes in turn, floor(n/2)
  // points to the left. With `deferred`, nodes at depth kSerialLevels are left there to place.
  void placeInTreeOrder(const Subtree& t, std::vector<Subtree>* deferred) {
    const uint32_t m = t.e - t.b;
    const int axis = t.depth % D;
    if (m <= 2) {
      for (uint32_t p = t.b; p < t.e; ++p) tree_->treeOrder_[p] = static_cast<int32_t>(t.runs[axis][p].id);
      return;
    }
    if (deferred && t.depth == kSerialLevels) {
      deferred->push_back(t);
      return;
    }
    Subtree left{t.b, t.b + m / 2, t.depth + 1, {}};
    // The first half of the split axis's run goes left; the other axes' runs are divided stably
    // by the split axis's rank, which their entries carry.
    const uint32_t half = m / 2;
    const uint32_t threshold = t.runs[axis][t.b + half].rank[axis];
    for (int a = 0; a < D; ++a) {
      if (a == axis) {
        left.runs[a] = t.runs[a];
        continue;
      }
      Scratch::Ranked* first = s_.ranked[a][0].data();
      Scratch::Ranked* dst = t.runs[a] == first ? s_.ranked[a][1].data() : first;
      const Scratch::Ranked* src = t.runs[a];
      uint32_t l = t.b;
      uint32_t r = t.b + half;
      for (uint32_t p = t.b; p < t.e; ++p) {
        const uint32_t isLeft = src[p].rank[axis] < threshold;
        dst[pickSlot(isLeft, l, r)] = src[p];
        l += isLeft;
        r += 1 - isLeft;
      }
      left.runs[a] = dst;
    }
    Subtree right = left;
    right.b = left.e;
    right.e = t.e;
    placeInTreeOrder(left, deferred);
    placeInTreeOrder(right, deferred);
  }

  // body(0) … body(count - 1), on other threads when the build has them.
  void runEach(size_t count, const std::function<void(size_t)>& body) {
    if (parallel_ && count > 1) {
      parallel_(count, body);
    } else {
      for (size_t i = 0; i < count; ++i) body(i);
    }
  }

  // The tree that the queries walk: split at the median of the widest side, down to buckets.
  uint32_t emitSearchNode(uint32_t b, uint32_t e, uint32_t* const* runs) {
    const uint32_t index = static_cast<uint32_t>(tree_->nodes_.size());
    Node node;
    int widest = 0;
    for (int a = 0; a < 3; ++a) {
      node.low[a] = a < D ? s_.coords[a][runs[a][e - 1]] : 0.0f;
      node.high[a] = a < D ? s_.coords[a][runs[a][b]] : 0.0f;
      if (node.high[a] - node.low[a] > node.high[widest] - node.low[widest]) widest = a;
    }
    node.begin = b;
    node.end = e;
    node.right = 0;
    tree_->nodes_.push_back(node);
    if (e - b > kBucketSize) {
      uint32_t* next[D];
      const uint32_t half = (e - b) / 2;
      split(s_.search, b, e, widest, half, runs, next);
      emitSearchNode(b, b + half, next);
      tree_->nodes_[index].right = emitSearchNode(b + half, e, next);
      return index;
    }
    // A bucket keeps its points in tree order, so that lists come out nearly sorted.
    uint32_t* places = tree_->items_.data() + b;
    for (uint32_t p = b; p < e; ++p) places[p - b] = s_.place[runs[0][p]];
    sortPlaces(places, places + (e - b));
    for (uint32_t p = b; p < e; ++p) {
      const int32_t id = tree_->treeOrder_[tree_->items_[p]];
      for (int a = 0; a < D; ++a) tree_->coords_[size_t{p} * D + a] = s_.coords[a][id];
    }
    return index;
  }

  // The tree that the queries walk when it is the tree order's own (on the ground): its nodes are
  // runs of the tree order, so a query that visits them left to right finds its agents in order.
  // The findable agents are kept in tree order with their coordinates; a node holds those of its
  // run of the tree order.
  void emitOrderedTree() {
    std::vector<uint32_t>& before = s_.findableBefore;
    before.resize(n_ + 1);
    uint32_t m = 0;
    for (size_t p = 0; p < n_; ++p) {
      before[p] = m;
      const int32_t id = tree_->treeOrder_[p];
      if (!s_.findable[id]) continue;
      tree_->items_[m] = static_cast<uint32_t>(id);
      for (int a = 0; a < D; ++a) tree_->coords_[size_t{m} * D + a] = s_.coords[a][id];
      ++m;
    }
    before[n_] = m;
    emitOrderedNode(0, static_cast<uint32_t>(n_));
  }

  // The node of the tree order's run [b, e), which holds at least one findable agent. A side
  // without any is left out, and its sibling takes the parent's place.
  uint32_t emitOrderedNode(uint32_t b, uint32_t e) {
    const uint32_t* before = s_.findableBefore.data();
    while (before[e] - before[b] > kBucketSize) {
      const uint32_t middle = b + (e - b) / 2;
      if (before[middle] == before[b]) {
        b = middle;
      } else if (before[middle] == before[e]) {
        e = middle;
      } else {
        break;
      }
    }
    const uint32_t index = static_cast<uint32_t>(tree_->nodes_.size());
    Node node;
    node.begin = before[b];
    node.end = before[e];
    node.right = 0;
    if (node.end - node.begin > kBucketSize) {
      tree_->nodes_.push_back(node);
      const uint32_t middle = b + (e - b) / 2;
      emitOrderedNode(b, middle);
      const uint32_t right = emitOrderedNode(middle, e);
      Node& parent = tree_->nodes_[index];
      const Node& l = tree_->nodes_[index + 1];
      const Node& r = tree_->nodes_[right];
      parent.right = right;
      for (int a = 0; a < 3; ++a) {
        parent.low[a] = std::min(l.low[a], r.low[a]);
        parent.high[a] = std::max(l.high[a], r.high[a]);
      }
      return index;
    }
    const float* c = tree_->coords_.data();
    for (int a = 0; a < 3; ++a) {
      node.low[a] = a < D ? c[size_t{node.begin} * D + a] : 0.0f;
      node.high[a] = node.low[a];
    }
    for (uint32_t p = node.begin + 1; p < node.end; ++p) {
      for (int a = 0; a < D; ++a) {
        node.low[a] = std::min(node.low[a], c[size_t{p} * D + a]);
        node.high[a] = std::max(node.high[a], c[size_t{p} * D + a]);
      }
    }
    tree_->nodes_.push_back(node);
    return index;
  }

  NeighbourTree* tree_;
  Scratch& s_;
  const std::vector<float>& ranges_;
  size_t n_;
  NeighbourParallelRun parallel_;
};

NeighbourLists::List NeighbourLists::list(size_t agent) const {
  assert(agent < agentCount());
  const Span& span = spans_[agent];
  const int32_t* first = blocks_[span.block].data() + span.first;
  return List{first, first + span.size};
}

void NeighbourLists::clear() {
  spans_.clear();
  used_ = 0;
}

NeighbourTree::NeighbourTree() = default;
NeighbourTree::~NeighbourTree() = default;

template <int D>
bool NeighbourTree::buildAxes(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                              const NeighbourParallelRun& run) {
  try {
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
    Builder<D>(this, scratch_.get(), positions, ranges, run).run();
  } catch (const std::bad_alloc&) {
    clear();
    scratch_.reset();
    return false;
  }
  return true;
}

bool NeighbourTree::build(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                          NeighbourAxes axes, const NeighbourParallelRun& run) {
  assert(positions.size() == ranges.size());
  assert(positions.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  axes_ = axes;
  if (positions.empty()) {
    clear();
    return true;
  }
  // The arrays keep their sizes: a crowd of the same size overwrites them without clearing them
  // first.
  nodes_.clear();
  ordered_ = false;
  return axes == NeighbourAxes::kSpace ? buildAxes<3>(positions, ranges, run)
                                       : buildAxes<2>(positions, ranges, run);
}

void NeighbourTree::clear() {
  treeOrder_.clear();
  nodes_.clear();
  coords_.clear();
  items_.clear();
  ordered_ = false;
}

// Appends what the nodes hold for the points inside the box: agent indices in tree order when
// the search tree is the tree order's own; otherwise places in the tree order, which are then
// sorted and turned into agent indices.
template <int D, bool kOrdered>
void NeighbourTree::query(const float* low, const float* high, Appender* out) const {
  if (nodes_.empty()) return;
  const size_t first = out->used;
  uint32_t stack[64];
  int depth = 0;
  uint32_t index = 0;
  const Node* nodes = nodes_.data();
  const float* coords = coords_.data();
  const uint32_t* items = items_.data();
  for (;;) {
    const Node& node = nodes[index];
    bool disjoint = false;
    bool inside = true;
    for (int a = 0; a < D; ++a) {
      disjoint |= (low[a] > node.high[a]) | (node.low[a] > high[a]);
      inside &= (low[a] <= node.low[a]) & (node.high[a] <= high[a]);
    }
    if (!disjoint) {
      if (inside) {
        const uint32_t k = node.end - node.begin;
        std::memcpy(out->room(k), items + node.begin, k * sizeof(uint32_t));
        out->used += k;
      } else if (node.right == 0) {
        int32_t* dst = out->room(node.end - node.begin);
        size_t k = 0;
        for (uint32_t p = node.begin; p < node.end; ++p) {
          const float* c = coords + size_t{p} * D;
          bool in = true;
          for (int a = 0; a < D; ++a) in &= (low[a] <= c[a]) & (c[a] <= high[a]);
          dst[k] = static_cast<int32_t>(items[p]);
          k += in;
        }
        out->used += k;
      } else {
        assert(depth < 64);
        stack[depth++] = node.right;
        index = index + 1;
        continue;
      }
    }
    if (depth == 0) break;
    index = stack[--depth];
  }
  if (kOrdered) return;
  int32_t* found = out->store->data() + first;
  const size_t count = out->used - first;
  sortPlaces(reinterpret_cast<uint32_t*>(found), reinterpret_cast<uint32_t*>(found + count));
  for (size_t i = 0; i < count; ++i) found[i] = treeOrder_[found[i]];
}

void NeighbourTree::queryBox(const AgentPosition& low, const AgentPosition& high,
                             std::vector<int32_t>* out) const {
  Appender appender{out, out->size()};
  if (axes_ == NeighbourAxes::kSpace) {
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    ordered_ ? query<3, true>(lo, hi, &appender) : query<3, false>(lo, hi, &appender);
  } else {
    const float lo[2] = {low.x, low.z};
    const float hi[2] = {high.x, high.z};
    ordered_ ? query<2, true>(lo, hi, &appender) : query<2, false>(lo, hi, &appender);
  }
  out->resize(appender.used);
}

// Queries the boxes of the places [begin, end) of the tree order into `out`, block `block` of
// the lists. Agents queried in tree order ask about neighbouring boxes one
// after the other, so the nodes they visit are still in the cache. Their boxes are gathered first
// (into `boxes`, 2 * D floats a place), in one pass whose reads do not wait for one another.
template <int D, bool kOrdered>
void NeighbourTree::queryRun(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                             float* boxes, size_t begin, size_t end, uint32_t block, Appender* out,
                             NeighbourLists* lists) const {
  for (size_t p = begin; p < end; ++p) {
    const int32_t j = treeOrder_[p];
    const float r = ranges[j];
    for (int a = 0; a < D; ++a) {
      const float c = axisCoordinate<D>(positions[j], a);
      boxes[p * 2 * D + a] = c - r;
      boxes[p * 2 * D + D + a] = c + r;
    }
  }
  for (size_t p = begin; p < end; ++p) {
    const size_t first = out->used;
    query<D, kOrdered>(boxes + p * 2 * D, boxes + p * 2 * D + D, out);
    lists->spans_[treeOrder_[p]] =
        NeighbourLists::Span{first, static_cast<uint32_t>(out->used - first), block};
  }
}

template <int D>
void NeighbourTree::fill(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                         NeighbourLists* lists, const NeighbourParallelRun& run) const {
  const size_t n = positions.size();
  lists->used_ = 0;
  if (nodes_.empty()) {
    lists->spans_.assign(n, NeighbourLists::Span{0, 0, 0});
    return;
  }
  lists->spans_.resize(n);
  lists->boxes_.resize(n * 2 * D);
  float* boxes = lists->boxes_.data();
  const auto queryRunOf = ordered_ ? &NeighbourTree::queryRun<D, true> : &NeighbourTree::queryRun<D, false>;
  std::vector<std::vector<int32_t>>& blocks = lists->blocks_;
  if (!run || n < kLeastParallelLists) {
    if (blocks.empty()) blocks.resize(1);
    Appender appender{&blocks[0], 0};
    (this->*queryRunOf)(positions, ranges, boxes, 0, n, 0, &appender, lists);
    lists->used_ = appender.used;
    return;
  }
  // Runs of the tree order side by side, each filling a block of its own: the lists of one loop
  // over the whole order, cut where the runs meet.
  const size_t runLength = (n + kParallelListRuns - 1) / kParallelListRuns;
  const size_t runs = (n + runLength - 1) / runLength;
  if (blocks.size() < runs) blocks.resize(runs);
  size_t used[kParallelListRuns] = {};
  // A run that runs out of memory says so here, on the calling thread.
  std::atomic<bool> outOfMemory{false};
  run(runs, [&](size_t r) {
    try {
      Appender appender{&blocks[r], 0};
      (this->*queryRunOf)(positions, ranges, boxes, r * runLength, std::min(n, (r + 1) * runLength),
                          static_cast<uint32_t>(r), &appender, lists);
      used[r] = appender.used;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  size_t total = 0;
  for (size_t r = 0; r < runs; ++r) total += used[r];
  lists->used_ = total;
}

void NeighbourTree::fillLists(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                              NeighbourLists* lists, const NeighbourParallelRun& run) const {
  assert(positions.size() == ranges.size());
  assert(empty() || positions.size() == treeOrder_.size());
  if (positions.empty()) {
    lists->clear();
    return;
  }
  if (axes_ == NeighbourAxes::kSpace) {
    fill<3>(positions, ranges, lists, run);
  } else {
    fill<2>(positions, ranges, lists, run);
  }
}

namespace {

bool buildLists(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                NeighbourAxes axes, NeighbourTree* tree, NeighbourLists* lists,
                const NeighbourParallelRun& run) {
  if (!tree->build(positions, ranges, axes, run)) {
    lists->clear();
    return false;
  }
  try {
    tree->fillLists(positions, ranges, lists, run);
  } catch (const std::bad_alloc&) {
    lists->clear();
    return false;
  }
  return true;
}

}  // namespace

bool buildNeighbourLists3D(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                           NeighbourTree* tree, NeighbourLists* lists, const NeighbourParallelRun& run) {
  return buildLists(positions, ranges, NeighbourAxes::kSpace, tree, lists, run);
}

bool buildNeighbourLists2D(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                           NeighbourTree* tree, NeighbourLists* lists, const NeighbourParallelRun& run) {
  return buildLists(positions, ranges, NeighbourAxes::kGroundPlane, tree, lists, run);
}

}  // namespace throng
