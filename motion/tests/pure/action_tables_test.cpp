// The action tables of one agent type and the transition queries, on a transition graph of four
// states whose paths are worked out by hand below.

#include "motion/ActionTables.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using throng::ActionTables;
using Ids = std::vector<int>;
using Names = std::vector<std::string>;

// A transition graph as the host's dependency-graph walk shows it. States and shells declare no
// attribute affecting another, so a walk holds its root, then the nodes connected to the root in
// the walk's direction (by the root's plug order, then connection order), and stops there.
class FixedGraph : public throng::GraphWalker {
 public:
  int add(const std::string& name) {
    names_.push_back(name);
    down_.push_back({static_cast<int>(names_.size()) - 1});
    up_.push_back({static_cast<int>(names_.size()) - 1});
    return static_cast<int>(names_.size()) - 1;
  }
  // from.exitAction -> shell.input, shell.output -> to.entryAction[next]
  int shell(const std::string& name, int from, int to) {
    const int s = add(name);
    connect(from, s);
    connect(s, to);
    return s;
  }
  void connect(int source, int destination) {
    down_[static_cast<size_t>(source)].push_back(destination);
    up_[static_cast<size_t>(destination)].push_back(source);
  }
  const std::vector<int>& walk(int node, bool downstream) override {
    return (downstream ? down_ : up_)[static_cast<size_t>(node)];
  }
  std::string name(int node) override { return names_[static_cast<size_t>(node)]; }

 private:
  Names names_;
  std::vector<Ids> down_, up_;
};

// Four states: idle (A), walking (B), running (C), sitting (D). Shells, made in this order:
//   idle A->A, start A->B, sitdown A->D, walk B->B, speedup B->C, stop B->A, slow C->B,
//   getup D->C, standup D->A.
// The actions of the type carry the shells' base names, plus "dance", which has no shell.
class FourStates : public ::testing::Test {
 protected:
  void SetUp() override {
    A = g.add("idleState");
    B = g.add("walkState");
    C = g.add("runState");
    D = g.add("sitState");
    idle = g.shell("idle_actionShell_1", A, A);
    start = g.shell("start_actionShell_1", A, B);
    sitdown = g.shell("ns:sitdown_actionShell_2", A, D);
    walk = g.shell("walk_actionShell_1", B, B);
    speedup = g.shell("speedup_actionShell_1", B, C);
    stop = g.shell("stop_actionShell_1", B, A);
    slow = g.shell("slow_actionShell_1", C, B);
    getup = g.shell("getup_actionShell_1", D, C);
    standup = g.shell("standup_actionShell_1", D, A);
    t.typeStates = {A, B, C, D};
    t.typeActionNames = {"idle", "start", "sitdown", "walk",    "speedup",
                         "stop", "slow",  "getup",   "standup", "dance"};
    pairs = throng::collectActionTables(g, &t);
    matched = throng::matchActionNameLists(g, &t);
  }
  // The state path of the pair (from, to).
  Ids statePath(int from, int to) const {
    for (size_t p = 0; p < t.pairFromStates.size(); ++p) {
      if (t.pairFromStates[p] == from && t.pairToStates[p] == to) return t.statePaths[p];
    }
    ADD_FAILURE() << "no pair " << from << " " << to;
    return {};
  }
  Ids path(int current, int target) const {
    Ids out;
    throng::findActionPath(t, current, target, &out);
    return out;
  }

  enum Action { kIdle, kStart, kSitdown, kWalk, kSpeedup, kStop, kSlow, kGetup, kStandup, kDance };
  FixedGraph g;
  ActionTables t;
  int A, B, C, D, idle, start, sitdown, walk, speedup, stop, slow, getup, standup;
  int pairs = -1, matched = -1;
};

