// Neighbour lists of a solver step: build the tree over every agent and query every agent's range
// box, as the solver does up to twice per frame. The same points and ranges go through nanoflann
// in the same run, as the yardstick: its radius search over the ball around the box, cut down to
// the box, gives the same lists as sets.

#include "core/HostPoolRun.h"
#include "perception/NeighbourSearch.h"

#include <maya/MThreadPool.h>

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using throng::AgentPosition;

// Agents scattered at one per 10 square units, hearing 3 to 10 units away (about 18 neighbours
// each); in space they also stand on levels up to 30 units high.
struct Crowd {
  std::vector<AgentPosition> positions;
  std::vector<float> ranges;
};

const Crowd& crowdOf(size_t n, bool space) {
  static Crowd cache[2][2];
  Crowd& c = cache[space][n > 10000];
  if (c.positions.size() == n) return c;
  std::mt19937 rng(static_cast<unsigned>(n) + space);
  const float side = std::sqrt(static_cast<float>(n) * 10.0f);
  std::uniform_real_distribution<float> ground(0.0f, side), height(0.0f, 30.0f), range(3.0f, 10.0f);
  c.positions.resize(n);
  c.ranges.resize(n);
  for (size_t i = 0; i < n; ++i) {
    c.positions[i] = {ground(rng), space ? height(rng) : 0.0f, ground(rng)};
    c.ranges[i] = range(rng);
  }
  return c;
}

template <int D>
struct CrowdAdaptor {
  const std::vector<AgentPosition>& points;
  size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(size_t i, size_t dim) const {
    const AgentPosition& p = points[i];
    if (D == 2) return dim == 0 ? p.x : p.z;
    return dim == 0 ? p.x : (dim == 1 ? p.y : p.z);
  }
  template <class Box>
  bool kdtree_get_bbox(Box&) const {
    return false;
  }
};

template <int D>
using FlannTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, CrowdAdaptor<D>>,
                                                      CrowdAdaptor<D>, D>;

// Keeps what lies in the box and can be heard, writing straight into the back-to-back lists.
template <int D>
struct BoxResult {
  const CrowdAdaptor<D>& data;
  const std::vector<float>& ranges;
  const float* low;
  const float* high;
  float ball;
  std::vector<int32_t>* out;

  size_t size() const { return 0; }
  bool full() const { return true; }
  float worstDist() const { return ball; }
  bool addPoint(float, uint32_t index) {
    for (int a = 0; a < D; ++a) {
      const float v = data.kdtree_get_pt(index, a);
      if (v < low[a] || v > high[a]) return true;
    }
    if (ranges[index] > throng::kMinimumHearableRange) out->push_back(static_cast<int32_t>(index));
    return true;
  }
};

