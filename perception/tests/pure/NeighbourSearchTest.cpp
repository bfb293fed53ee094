#include "perception/NeighbourSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <thread>

namespace throng {
namespace {

using Points = std::vector<AgentPosition>;
using Ranges = std::vector<float>;

std::vector<int32_t> listOf(const NeighbourLists& lists, size_t agent) {
  NeighbourLists::List l = lists.list(agent);
  return std::vector<int32_t>(l.begin(), l.end());
}

// The tree as a plain recursive structure with one node per point, split exactly as the search
// describes it; its query order is what the fast tree must reproduce.
struct ReferenceTree {
  struct Node {
    int count = 0;
    int point = -1;
    float low[3], high[3];
    std::unique_ptr<Node> left, right;
  };

  ReferenceTree(const Points& p, int axes) : points(p), dims(axes) {
    std::vector<std::vector<int>> orders(dims);
    for (int a = 0; a < dims; ++a) {
      orders[a].resize(p.size());
      std::iota(orders[a].begin(), orders[a].end(), 0);
      std::stable_sort(orders[a].begin(), orders[a].end(),
                       [&](int i, int j) { return coord(i, a) > coord(j, a); });
    }
    root = build(orders, 0);
  }

  float coord(int i, int a) const {
    if (dims == 2) return a == 0 ? points[i].x : points[i].z;
    return a == 0 ? points[i].x : (a == 1 ? points[i].y : points[i].z);
  }

  std::unique_ptr<Node> build(const std::vector<std::vector<int>>& orders, int depth) {
    const int n = static_cast<int>(orders[0].size());
    if (n == 0) return nullptr;
    auto node = std::make_unique<Node>();
    node->count = n;
    for (int a = 0; a < dims; ++a) {
      node->low[a] = coord(orders[a].back(), a);
      node->high[a] = coord(orders[a].front(), a);
    }
    if (n == 1) {
      node->point = orders[0][0];
      return node;
    }
    const int axis = depth % dims;
    std::set<int> leftSet(orders[axis].begin(), orders[axis].begin() + n / 2);
    std::vector<std::vector<int>> left(dims), right(dims);
    for (int a = 0; a < dims; ++a) {
      for (int i : orders[a]) (leftSet.count(i) ? left[a] : right[a]).push_back(i);
    }
    node->left = build(left, depth + 1);
    node->right = build(right, depth + 1);
    return node;
  }

  int classify(const Node& n, const float* lo, const float* hi) const {
    bool inside = true;
    for (int a = 0; a < dims; ++a) {
      if (lo[a] > n.high[a] || n.low[a] > hi[a]) return -1;
      inside = inside && lo[a] <= n.low[a] && n.high[a] <= hi[a];
    }
    return inside ? 1 : 0;
  }

  void query(const Node* n, const float* lo, const float* hi, bool inside, std::vector<int32_t>* out) const {
    if (!n) return;
    if (!inside) {
      int c = classify(*n, lo, hi);
      if (c < 0) return;
      inside = c > 0;
      if (n->count == 1) {
        if (inside) out->push_back(n->point);
        return;
      }
    } else if (n->count == 1) {
      out->push_back(n->point);
      return;
    }
    query(n->left.get(), lo, hi, inside, out);
    query(n->right.get(), lo, hi, inside, out);
  }

  std::vector<int32_t> listOf(size_t j, const Ranges& ranges) const {
    std::vector<int32_t> found, kept;
    float lo[3], hi[3];
    for (int a = 0; a < dims; ++a) {
      lo[a] = coord(static_cast<int>(j), a) - ranges[j];
      hi[a] = coord(static_cast<int>(j), a) + ranges[j];
    }
    query(root.get(), lo, hi, false, &found);
    for (int32_t k : found) {
      if (ranges[k] > 0.1f) kept.push_back(k);
    }
    return kept;
  }