TEST_F(FourStates, FeedAndCycleTables) {
  // Each state's upstream walk: the state, then the shells that lead into it.
  EXPECT_EQ(t.feedNodes, (Ids{A, idle, stop, standup, B, start, walk, slow, C, speedup, getup, D, sitdown}));
  EXPECT_EQ(t.feedNames, (Names{"idleState", "idle", "stop", "standup", "walkState", "start", "walk", "slow",
                                "runState", "speedup", "getup", "sitState", "sitdown"}));
  EXPECT_EQ(t.feedStates, (Ids{A, A, A, A, B, B, B, B, C, C, C, D, D}));
  // On a cycle through a state: the state itself (root of both walks) and the shells that leave
  // and re-enter it.
  EXPECT_EQ(t.cycleNodes, (Ids{A, idle, B, walk, C, D}));
  EXPECT_EQ(t.cycleNames, (Names{"idleState", "idle", "walkState", "walk", "runState", "sitState"}));
  EXPECT_EQ(pairs, 12);
  EXPECT_EQ(matched, 12);
  EXPECT_EQ(t.pairFromStates, (Ids{A, A, A, B, B, B, C, C, C, D, D, D}));
  EXPECT_EQ(t.pairToStates, (Ids{B, C, D, A, C, D, A, B, D, A, B, C}));
}

// Worked by hand with the relaxation. The graph nodes are the states and every shell next to one
// except the loops idle and walk. From the first state each walk neighbour in the graph is tried
// (the state itself first); the target's distance is counted in nodes from that candidate, never
// through the first state.
TEST_F(FourStates, StatePathsAreTheNearestNextNodes) {
  // A->B: start reaches B at 1, sitdown at 5 (sitdown D getup C slow B), the state itself at 2.
  EXPECT_EQ(statePath(A, B), (Ids{start}));
  // A->C: start (B speedup C) and sitdown (D getup C) both at 3: two candidates.
  EXPECT_EQ(statePath(A, C), (Ids{start, sitdown}));
  EXPECT_EQ(statePath(A, D), (Ids{sitdown}));
  // B->A: stop at 1; speedup cannot come back without passing B.
  EXPECT_EQ(statePath(B, A), (Ids{stop}));
  EXPECT_EQ(statePath(B, C), (Ids{speedup}));
  // B->D: stop A sitdown D at 3; speedup C has no way to D but through B.
  EXPECT_EQ(statePath(B, D), (Ids{stop}));
  // C->A and C->D: the only way out is slow (B stop A, then sitdown D at 5).
  EXPECT_EQ(statePath(C, A), (Ids{slow}));
  EXPECT_EQ(statePath(C, D), (Ids{slow}));
  // D->B: getup (C slow B) and standup (A start B) both at 3.
  EXPECT_EQ(statePath(D, B), (Ids{getup, standup}));
  EXPECT_EQ(statePath(D, C), (Ids{getup}));
}

TEST_F(FourStates, ActionsFindTheirStatesAndPathsByName) {
  // An action's state is the one its shell leads into; "dance" has no shell.
  EXPECT_EQ(t.linkedActions, (Ids{kIdle, kStart, kSitdown, kWalk, kSpeedup, kStop, kSlow, kGetup, kStandup}));
  EXPECT_EQ(t.linkedActionStates, (Ids{A, B, D, B, C, A, B, C, A}));
  EXPECT_EQ(t.cycleActions, (Ids{kIdle, kWalk}));
  EXPECT_EQ(t.cycleActionNames, (Names{"idle", "walk"}));

  EXPECT_EQ(path(kIdle, kSpeedup), (Ids{kStart, kSitdown}));   // A -> C
  EXPECT_EQ(path(kGetup, kStandup), (Ids{kSlow}));             // C -> A
  EXPECT_EQ(path(kStandup, kSlow), (Ids{kStart}));             // A -> B
  EXPECT_EQ(path(kSitdown, kStart), (Ids{kGetup, kStandup}));  // D -> B
  // Leading into the same state: the target alone; the current action itself: itself.
  EXPECT_EQ(path(kStart, kWalk), (Ids{kWalk}));
  EXPECT_EQ(path(kWalk, kWalk), (Ids{kWalk}));
  EXPECT_EQ(path(kDance, kDance), (Ids{kDance}));
  // An action without a shell neither starts nor ends a path.
  EXPECT_EQ(path(kDance, kIdle), Ids());
  EXPECT_EQ(path(kIdle, kDance), Ids());
}