template <int D>
size_t nanoflannLists(const Crowd& c, std::vector<size_t>* offsets, std::vector<int32_t>* indices) {
  CrowdAdaptor<D> data{c.positions};
  FlannTree<D> tree(D, data, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  const size_t n = c.positions.size();
  offsets->resize(n + 1);
  indices->clear();
  nanoflann::SearchParams params(32, 0.0f, false);
  for (size_t j = 0; j < n; ++j) {
    (*offsets)[j] = indices->size();
    float query[D], low[D], high[D];
    const float r = c.ranges[j];
    for (int a = 0; a < D; ++a) {
      query[a] = data.kdtree_get_pt(j, a);
      low[a] = query[a] - r;
      high[a] = query[a] + r;
    }
    // The ball through the box's corners, a little wider so that rounding loses no corner.
    BoxResult<D> result{data, c.ranges, low, high, D * r * r * 1.0001f, indices};
    tree.findNeighbors(result, query, params);
  }
  (*offsets)[n] = indices->size();
  return indices->size();
}

// nanoflann's own radius query with the agent's range as the radius (the ball inside the box), for
// reference: what its query costs when nothing is cut down to a box.
template <int D>
size_t nanoflannRadius(const Crowd& c, std::vector<std::pair<uint32_t, float>>* matches) {
  CrowdAdaptor<D> data{c.positions};
  FlannTree<D> tree(D, data, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  nanoflann::SearchParams params(32, 0.0f, false);
  size_t total = 0;
  for (size_t j = 0; j < c.positions.size(); ++j) {
    float query[D];
    for (int a = 0; a < D; ++a) query[a] = data.kdtree_get_pt(j, a);
    total += tree.radiusSearch(query, c.ranges[j] * c.ranges[j], *matches, params);
  }
  return total;
}

size_t throngLists(const Crowd& c, bool space, throng::NeighbourTree* tree, throng::NeighbourLists* lists,
                   const throng::NeighbourParallelRun& run = throng::NeighbourParallelRun()) {
  if (space) {
    throng::buildNeighbourLists3D(c.positions, c.ranges, tree, lists, run);
  } else {
    throng::buildNeighbourLists2D(c.positions, c.ranges, tree, lists, run);
  }
  return lists->totalEntries();
}

// The lists filled in runs on the host's pool must be the lists of one loop.
void checkSameLists(size_t n, bool space) {
  const Crowd& c = crowdOf(n, space);
  throng::NeighbourTree tree;
  throng::NeighbourLists loop, pooled;
  throngLists(c, space, &tree, &loop);
  throngLists(c, space, &tree, &pooled, throng::runOnHostPool);
  bool same = loop.totalEntries() == pooled.totalEntries() && loop.agentCount() == pooled.agentCount();
  for (size_t j = 0; same && j < n; ++j) {
    const throng::NeighbourLists::List a = loop.list(j), b = pooled.list(j);
    same = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  if (!same) {
    std::fprintf(stderr, "lists filled on the pool differ from one loop's\n");
    std::abort();
  }
}

// Both searches must agree before their times mean anything.
void checkSameTotals(size_t n, bool space) {
  const Crowd& c = crowdOf(n, space);
  throng::NeighbourTree tree;
  throng::NeighbourLists lists;
  std::vector<size_t> offsets;
  std::vector<int32_t> indices;
  const size_t ours = throngLists(c, space, &tree, &lists);
  const size_t theirs =
      space ? nanoflannLists<3>(c, &offsets, &indices) : nanoflannLists<2>(c, &offsets, &indices);
  for (size_t j = 0; j < n; ++j) {
    if (lists.list(j).size() != offsets[j + 1] - offsets[j] || ours != theirs) {
      std::fprintf(stderr, "neighbour lists differ for agent %zu (%zu vs %zu in all)\n", j, ours, theirs);
      std::abort();
    }
  }
}

// `pooled`: the queries in runs on the host's pool (the solver's `tbbEnable`), which the program
// holds started as the brain does while it plays.
void BM_ThrongLists(benchmark::State& state, bool space, bool pooled) {
  const size_t n = static_cast<size_t>(state.range(0));
  checkSameTotals(n, space);
  if (pooled) checkSameLists(n, space);
  const Crowd& c = crowdOf(n, space);
  const throng::NeighbourParallelRun run = pooled ? throng::runOnHostPool : throng::NeighbourParallelRun();
  throng::NeighbourTree tree;
  throng::NeighbourLists lists;
  size_t total = 0;
  for (auto _ : state) {
    total = throngLists(c, space, &tree, &lists, run);
    benchmark::DoNotOptimize(total);
  }
  state.counters["neighbours/agent"] = static_cast<double>(total) / n;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_NanoflannLists(benchmark::State& state, bool space) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, space);
  std::vector<size_t> offsets;
  std::vector<int32_t> indices;
  size_t total = 0;
  for (auto _ : state) {
    total = space ? nanoflannLists<3>(c, &offsets, &indices) : nanoflannLists<2>(c, &offsets, &indices);
    benchmark::DoNotOptimize(total);
  }
  state.counters["neighbours/agent"] = static_cast<double>(total) / n;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_NanoflannRadius(benchmark::State& state, bool space) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, space);
  std::vector<std::pair<uint32_t, float>> matches;
  size_t total = 0;
  for (auto _ : state) {
    total = space ? nanoflannRadius<3>(c, &matches) : nanoflannRadius<2>(c, &matches);
    benchmark::DoNotOptimize(total);
  }
  state.counters["neighbours/agent"] = static_cast<double>(total) / n;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ThrongBuildOnly(benchmark::State& state, bool space, bool pooled) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, space);
  const throng::NeighbourParallelRun run = pooled ? throng::runOnHostPool : throng::NeighbourParallelRun();
  throng::NeighbourTree tree;
  for (auto _ : state) {
    tree.build(c.positions, c.ranges,
               space ? throng::NeighbourAxes::kSpace : throng::NeighbourAxes::kGroundPlane, run);
    benchmark::ClobberMemory();
  }
}

// The tree built once, the lists filled over and over: the queries' share of a build.
void BM_ThrongFillOnly(benchmark::State& state, bool space, bool pooled) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, space);
  const throng::NeighbourParallelRun run = pooled ? throng::runOnHostPool : throng::NeighbourParallelRun();
  throng::NeighbourTree tree;
  tree.build(c.positions, c.ranges,
             space ? throng::NeighbourAxes::kSpace : throng::NeighbourAxes::kGroundPlane);
  throng::NeighbourLists lists;
  for (auto _ : state) {
    tree.fillLists(c.positions, c.ranges, &lists, run);
    benchmark::DoNotOptimize(lists.totalEntries());
  }
}

// A given number of threads (the caller and count - 1 workers) taking the runs in turn: how the
// pooled work scales with the threads it gets, where the host's pool takes every core there is.
class FixedThreads {
 public:
  explicit FixedThreads(unsigned count) {
    for (unsigned i = 1; i < count; ++i) workers_.emplace_back([this] { serve(); });
  }
  ~FixedThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void run(size_t count, const std::function<void(size_t)>& body) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      next_ = 0;
      busy_ = workers_.size();
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
  }

 private:
  void work() {
    for (size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) (*body_)(i);
  }
  void serve() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      work();
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(size_t)>* body_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t busy_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
};