  const Points& points;
  int dims;
  std::unique_ptr<Node> root;
};

std::vector<int32_t> bruteForce(const Points& p, const Ranges& r, size_t j, bool space) {
  std::vector<int32_t> out;
  const float r0 = r[j];
  for (size_t k = 0; k < p.size(); ++k) {
    if (!(r[k] > 0.1f)) continue;
    bool in =
        p[j].x - r0 <= p[k].x && p[k].x <= p[j].x + r0 && p[j].z - r0 <= p[k].z && p[k].z <= p[j].z + r0;
    if (space) in = in && p[j].y - r0 <= p[k].y && p[k].y <= p[j].y + r0;
    if (in) out.push_back(static_cast<int32_t>(k));
  }
  return out;
}

bool build(const Points& p, const Ranges& r, bool space, NeighbourTree* tree, NeighbourLists* lists) {
  return space ? buildNeighbourLists3D(p, r, tree, lists) : buildNeighbourLists2D(p, r, tree, lists);
}

// 2,000 agents: a 40 x 40 grid of spacing 1 (every row and column a run of ties, and boxes that
// end exactly on grid points), 400 agents stacked on grid points, random heights, and ranges
// that include 0, negatives, values at the 0.1 limit and wide ones.
void makeCrowd(unsigned seed, Points* p, Ranges* r) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> height(0.0f, 6.0f);
  std::uniform_int_distribution<int> cell(0, 39);
  const float rangeChoices[] = {0.0f, -1.0f, 0.1f, 0.10001f, 1.0f, 2.0f, 2.5f, 4.0f, 7.0f};
  std::uniform_int_distribution<int> rangePick(0, 8);
  for (int i = 0; i < 2000; ++i) {
    AgentPosition a;
    if (i < 1600) {
      a.x = static_cast<float>(i % 40);
      a.z = static_cast<float>(i / 40);
    } else {
      a.x = static_cast<float>(cell(rng));
      a.z = static_cast<float>(cell(rng));
    }
    a.y = (i % 3 == 0) ? 0.0f : std::round(height(rng) * 2.0f) * 0.5f;
    p->push_back(a);
    r->push_back(rangeChoices[rangePick(rng)]);
  }
}

class CrowdTest : public ::testing::TestWithParam<bool> {};

TEST_P(CrowdTest, ListsEqualBruteForceAsSetsAndFollowTreeOrder) {
  const bool space = GetParam();
  Points p;
  Ranges r;
  makeCrowd(7, &p, &r);
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(build(p, r, space, &tree, &lists));
  ASSERT_EQ(lists.agentCount(), p.size());
  ReferenceTree reference(p, space ? 3 : 2);
  size_t nonEmpty = 0;
  for (size_t j = 0; j < p.size(); ++j) {
    std::vector<int32_t> got = listOf(lists, j);
    EXPECT_EQ(got, reference.listOf(j, r)) << "agent " << j;
    std::vector<int32_t> sortedGot = got;
    std::sort(sortedGot.begin(), sortedGot.end());
    EXPECT_TRUE(std::adjacent_find(sortedGot.begin(), sortedGot.end()) == sortedGot.end())
        << "duplicate in " << j;
    EXPECT_EQ(sortedGot, bruteForce(p, r, j, space)) << "agent " << j;
    nonEmpty += !got.empty();
  }
  EXPECT_GT(nonEmpty, 1000u);
}

INSTANTIATE_TEST_SUITE_P(GroundAndSpace, CrowdTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Space" : "Ground";
                         });

TEST(NeighbourSearch, RandomCrowdsOfEverySizeMatchTheReferenceOrder) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 10.0f);
  for (int n = 1; n <= 70; n += 3) {
    Points p(n);
    Ranges r(n);
    for (int i = 0; i < n; ++i) {
      p[i] = {std::floor(u(rng)), u(rng), std::floor(u(rng))};
      r[i] = u(rng) * 0.4f;
    }
    for (bool space : {false, true}) {
      NeighbourTree tree;
      NeighbourLists lists;
      ASSERT_TRUE(build(p, r, space, &tree, &lists));
      ReferenceTree reference(p, space ? 3 : 2);
      for (int j = 0; j < n; ++j) EXPECT_EQ(listOf(lists, j), reference.listOf(j, r)) << n << " " << j;
    }
  }
}

struct SmallCase {
  const char* name;
  Points points;
  Ranges ranges;
  bool space;
  std::vector<std::vector<int32_t>> expected;  // as sets
};

class SmallCaseTest : public ::testing::TestWithParam<SmallCase> {};

