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

}  // namespace

// Working storage of a build, kept from one build to the next: the solver builds every frame,
// and fresh blocks of this size would be paid for in page faults each time.
struct NeighbourTree::Scratch {
  std::vector<float> coords[3];        // by agent index, per axis
  std::vector<uint32_t> rank[3];       // place of each agent in the presorted order of an axis
  std::vector<uint32_t> order[3][2];   // runs of the tree-order build
  std::vector<uint32_t> search[3][2];  // runs of the search tree build (findable agents only)
  std::vector<uint32_t> place;         // place of each agent in the tree order
  std::vector<uint8_t> findable;
  std::vector<uint32_t> keys, keysSpare, idsSpare, counts;

  // Agent indices 0 .. n-1 ordered by descending value, equal values by ascending index, into
  // `order`. A stable radix sort: linear on any input, sorted runs and equal values included.
  void sortDescending(const std::vector<float>& values, std::vector<uint32_t>* order) {
    const size_t n = values.size();
    keys.resize(n);
    order->resize(n);
    for (size_t i = 0; i < n; ++i) {
      keys[i] = descendingKey(values[i]);
      (*order)[i] = static_cast<uint32_t>(i);
    }
    if (n < 64) {
      std::stable_sort(order->begin(), order->end(),
                       [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
      return;
    }
    constexpr int kPasses = 3;
    constexpr int kShift[kPasses] = {0, 11, 22};
    constexpr uint32_t kDigits = 2048;
    counts.assign(kPasses * kDigits, 0);
    for (size_t i = 0; i < n; ++i) {
      for (int p = 0; p < kPasses; ++p) ++counts[p * kDigits + ((keys[i] >> kShift[p]) & (kDigits - 1))];
    }
    keysSpare.resize(n);
    idsSpare.resize(n);
    uint32_t* srcKey = keys.data();
    uint32_t* srcId = order->data();
    uint32_t* dstKey = keysSpare.data();
    uint32_t* dstId = idsSpare.data();
    for (int p = 0; p < kPasses; ++p) {
      uint32_t* c = &counts[p * kDigits];
      // A pass whose digit is the same for every key would move nothing.
      if (c[(srcKey[0] >> kShift[p]) & (kDigits - 1)] == n) continue;
      uint32_t sum = 0;
      for (uint32_t d = 0; d < kDigits; ++d) {
        const uint32_t k = c[d];
        c[d] = sum;
        sum += k;
      }
      for (size_t i = 0; i < n; ++i) {
        const uint32_t slot = c[(srcKey[i] >> kShift[p]) & (kDigits - 1)]++;
        dstKey[slot] = srcKey[i];
        dstId[slot] = srcId[i];
      }
      std::swap(srcKey, dstKey);
      std::swap(srcId, dstId);
    }
    if (srcId != order->data()) std::memcpy(order->data(), srcId, n * sizeof(uint32_t));
  }
};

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

// Builds both trees by partitioning orders presorted once per axis. Every node's points are, on
// each axis, a contiguous run of that axis's order kept in descending order; a split keeps the
// first half of the split axis's run and divides the other axes' runs stably by membership in
// that half (decided by comparing presort ranks). Two buffers per axis take turns, and which one
// holds an axis's runs depends only on the path from the root.
template <int D>
class NeighbourTree::Builder {
 public:
  Builder(NeighbourTree* tree, Scratch* scratch, const std::vector<AgentPosition>& positions,
          const std::vector<float>& ranges)
      : tree_(tree), s_(*scratch), ranges_(ranges), n_(positions.size()) {
    for (int a = 0; a < D; ++a) {
      s_.coords[a].resize(n_);
      for (size_t i = 0; i < n_; ++i) s_.coords[a][i] = axisCoordinate<D>(positions[i], a);
    }
  }

  void run() {
    for (int a = 0; a < D; ++a) {
      s_.sortDescending(s_.coords[a], &s_.order[a][0]);
      s_.order[a][1].resize(n_);
      s_.rank[a].resize(n_);
      for (size_t p = 0; p < n_; ++p) s_.rank[a][s_.order[a][0][p]] = static_cast<uint32_t>(p);
    }
    // Only hearable agents can be found. One with a NaN coordinate lies in no box, and keeping
    // it out keeps the search bounds exact.
    s_.findable.resize(n_);
    for (size_t i = 0; i < n_; ++i) {
      bool comparable = true;
      for (int a = 0; a < D; ++a) comparable = comparable && !std::isnan(s_.coords[a][i]);
      s_.findable[i] = comparable && ranges_[i] > kMinimumHearableRange;
    }
    for (int a = 0; a < D; ++a) {
      std::vector<uint32_t>& findable = s_.search[a][0];
      findable.clear();
      for (uint32_t id : s_.order[a][0]) {
        if (s_.findable[id]) findable.push_back(id);
      }
      s_.search[a][1].resize(findable.size());
    }

    tree_->treeOrder_.resize(n_);
    uint32_t* runs[D];
    for (int a = 0; a < D; ++a) runs[a] = s_.order[a][0].data();
    placeInTreeOrder(0, static_cast<uint32_t>(n_), 0, runs);
    s_.place.resize(n_);
    for (size_t p = 0; p < n_; ++p) s_.place[tree_->treeOrder_[p]] = static_cast<uint32_t>(p);

    const uint32_t m = static_cast<uint32_t>(s_.search[0][0].size());
    if (m == 0) return;
    tree_->coords_.resize(size_t{m} * D);
    tree_->ranks_.resize(m);
    tree_->nodes_.reserve(2 * (m / (kBucketSize / 2)) + 1);
    for (int a = 0; a < D; ++a) runs[a] = s_.search[a][0].data();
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
        const bool isLeft = rank[id] < threshold;
        dst[isLeft ? left : right] = id;
        left += isLeft;
        right += !isLeft;
      }
      next[a] = dst;
    }
  }

