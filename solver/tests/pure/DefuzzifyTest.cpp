// Merging a word's firings with its default output, the winning action and story, and the draw
// of an action group's member, with the numbers of their worked cases.

#include "solver/Defuzzify.h"

#include <gtest/gtest.h>

#include <vector>

namespace throng {
namespace {

struct MergeCase {
  const char* what;
  std::vector<float> values;
  std::vector<float> strengths;
  float defaultValue;
  int rule;
  float expected;
};

TEST(Defuzzify, MergedValuesFollowTheWorkedCases) {
  const MergeCase cases[] = {
      {"one firing, no default", {2}, {1}, 0, kDefuzzWeighted, 2},
      {"half strength, default 1", {2}, {0.5f}, 1, kDefuzzWeighted, 1.5f},
      {"two weak firings", {1, 3}, {0.2f, 0.2f}, 0, kDefuzzWeighted, 0.8f / 1.2f},
      {"strength 0, no default", {5}, {0}, 0, kDefuzzWeighted, 0},
      {"strength 0, default 4", {5, 7}, {0, 0}, 4, kDefuzzWeighted, 4},
      {"strongest below 0.5 keeps the default", {9}, {0.4f}, 3, kDefuzzStrongest, 3},
      {"strongest at 0.5 takes the firing", {9}, {0.5f}, 3, kDefuzzStrongest, 9},
      {"strongest of two", {9, 2}, {0.6f, 0.9f}, 3, kDefuzzStrongest, 2},
      {"strongest times strength", {10}, {0.8f}, 3, 2, 8},
      {"weak aim pulled toward -0.1", {1}, {0.2f}, -0.1f, kDefuzzWeighted, 0.2f - 0.8f * 0.1f},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(defuzzifyOutput(c.values, c.strengths, c.defaultValue, c.rule, nullptr), c.expected);
  }
}

TEST(Defuzzify, TheFirstOfEqualStrengthsIsTheStrongest) {
  float strongest = 0;
  EXPECT_FLOAT_EQ(defuzzifyOutput({4, 6}, {0.7f, 0.7f}, 0, kDefuzzStrongest, &strongest), 4);
  EXPECT_FLOAT_EQ(strongest, 0.7f);
}

TEST(Defuzzify, BuiltInDefaultsComeFromTheType) {
  EXPECT_FLOAT_EQ(builtInOutputDefault("sound.a", 12.5f, 3, 7), 12.5f);
  EXPECT_FLOAT_EQ(builtInOutputDefault("color", 12.5f, 3, 7), 3);
  EXPECT_FLOAT_EQ(builtInOutputDefault("sound.f", 12.5f, 3, 7), 7);
  EXPECT_FLOAT_EQ(builtInOutputDefault("Head:aimX->t", 12.5f, 3, 7), -0.1f);
  EXPECT_FLOAT_EQ(builtInOutputDefault(":aim", 12.5f, 3, 7), 0);
  EXPECT_FLOAT_EQ(builtInOutputDefault("tx", 12.5f, 3, 7), 0);
}

TEST(Defuzzify, WinningActionsAndStories) {
  const std::vector<int> entries = {2, 0, 5};  // story 1 has no play-list entry
  struct Case {
    const char* what;
    std::vector<int> actions;
    std::vector<float> actionScores;
    std::vector<int> stories;
    std::vector<float> storyScores;
    int action, story;
  };
  const Case cases[] = {
      {"equal best: the first fired", {4, 7}, {0.8f, 0.8f}, {}, {}, 4, -1},
      {"0.5 and 0.4: nobody", {4, 7}, {0.5f, 0.4f}, {}, {}, -1, -1},
      {"story above the action: both", {4}, {0.7f}, {2}, {0.8f}, 4, 2},
      {"story below the action: the action", {4}, {0.7f}, {2}, {0.6f}, 4, -1},
      {"story alone above 0.5", {4}, {0.3f}, {0}, {0.6f}, -1, 0},
      {"story without entries never wins", {4}, {0.3f}, {1}, {0.9f}, -1, -1},
      {"unknown story id", {4}, {0.3f}, {9}, {0.9f}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ActionChoice choice =
        pickWinningActions(c.actions, c.actionScores, c.stories, c.storyScores, entries);
    EXPECT_EQ(choice.action, c.action);
    EXPECT_EQ(choice.story, c.story);
  }
}

TEST(Defuzzify, GroupMembersOfWeightZeroAreNeverDrawn) {
  for (int i = 0; i < 100; ++i) {
    const float r = static_cast<float>(i) / 100.0f;
    EXPECT_EQ(pickGroupMember({2, 0}, r), 0) << r;
    EXPECT_EQ(pickGroupMember({0, 2}, r), 1) << r;
    EXPECT_NE(pickGroupMember({1, 0, 3}, r), 1) << r;
  }
  EXPECT_EQ(pickGroupMember({0, 0}, 0.3f), -1);
  EXPECT_EQ(pickGroupMember({}, 0.3f), -1);
}

TEST(Defuzzify, GroupMembersAreDrawnUniformlyOrByWeight) {
  // Equal weights: int(n r).
  EXPECT_EQ(pickGroupMember({3, 3, 3, 3}, 0.0f), 0);
  EXPECT_EQ(pickGroupMember({3, 3, 3, 3}, 0.49f), 1);
  EXPECT_EQ(pickGroupMember({3, 3, 3, 3}, 0.99f), 3);
  // Weights 1 and 3: T = 4 r against the running sums 1 and 4.
  EXPECT_EQ(pickGroupMember({1, 3}, 0.2f), 0);
  EXPECT_EQ(pickGroupMember({1, 3}, 0.25f), 0);
  EXPECT_EQ(pickGroupMember({1, 3}, 0.5f), 1);
}

}  // namespace
}  // namespace throng