TEST_P(SmallCaseTest, Lists) {
  const SmallCase& c = GetParam();
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(build(c.points, c.ranges, c.space, &tree, &lists));
  ASSERT_EQ(lists.agentCount(), c.expected.size());
  for (size_t j = 0; j < c.expected.size(); ++j) {
    std::vector<int32_t> got = listOf(lists, j);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected[j]) << "agent " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SmallCaseTest,
    ::testing::Values(
        SmallCase{"SingleAgentHearsItself", {{1, 2, 3}}, {2.0f}, true, {{0}}},
        SmallCase{"RangeAtTheLimitIsDeaf", {{0, 0, 0}, {0.05f, 0, 0}}, {0.1f, 1.0f}, true, {{1}, {1}}},
        SmallCase{"ZeroRangeFindsOnlyOthersOnItsPoint",
                  {{1, 1, 1}, {1, 1, 1}, {1, 1, 1.001f}},
                  {0.0f, 1.0f, 1.0f},
                  true,
                  {{1}, {1, 2}, {1, 2}}},
        SmallCase{"NegativeRangeFindsNothing", {{0, 0, 0}, {0, 0, 0}}, {-1.0f, 1.0f}, false, {{}, {1}}},
        SmallCase{"BoundaryIncluded",
                  {{0, 0, 0}, {2, 0, -2}, {2.0001f, 0, 0}},
                  {2.0f, 0.5f, 0.5f},
                  false,
                  {{0, 1}, {1}, {2}}},
        SmallCase{"HeightIgnoredOnTheGround", {{0, 0, 0}, {0, 50, 0}}, {1.0f, 1.0f}, false, {{0, 1}, {0, 1}}},
        SmallCase{"HeightCountsInSpace", {{0, 0, 0}, {0, 50, 0}}, {1.0f, 1.0f}, true, {{0}, {1}}},
        SmallCase{"BoxIsASquareNotACircle", {{0, 0, 0}, {3, 0, 3}}, {3.0f, 0.5f}, false, {{0, 1}, {1}}},
        SmallCase{"NaNPositionIsNeverFound",
                  {{0, 0, 0}, {NAN, 0, 0}, {1, 0, 0}},
                  {5.0f, 5.0f, 5.0f},
                  false,
                  {{0, 2}, {}, {0, 2}}}),
    [](const ::testing::TestParamInfo<SmallCase>& info) { return std::string(info.param.name); });

TEST(NeighbourSearch, TreeSplitsFloorLeftCeilRight) {
  // Seventeen agents on a line along x: the root puts the 8 largest x to the left and the other
  // 9 to the right, and the lists follow that order.
  Points p(17);
  for (int i = 0; i < 17; ++i) p[i] = {static_cast<float>(i), 0, 0};
  NeighbourTree tree;
  ASSERT_TRUE(tree.build(p, Ranges(17, 1.0f), NeighbourAxes::kSpace));
  const std::vector<int32_t>& order = tree.treeOrder();
  ASSERT_EQ(order.size(), 17u);
  std::set<int32_t> left(order.begin(), order.begin() + 8);
  EXPECT_EQ(*left.begin(), 9);
  EXPECT_EQ(*left.rbegin(), 16);
  std::vector<int32_t> all;
  tree.queryBox({-1, -1, -1}, {20, 1, 1}, &all);
  EXPECT_EQ(all, order);
  // On a diagonal every axis agrees, and the order is the descending one.
  for (int i = 0; i < 17; ++i) p[i] = {static_cast<float>(i), static_cast<float>(i), static_cast<float>(i)};
  ASSERT_TRUE(tree.build(p, Ranges(17, 1.0f), NeighbourAxes::kSpace));
  std::vector<int32_t> descending(17);
  std::iota(descending.rbegin(), descending.rend(), 0);
  EXPECT_EQ(tree.treeOrder(), descending);
}

TEST(NeighbourSearch, EqualCoordinatesAreOrderedByAgentIndex) {
  // Everyone on one spot: the tree order, and so every list, is the index order.
  Points p(40, AgentPosition{3, 3, 3});
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(buildNeighbourLists3D(p, Ranges(40, 1.0f), &tree, &lists));
  std::vector<int32_t> all(40);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(tree.treeOrder(), all);
  EXPECT_EQ(listOf(lists, 39), all);
}

TEST(NeighbourSearch, LargeCrowdsOnOneSpotOrInRowsBuild) {
  // Presorted and equal coordinates used to be the slow, deeply recursive case of the sort.
  const size_t n = 200000;
  Points same(n, AgentPosition{1, 0, 1});
  Points rows(n);
  for (size_t i = 0; i < n; ++i) rows[i] = {static_cast<float>(i), 0, static_cast<float>(i % 2)};
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(buildNeighbourLists2D(rows, Ranges(n, 1.0f), &tree, &lists));
  std::vector<int32_t> around500 = listOf(lists, 500);
  std::sort(around500.begin(), around500.end());
  EXPECT_EQ(around500, (std::vector<int32_t>{499, 500, 501}));
  ASSERT_TRUE(tree.build(same, Ranges(n, 1.0f), NeighbourAxes::kSpace));
  std::vector<int32_t> found;
  tree.queryBox({0, -1, 0}, {2, 1, 2}, &found);
  EXPECT_EQ(found.size(), n);
}