// The whole build on 1, 2, 4 … threads (the second argument): the scaling the pool's figure
// hides on a loaded machine.
void BM_ThrongListsOnThreads(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, false);
  FixedThreads threads(static_cast<unsigned>(state.range(1)));
  const throng::NeighbourParallelRun run = [&threads](size_t count, const std::function<void(size_t)>& body) {
    threads.run(count, body);
  };
  throng::NeighbourTree tree;
  throng::NeighbourLists lists;
  for (auto _ : state) {
    throng::buildNeighbourLists2D(c.positions, c.ranges, &tree, &lists, run);
    benchmark::DoNotOptimize(lists.totalEntries());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// CPU time of the calling thread: what a step costs on a loaded machine, whoever else runs.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The build on `lanes` free cores, worked out from one thread's CPU time: the work outside the
// parallel regions as measured, each region as long as the busiest lane when its tasks go in turn
// to whichever lane is free first (as the pool deals them out). It leaves out what waking the
// pool's threads costs (BM_PoolEmptyRegion), once per region, and the memory bandwidth the cores
// share; it shows how far the work itself divides, which a machine with fewer free cores than
// threads cannot.
void BM_ThrongListsOnFreeCores(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const size_t lanes = static_cast<size_t>(state.range(1));
  const Crowd& c = crowdOf(n, false);
  double inRegions = 0, regionsOnLanes = 0;
  size_t regions = 0;
  std::vector<double> tasks, busy;
  const throng::NeighbourParallelRun run = [&](size_t count, const std::function<void(size_t)>& body) {
    tasks.clear();
    for (size_t i = 0; i < count; ++i) {
      const double start = threadSeconds();
      body(i);
      tasks.push_back(threadSeconds() - start);
    }
    busy.assign(lanes, 0.0);
    for (double t : tasks) *std::min_element(busy.begin(), busy.end()) += t;
    for (double t : tasks) inRegions += t;
    regionsOnLanes += *std::max_element(busy.begin(), busy.end());
    ++regions;
  };
  throng::NeighbourTree tree;
  throng::NeighbourLists lists;
  double modelled = 0, cpu = 0;
  for (auto _ : state) {
    inRegions = regionsOnLanes = 0;
    const double start = threadSeconds();
    throng::buildNeighbourLists2D(c.positions, c.ranges, &tree, &lists, run);
    const double whole = threadSeconds() - start;
    cpu += whole;
    modelled += whole - inRegions + regionsOnLanes;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["one_thread_ms"] = 1e3 * cpu / iterations;
  state.counters["modelled_ms"] = 1e3 * modelled / iterations;
  state.counters["regions"] = static_cast<double>(regions) / iterations;
}

// The pool's own cost: one region of as many empty tasks as a fill has runs.
void BM_PoolEmptyRegion(benchmark::State& state) {
  for (auto _ : state) {
    throng::runOnHostPool(throng::NeighbourTree::kParallelListRuns,
                          [](size_t i) { benchmark::DoNotOptimize(i); });
  }
}

void BM_NanoflannBuildOnly(benchmark::State& state, bool space) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Crowd& c = crowdOf(n, space);
  for (auto _ : state) {
    if (space) {
      CrowdAdaptor<3> data{c.positions};
      FlannTree<3> tree(3, data, nanoflann::KDTreeSingleIndexAdaptorParams(10));
      benchmark::DoNotOptimize(&tree);
    } else {
      CrowdAdaptor<2> data{c.positions};
      FlannTree<2> tree(2, data, nanoflann::KDTreeSingleIndexAdaptorParams(10));
      benchmark::DoNotOptimize(&tree);
    }
  }
}

// The crowd sizes, wall time (the pooled runs work on other threads).
void crowdSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_ThrongLists, ground, false, false)->Apply(crowdSizes);
BENCHMARK_CAPTURE(BM_ThrongLists, ground_pooled, false, true)->Apply(crowdSizes);
BENCHMARK_CAPTURE(BM_NanoflannLists, ground, false)->Apply(crowdSizes);
BENCHMARK_CAPTURE(BM_ThrongLists, space, true, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongLists, space_pooled, true, true)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NanoflannLists, space, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NanoflannRadius, ground, false)->Apply(crowdSizes);
BENCHMARK_CAPTURE(BM_NanoflannRadius, space, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongBuildOnly, ground, false, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongBuildOnly, ground_pooled, false, true)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongFillOnly, ground, false, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongFillOnly, ground_pooled, false, true)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThrongListsOnThreads)
    ->ArgsProduct({{10000, 100000}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThrongListsOnFreeCores)
    ->ArgsProduct({{1000, 10000, 30000, 100000}, {1, 2, 4, 8, 16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolEmptyRegion)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NanoflannBuildOnly, ground, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThrongBuildOnly, space, true, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NanoflannBuildOnly, space, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The pool stays started for the whole program, as the brain keeps it while it plays.
  MThreadPool::init();
  benchmark::RunSpecifiedBenchmarks();
  MThreadPool::release();
  benchmark::Shutdown();
  return 0;
}