TEST_F(FourStates, ConnectedNodesAreTheCyclesThroughTheGivenNodes) {
  Ids nodes;
  Names names;
  throng::collectActionShells(g, {B, A, B}, &nodes, &names);
  EXPECT_EQ(nodes, (Ids{B, walk, A, idle}));
  EXPECT_EQ(names, (Names{"walkState", "walk", "idleState", "idle"}));

  Ids expanded;
  throng::expandConnectedNodes(g, {C, D}, {D, getup}, &expanded);
  EXPECT_EQ(expanded, (Ids{C, D, slow, speedup, standup, sitdown}));
}

TEST(ActionTables, ATypeWithOneStateHasNoPairs) {
  FixedGraph g;
  const int only = g.add("onlyState");
  g.shell("loop_actionShell_1", only, only);
  ActionTables t;
  t.typeStates = {only};
  t.typeActionNames = {"loop"};
  EXPECT_EQ(throng::collectActionTables(g, &t), 0);
  EXPECT_EQ(throng::matchActionNameLists(g, &t), 0);
  EXPECT_TRUE(t.statePaths.empty());
  EXPECT_TRUE(t.actionPaths.empty());
  EXPECT_EQ(t.cycleActions, Ids{0});
}

TEST(ActionTables, AShellUpstreamOfTwoStatesTakesTheFirstStatesState) {
  // One shell feeds two states; its action belongs to the first state in type order.
  FixedGraph g;
  const int a = g.add("a");
  const int b = g.add("b");
  const int c = g.add("c");
  const int go = g.shell("go_actionShell_1", a, c);
  g.connect(go, b);
  ActionTables t;
  t.typeStates = {a, b, c};
  t.typeActionNames = {"go"};
  throng::collectActionTables(g, &t);
  throng::matchActionNameLists(g, &t);
  EXPECT_EQ(t.feedNodes, (Ids{a, b, go, c, go}));
  EXPECT_EQ(t.linkedActionStates, Ids{b});
}

TEST(ActionTables, ShellGroupsCollectActionsByGroupName) {
  ActionTables t;
  t.typeActionNames = {"walk", "run", "sit"};
  const Names baseNames = {"walk", "ghost", "sit", "run", "sit"};
  const std::vector<throng::ActionShellSettings> shells = {
      {"moves", "legs", 2}, {"moves", "", 9}, {"", "", 4}, {"moves", "legs", 5}, {"rest", "seat", 1},
  };
  throng::collectShellGroups(baseNames, shells, &t);
  throng::collectBlendGroups(baseNames, shells, &t);
  EXPECT_EQ(t.shellGroupNames, (Names{"moves", "rest"}));
  EXPECT_EQ(t.shellGroupActions, (std::vector<Ids>{{0, 1}, {2}}));
  EXPECT_EQ(t.shellGroupWeights, (std::vector<Ids>{{2, 5}, {1}}));
  EXPECT_EQ(t.blendGroupNames, (Names{"legs", "seat"}));
  EXPECT_EQ(t.blendGroupActions, (std::vector<Ids>{{0, 1}, {2}}));

  ActionTables none;
  throng::collectShellGroups({"walk"}, {{"", "", 1}}, &none);
  EXPECT_TRUE(none.shellGroupNames.empty());
  EXPECT_TRUE(none.shellGroupActions.empty());
}

// ---- Exit choices ----

struct ExitCase {
  const char* what;
  Names choices;
  Ids starts, ends;
  float frame;
  bool flag;       // expected exit flag
  int exit;        // expected exit candidate
  Ids candidates;  // expected candidates (indices of start, sitdown, dance)
};