TEST(NeighbourSearch, NoAgentsNoTreeNoLists) {
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(buildNeighbourLists3D({{1, 1, 1}}, {1.0f}, &tree, &lists));
  EXPECT_FALSE(tree.empty());
  ASSERT_TRUE(buildNeighbourLists2D({}, {}, &tree, &lists));
  EXPECT_TRUE(tree.empty());
  EXPECT_EQ(lists.agentCount(), 0u);
  tree.clear();
  EXPECT_TRUE(tree.empty());
}

TEST(NeighbourSearch, ASecondBuildReplacesTheListsAndClearingKeepsThem) {
  NeighbourTree tree;
  NeighbourLists lists;
  ASSERT_TRUE(buildNeighbourLists2D({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {2.0f, 2.0f, 2.0f}, &tree, &lists));
  EXPECT_EQ(lists.totalEntries(), 5u);
  ASSERT_TRUE(buildNeighbourLists2D({{0, 0, 0}, {1, 0, 0}}, {0.5f, 0.5f}, &tree, &lists));
  tree.clear();
  ASSERT_EQ(lists.agentCount(), 2u);
  EXPECT_EQ(listOf(lists, 0), std::vector<int32_t>{0});
  EXPECT_EQ(listOf(lists, 1), std::vector<int32_t>{1});
}

// A tree built and lists filled on other threads, started in reverse and all at once, give the
// tree order and the lists of one loop; a run that cannot be done fails the whole build.
TEST(NeighbourSearch, ListsFilledInParallelRunsAreTheListsOfOneLoop) {
  const NeighbourParallelRun threads = [](size_t count, const std::function<void(size_t)>& body) {
    std::vector<std::thread> started;
    for (size_t i = count; i-- > 0;) started.emplace_back(body, i);
    for (std::thread& t : started) t.join();
  };
  for (const bool space : {false, true}) {
    SCOPED_TRACE(space ? "space" : "ground");
    Points p;
    Ranges r;
    for (unsigned seed = 3; seed < 6; ++seed) makeCrowd(seed, &p, &r);  // 6,000 agents
    ASSERT_GE(p.size(), NeighbourTree::kLeastParallelLists);
    // A few agents nobody can find, wherever they fall in the tree order.
    for (size_t j : {17u, 2500u, 5999u}) p[j].x = NAN;
    p[4000].z = NAN;
    NeighbourTree tree;
    NeighbourLists loop, runs;
    ASSERT_TRUE(build(p, r, space, &tree, &loop));
    const std::vector<int32_t> loopOrder = tree.treeOrder();
    ASSERT_TRUE(space ? buildNeighbourLists3D(p, r, &tree, &runs, threads)
                      : buildNeighbourLists2D(p, r, &tree, &runs, threads));
    EXPECT_EQ(tree.treeOrder(), loopOrder);
    ASSERT_EQ(runs.agentCount(), loop.agentCount());
    ASSERT_EQ(runs.totalEntries(), loop.totalEntries());
    for (size_t j = 0; j < p.size(); ++j) ASSERT_EQ(listOf(runs, j), listOf(loop, j)) << "agent " << j;
  }
  // Work on other threads that runs out of memory, in the tree's build or in the lists' fill:
  // the build reports it and leaves no lists. Each call of the runner fails in turn.
  Points p;
  Ranges r;
  for (unsigned seed = 3; seed < 5; ++seed) makeCrowd(seed, &p, &r);
  for (int failing = 0;; ++failing) {
    int calls = 0;
    const NeighbourParallelRun failingRun = [&](size_t count, const std::function<void(size_t)>& body) {
      const bool fails = calls++ == failing;
      for (size_t i = 0; i + (fails ? 1 : 0) < count; ++i) body(i);
      if (fails) throw std::bad_alloc();
    };
    NeighbourTree tree;
    NeighbourLists lists;
    const bool built = buildNeighbourLists2D(p, r, &tree, &lists, failingRun);
    if (calls <= failing) {
      EXPECT_TRUE(built);
      EXPECT_EQ(lists.agentCount(), p.size());
      EXPECT_GE(failing, 2) << "the build and the fill both run on other threads";
      break;
    }
    EXPECT_FALSE(built) << "call " << failing;
    EXPECT_EQ(lists.agentCount(), 0u) << "call " << failing;
  }
}

}  // namespace
}  // namespace throng