  // The tree whose left-to-right order the lists follow: split on the axes in turn, floor(n/2)
  // points to the left.
  void placeInTreeOrder(uint32_t b, uint32_t e, int depth, uint32_t* const* runs) {
    const uint32_t m = e - b;
    const int axis = depth % D;
    if (m <= 2) {
      for (uint32_t p = b; p < e; ++p) tree_->treeOrder_[p] = static_cast<int32_t>(runs[axis][p]);
      return;
    }
    uint32_t* next[D];
    split(s_.order, b, e, axis, m / 2, runs, next);
    placeInTreeOrder(b, b + m / 2, depth + 1, next);
    placeInTreeOrder(b + m / 2, e, depth + 1, next);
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
    uint32_t* places = tree_->ranks_.data() + b;
    for (uint32_t p = b; p < e; ++p) places[p - b] = s_.place[runs[0][p]];
    sortPlaces(places, places + (e - b));
    for (uint32_t p = b; p < e; ++p) {
      const int32_t id = tree_->treeOrder_[tree_->ranks_[p]];
      for (int a = 0; a < D; ++a) tree_->coords_[size_t{p} * D + a] = s_.coords[a][id];
    }
    return index;
  }

  NeighbourTree* tree_;
  Scratch& s_;
  const std::vector<float>& ranges_;
  size_t n_;
};

NeighbourLists::List NeighbourLists::list(size_t agent) const {
  assert(agent < agentCount());
  return List{indices_.data() + spans_[agent].first, indices_.data() + spans_[agent].last};
}

void NeighbourLists::clear() {
  spans_.clear();
  used_ = 0;
}

NeighbourTree::NeighbourTree() = default;
NeighbourTree::~NeighbourTree() = default;

template <int D>
bool NeighbourTree::buildAxes(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges) {
  try {
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
    Builder<D>(this, scratch_.get(), positions, ranges).run();
  } catch (const std::bad_alloc&) {
    clear();
    scratch_.reset();
    return false;
  }
  return true;
}