class ExitChoice : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitChoice, PicksTheOpenChoiceOrTheUnnamedCandidates) {
  const ExitCase& c = GetParam();
  const Names candidates = {"start", "sitdown", "dance"};
  Ids kept;
  const throng::ExitDecision d =
      throng::chooseActionExit({c.choices, c.starts, c.ends}, candidates, c.frame, false, &kept);
  EXPECT_EQ(d.hasChoices, c.flag);
  EXPECT_EQ(d.exitCandidate, c.exit);
  EXPECT_EQ(kept, c.candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitChoice,
    ::testing::Values(
        ExitCase{"the window opens at its start frame",
                 {"sitdown", "find:sta"},
                 {10, 0},
                 {12, 30},
                 10,
                 true,
                 1,
                 {0, 1, 2}},
        ExitCase{"and is closed at its end frame",
                 {"sitdown", "find:sta"},
                 {10, 0},
                 {12, 30},
                 12,
                 true,
                 0,
                 {0, 1, 2}},
        ExitCase{"all closed: the unnamed candidates remain",
                 {"sitdown", "find:sta"},
                 {10, 0},
                 {12, 30},
                 40,
                 false,
                 -1,
                 {2}},
        ExitCase{"all closed and all named: the agent stays",
                 {"sitdown", "find:a"},
                 {10, 0},
                 {12, 5},
                 40,
                 true,
                 -1,
                 {0, 1, 2}},
        ExitCase{"an empty choice ends the list", {"", "sitdown"}, {0, 0}, {99, 99}, 1, false, -1, {0, 1, 2}},
        ExitCase{"find: alone names nothing", {"find:"}, {0}, {99}, 1, false, -1, {0, 1, 2}},
        ExitCase{"find with two parts names nothing", {"find:s:t"}, {0}, {99}, 1, false, -1, {0, 1, 2}},
        ExitCase{"a choice without a window is never open", {"dance"}, {}, {}, 0, false, -1, {0, 1}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return "case" + std::to_string(info.index); });

TEST(ExitChoices, NamesMatchExactlyOrByTheSearchText) {
  EXPECT_TRUE(throng::exitChoiceMatches("run_fast", {"walk", "find:run"}));
  EXPECT_FALSE(throng::exitChoiceMatches("run_fast", {"run", "find:"}));
  EXPECT_EQ(throng::findExitChoiceTarget("find:un", {"walk", "run", "run2"}), 1);
  EXPECT_EQ(throng::findExitChoiceTarget("run2", {"walk", "run", "run2"}), 2);
  EXPECT_EQ(throng::findExitChoiceTarget("jump", {"walk"}), -1);
}

// ---- Sequences, weighted picks and stories ----

TEST(ActionSequence, StepsToTheEntryAfterThePositionAndWraps) {
  ActionTables t;
  Ids out;
  short position = 0;
  throng::pickNextInSequence(t, &position, &out);
  EXPECT_EQ(out, Ids{-1}) << "no sequence: the null action";
  t.actionSequence = {4, 5, 6};
  out.clear();
  for (short p : {0, 1, 2, 7, -9}) {
    position = p;
    throng::pickNextInSequence(t, &position, &out);
  }
  EXPECT_EQ(out, (Ids{5, 6, 4, 5, 4})) << "a negative position counts as before the start";
  position = 7;
  throng::pickNextInSequence(t, &position, &out);
  EXPECT_EQ(position, 0) << "a position past the end is written back as 0";
}

struct PickCase {
  Ids weights;
  float fraction;
  int expected;
};

class WeightedPick : public ::testing::TestWithParam<PickCase> {};

TEST_P(WeightedPick, TakesTheIntervalOfTheFraction) {
  EXPECT_EQ(throng::pickWeighted(GetParam().weights, GetParam().fraction), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeightedPick,
                         ::testing::Values(PickCase{{1, 3}, 0.0f, 0}, PickCase{{1, 3}, 0.25f, 0},
                                           PickCase{{1, 3}, 0.26f, 1}, PickCase{{1, 3}, 1.0f, 1},
                                           PickCase{{1, 0, 3}, 0.5f, 2}, PickCase{{0, 0}, 0.5f, 0},
                                           PickCase{{0, 0}, 1.0f, 1}, PickCase{{}, 0.5f, -1}));

// Three stories of the four-state actions (idle 0, start 1, sitdown 2, walk 3, speedup 4, stop 5).
class Stories : public ::testing::Test {
 protected:
  void SetUp() override {
    t.typeActionNames = {"idle", "start", "sitdown", "walk", "speedup", "stop"};
    throng::StoryListSettings plain;  // idle, then a branch to walk (1) or stop (3)
    plain.interruptible = true;
    plain.steps = {
        {"idle", {}}, {"...", {{"walk", 1}, {"stop", 3}}}, {"bogus", {}}, {"more...", {{"nothing", 5}}}};
    throng::StoryListSettings played;  // play mode: every entry carries its branches
    played.playMode = true;
    played.steps = {{"start", {{"walk", 1}, {"stop", 1}}},
                    {"bogus", {{"idle", 5}}},
                    {"walk", {{"speedup", 1}}},
                    {"idle", {}}};
    throng::StoryListSettings off;
    throng::collectStoryLists({plain, played, off}, &t);
  }
  Ids choose(int story, short position, short last, std::uint16_t seed, int current) {
    Ids out;
    throng::chooseWeightedBranch(t, story, &position, last, seed, 0.0f, current, &out);
    return out;
  }
  ActionTables t;
};

TEST_F(Stories, PlayListsCloseUpOverEntriesWithoutActions) {
  EXPECT_EQ(t.storyInterruptible, (Ids{1, 0, 0}));
  EXPECT_EQ(t.storyPlayMode, (Ids{0, 1, 0}));
  EXPECT_EQ(t.storyLengths, (Ids{2, 3, 0}));
  EXPECT_EQ(t.storyPlayLists, (std::vector<Ids>{{0, -1}, {1, 3, 0}, {}}));
  EXPECT_EQ(t.storyBranches[0], (std::vector<Ids>{{}, {3, 5}}));
  EXPECT_EQ(t.storyBranchWeights[0], (std::vector<Ids>{{}, {1, 3}}));
  // The branches of the skipped "bogus" entry are dropped.
  EXPECT_EQ(t.storyBranches[1], (std::vector<Ids>{{3, 5}, {4}, {}}));
  EXPECT_EQ(t.storyBranchWeights[1], (std::vector<Ids>{{1, 1}, {1}, {}}));
  EXPECT_TRUE(t.storyBranches[2].empty());
}

TEST_F(Stories, ABranchPointPicksByWeight) {
  // Seeds 6 and 2 give fractions on either side of walk's share (1 of 4).
  const float low = throng::seededRandom(6, 38.5719f, false);
  const float high = throng::seededRandom(2, 38.5719f, false);
  ASSERT_LE(low, 0.25f);
  ASSERT_GT(high, 0.25f);
  EXPECT_EQ(choose(0, 0, 1, 6, 0), Ids{3});
  EXPECT_EQ(choose(0, 0, 1, 2, 0), Ids{5});
  // The seed is the agent's base plus the whole frames of the host's time.
  Ids out;
  short position = 0;
  throng::chooseWeightedBranch(t, 0, &position, 1, 4, 2.75f, 0, &out);
  EXPECT_EQ(out, Ids{3});
  // Past the branch point the list starts again; a position past the end counts as 0.
  EXPECT_EQ(choose(0, 1, 1, 0, 3), Ids{0});
  EXPECT_EQ(choose(0, 9, 1, 2, 3), Ids{5});
  EXPECT_EQ(choose(0, -4, 1, 3, 3), Ids{0}) << "a negative position counts as before the start";
  EXPECT_EQ(choose(0, 0, 5, 6, 0), Ids{3}) << "a last index beyond the play list";
  EXPECT_EQ(choose(0, 2, 5, 6, 0), Ids()) << "reads no entry past the play list";
  // An empty play list and an unknown story answer nothing.
  EXPECT_EQ(choose(2, 0, -1, 0, 0), Ids());
  EXPECT_EQ(choose(7, 0, 1, 0, 0), Ids());
}

TEST_F(Stories, PlayModeBranchesFromTheCurrentActionsEntry) {
  // Fractions of seeds: one in walk's half of start's branches, one in stop's, that second one
  // also above 2/3, where it picks the third play-list entry.
  const float walkSide = throng::seededRandom(0, 27.1719f, false);
  std::uint16_t stopSeed = 1;
  while (throng::seededRandom(stopSeed, 27.1719f, false) <= 2.0f / 3.0f) ++stopSeed;
  ASSERT_LE(walkSide, 0.5f);
  EXPECT_EQ(choose(1, 0, 2, 0, 1), Ids{3}) << "start's branch walk is in the play list";
  // stop is not in the play list: the entry that the fraction picks, idle.
  EXPECT_EQ(choose(1, 0, 2, stopSeed, 1), Ids{0});
  // idle's entry has no branches, and speedup's branch is no play-list entry: the picked entry.
  EXPECT_EQ(choose(1, 0, 2, stopSeed, 0), Ids{0});
  EXPECT_EQ(choose(1, 0, 2, 0, 3), Ids{static_cast<int>(3 * walkSide) == 0 ? 1 : 3});
}

}  // namespace
