// Output values a user can push past their sense, played in the host program: an `outputFilter`
// above 100 (the attribute allows it) and an "agentScale" word whose factor falls to 0 or below.
// A filtered strength stays within [0, 1], so a "tx" word never moves an agent backwards, and the
// agent's scale stays within the attribute's limits, as the host holds a value typed in.

#include "SmallCrowdRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kStep = 0.04167;  // a value per second, per frame (24 frames)
const int kLastFrame = 8;

struct FilterCase {
  int filter;
  bool moves;  ///< the agents go forward at all (a filter of 100 or more holds the strength at 0)
};

class OutputFilterPlayed : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OutputFilterPlayed, NeverMovesAnAgentBackwards) {
  const FilterCase& c = GetParam();
  const smallcrowd::Run run = smallcrowd::play("smallCrowd 3 {\"tx 1\"}; smallCrowdFilter 0 " +
                                               std::to_string(c.filter) + "; smallCrowdPlay 1 " +
                                               std::to_string(kLastFrame));
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(run.played) << run.output;
  for (const auto& [name, first] : run.at(1)) {
    SCOPED_TRACE(name);
    double before = first.x;
    for (int frame = 2; frame <= kLastFrame; ++frame) {
      const double x = run.at(frame).at(name).x;
      EXPECT_GE(x, before) << "frame " << frame;
      EXPECT_LE(x - before, kStep + 1e-6) << "frame " << frame << ": at most a full step";
      before = x;
    }
    if (c.moves)
      EXPECT_GT(before, first.x + kStep);
    else
      EXPECT_EQ(before, first.x);
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, OutputFilterPlayed,
                         ::testing::Values(FilterCase{50, true}, FilterCase{100, false}, FilterCase{101, false},
                                           FilterCase{150, false}, FilterCase{250, false}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           return "Filter" + std::to_string(info.param.filter);
                         });

struct ScaleCase {
  const char* name;
  float value;  ///< of the "agentScale" word
  /// The scale after each of frames 2 to 5 (one word a frame).
  double expected[4];
};

class AgentScalePlayed : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(AgentScalePlayed, StaysWithinTheAttributesLimits) {
  const ScaleCase& c = GetParam();
  char word[64];
  std::snprintf(word, sizeof word, "{\"agentScale %g\"}", c.value);
  const smallcrowd::Run run = smallcrowd::play(std::string("smallCrowd 2 ") + word + "; smallCrowdPlay 1 5");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(run.played) << run.output;
  for (const auto& [name, first] : run.at(1)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(first.scale, 1.0);
    for (int frame = 2; frame <= 5; ++frame)
      EXPECT_NEAR(run.at(frame).at(name).scale, c.expected[frame - 2], 1e-5) << "frame " << frame;
  }
}

const double kGrow = 1.04167;
INSTANTIATE_TEST_SUITE_P(
    Words, AgentScalePlayed,
    ::testing::Values(ScaleCase{"TurnedInsideOut", -48.0f, {0.1, 0.1, 0.1, 0.1}},
                      ScaleCase{"ShrunkPastTheMinimum", -30.0f, {0.1, 0.1, 0.1, 0.1}},
                      ScaleCase{"ShrunkToTheMinimum", -12.0f, {0.49996, 0.24996, 0.12497, 0.1}},
                      ScaleCase{"Grown", 1.0f, {kGrow, kGrow * kGrow, kGrow * kGrow * kGrow,
                                                kGrow * kGrow * kGrow * kGrow}}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

}  // namespace