bool NeighbourTree::build(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                          NeighbourAxes axes) {
  assert(positions.size() == ranges.size());
  assert(positions.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  clear();
  axes_ = axes;
  if (positions.empty()) return true;
  return axes == NeighbourAxes::kSpace ? buildAxes<3>(positions, ranges) : buildAxes<2>(positions, ranges);
}

void NeighbourTree::clear() {
  treeOrder_.clear();
  nodes_.clear();
  coords_.clear();
  ranks_.clear();
}

// Appends the places of the points inside the box, puts them in tree order, then turns them into
// agent indices.
template <int D>
void NeighbourTree::query(const float* low, const float* high, Appender* out) const {
  if (nodes_.empty()) return;
  const size_t first = out->used;
  uint32_t stack[64];
  int depth = 0;
  uint32_t index = 0;
  const Node* nodes = nodes_.data();
  const float* coords = coords_.data();
  const uint32_t* ranks = ranks_.data();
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
        std::memcpy(out->room(k), ranks + node.begin, k * sizeof(uint32_t));
        out->used += k;
      } else if (node.right == 0) {
        int32_t* dst = out->room(node.end - node.begin);
        size_t k = 0;
        for (uint32_t p = node.begin; p < node.end; ++p) {
          const float* c = coords + size_t{p} * D;
          bool in = true;
          for (int a = 0; a < D; ++a) in &= (low[a] <= c[a]) & (c[a] <= high[a]);
          dst[k] = static_cast<int32_t>(ranks[p]);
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
    query<3>(lo, hi, &appender);
  } else {
    const float lo[2] = {low.x, low.z};
    const float hi[2] = {high.x, high.z};
    query<2>(lo, hi, &appender);
  }
  out->resize(appender.used);
}

template <int D>
void NeighbourTree::fill(const std::vector<AgentPosition>& positions, const std::vector<float>& ranges,
                         NeighbourLists* lists, const NeighbourParallelRun& run) const {
  const size_t n = positions.size();
  lists->spans_.assign(n, NeighbourLists::Span{0, 0});
  lists->used_ = 0;
  if (nodes_.empty()) return;
  // Agents queried in tree order ask about neighbouring boxes one after the other, so the nodes
  // they visit are still in the cache. Their boxes are gathered first, in one pass whose reads
  // do not wait for one another.
  std::vector<float>& boxes = lists->boxes_;
  boxes.resize(n * 2 * D);
  for (size_t p = 0; p < n; ++p) {
    const int32_t j = treeOrder_[p];
    const float r = ranges[j];
    for (int a = 0; a < D; ++a) {
      const float c = axisCoordinate<D>(positions[j], a);
      boxes[p * 2 * D + a] = c - r;
      boxes[p * 2 * D + D + a] = c + r;
    }
  }
  if (!run || n < kLeastParallelLists) {
    Appender appender{&lists->indices_, 0};
    for (size_t p = 0; p < n; ++p) {
      const size_t first = appender.used;
      query<D>(&boxes[p * 2 * D], &boxes[p * 2 * D + D], &appender);
      lists->spans_[treeOrder_[p]] = NeighbourLists::Span{first, appender.used};
    }
    lists->used_ = appender.used;
    return;
  }
  // Runs of the tree order, each filling storage of its own with spans counted from its start;
  // joined in run order they lie as one loop over the whole order would have laid them.
  const size_t runLength = (n + kParallelListRuns - 1) / kParallelListRuns;
  const size_t runs = (n + runLength - 1) / runLength;
  std::vector<std::vector<int32_t>> stores(runs);
  std::vector<size_t> used(runs, 0);
  // A run that runs out of memory says so here, on the calling thread.
  std::atomic<bool> outOfMemory{false};
  run(runs, [&](size_t r) {
    try {
      Appender appender{&stores[r], 0};
      const size_t last = std::min(n, (r + 1) * runLength);
      for (size_t p = r * runLength; p < last; ++p) {
        const size_t first = appender.used;
        query<D>(&boxes[p * 2 * D], &boxes[p * 2 * D + D], &appender);
        lists->spans_[treeOrder_[p]] = NeighbourLists::Span{first, appender.used};
      }
      used[r] = appender.used;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  size_t total = 0;
  for (size_t r = 0; r < runs; ++r) total += used[r];
  if (lists->indices_.size() < total) lists->indices_.resize(total);
  size_t offset = 0;
  for (size_t r = 0; r < runs; ++r) {
    if (used[r] != 0) std::memcpy(lists->indices_.data() + offset, stores[r].data(), used[r] * sizeof(int32_t));
    if (offset != 0) {
      const size_t last = std::min(n, (r + 1) * runLength);
      for (size_t p = r * runLength; p < last; ++p) {
        NeighbourLists::Span& span = lists->spans_[treeOrder_[p]];
        span.first += offset;
        span.last += offset;
      }
    }
    offset += used[r];
  }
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
                NeighbourAxes axes, NeighbourTree* tree, NeighbourLists* lists, const NeighbourParallelRun& run) {
  const bool built = tree->build(positions, ranges, axes);
  try {
    tree->fillLists(positions, ranges, lists, run);
  } catch (const std::bad_alloc&) {
    lists->clear();
    return false;
  }
  return built;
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
