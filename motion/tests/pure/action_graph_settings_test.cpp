#include "motion/ActionGraphSettings.h"

#include "core/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace throng {
namespace {

using Names = std::vector<std::string>;
using Ints = std::vector<int>;

// The base names of an agent type's actions, in the type's order; "run" twice.
const Names kActions = {"walk", "run", "idle", "jump", "run"};

TEST(ActionGraphNames, AShellStandsForTheActionOfItsBaseName) {
  const struct {
    const char* shell;
    const char* base;
  } cases[] = {
      {"walk_actionShell_2", "walk"},
      {"crowd:walk_actionShell_1", "walk"},
      {"walk_actionShell_", "walk"},
      {"walkShell1", "walkShell1"},                // no marker: the whole name
      {"w_actionShell_1", "w_actionShell_1"},      // marker at position 1: the whole name
      {"_actionShell_walk", "_actionShell_walk"},  // marker at position 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(text::nodeBaseName(c.shell, kActionShellNameMarker), c.base) << c.shell;
  EXPECT_EQ(text::nodeBaseName("walk_actionShell_7", kActionShellNameMarker),
            text::nodeBaseName("walk_action_1", "_action_"));
  EXPECT_EQ(text::nodeBaseName("stroll_story_1", kStoryNameMarker), "stroll");
}

TEST(ActionProxySettings, TheLastEnabledProxyIsChosen) {
  ActionProxySettings on, off;
  off.enabled = false;
  EXPECT_EQ(chooseActionProxy({}), -1);
  EXPECT_EQ(chooseActionProxy({off}), -1);
  EXPECT_EQ(chooseActionProxy({on, off, on, off}), 2);
  EXPECT_EQ(chooseActionProxy({on, off}), 0);
}

TEST(ActionProxySettings, TheSequenceSkipsNamesOfNoActionAndTakesTheFirstOfTwins) {
  ActionProxySettings proxy;
  proxy.playList = {"idle", "swim", "run", "", "walk", "run"};
  EXPECT_EQ(proxySequence(proxy, kActions), (Ints{2, 1, 0, 1}));
  EXPECT_EQ(proxySequence(proxy, {}), Ints());
}

StoryStepSettings step(const std::string& text, std::vector<StoryCandidate> candidates = {}) {
  return {text, std::move(candidates)};
}

struct PlannedEntry {
  int action;
  Ints branchActions;
  Ints branchWeights;
};

void expectEntries(const StoryPlan& plan, const std::vector<PlannedEntry>& expected) {
  ASSERT_EQ(plan.entries.size(), expected.size());
  for (size_t e = 0; e < expected.size(); ++e) {
    EXPECT_EQ(plan.entries[e].action, expected[e].action) << "entry " << e;
    EXPECT_EQ(plan.entries[e].branchActions, expected[e].branchActions) << "entry " << e;
    EXPECT_EQ(plan.entries[e].branchWeights, expected[e].branchWeights) << "entry " << e;
  }
}

TEST(StoryPlan, PlainStepsNameActionsAndBranchStepsBecomeBranchPoints) {
  StoryListSettings story;
  story.interruptible = true;
  story.steps = {
      step("walk", {{"jump", 4}}),                          // a plain step ignores its candidates
      step("...", {{"swim", 9}, {"idle", 2}, {"run", 3}}),  // "swim" is no action of the type
      step("nothing"),                                      // names no action: dropped
      step("then...", {{"swim", 1}}),                       // no candidate is an action: dropped
      step("jump"),
  };
  const StoryPlan plan = planStory(story, kActions);
  EXPECT_TRUE(plan.interruptible);
  EXPECT_FALSE(plan.playMode);
  // The play list closes up over the dropped steps.
  expectEntries(plan, {{0, {}, {}}, {-1, {2, 1}, {2, 3}}, {3, {}, {}}});
}

TEST(StoryPlan, InPlayModeEveryStepTakesItsOwnActionAndItsCandidates) {
  StoryListSettings story;
  story.playMode = true;
  story.steps = {
      step("walk", {{"idle", 5}, {"jump", 0}}),
      step("...", {{"walk", 1}}),  // the text names no action: dropped with its candidates
      step("run"),
      step("idle", {{"swim", 3}}),
  };
  expectEntries(planStory(story, kActions), {{0, {2, 3}, {5, 0}}, {1, {}, {}}, {2, {}, {}}});
}

TEST(StoryPlan, AStoryWithoutStepsOrActionsIsEmpty) {
  StoryListSettings story;
  EXPECT_TRUE(planStory(story, kActions).entries.empty());
  story.steps = {step("walk"), step("...", {{"walk", 1}})};
  EXPECT_TRUE(planStory(story, {}).entries.empty());
}

}  // namespace
}  // namespace throng
