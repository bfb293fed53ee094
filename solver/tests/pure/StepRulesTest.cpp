// The host-free rules of the solver step and its bookkeeping, against the numbers of the
// documented examples: table modes, start gates, the output filter, variation-group selection,
// geometry-visibility ranges, the wind's strength and a crossroad's gathered values.

#include "solver/BookkeepingRules.h"
#include "solver/EnvironmentValues.h"
#include "solver/StepRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace throng {
namespace {

TEST(TableModes, BuildOutsidePlaybackRecordThenReplayWhilePlaying) {
  EXPECT_EQ(chooseTableMode(false, false), TableMode::kBuild);
  EXPECT_EQ(chooseTableMode(false, true), TableMode::kBuild);
  EXPECT_EQ(chooseTableMode(true, false), TableMode::kRecord);
  EXPECT_EQ(chooseTableMode(true, true), TableMode::kReplay);
  EXPECT_EQ(static_cast<int>(TableMode::kRecord), 0);
  EXPECT_EQ(static_cast<int>(TableMode::kReplay), 1);
  EXPECT_EQ(static_cast<int>(TableMode::kBuild), 2);
}

TEST(StartGates, AGateOfFiveFromStartOneOpensAtFrameSix) {
  for (int frame = 2; frame <= 7; ++frame) {
    const int32_t elapsed = elapsedFramesAt(static_cast<float>(frame) + 0.4f, 1);
    EXPECT_EQ(isAgentDue(5, elapsed), frame >= 6) << frame;
  }
  EXPECT_TRUE(isAgentDue(0, 0));
}

FiredOutputs firedOnce(const std::vector<std::pair<float, int32_t>>& strengthsAndFilters) {
  FiredOutputs fired;
  for (const auto& [strength, filter] : strengthsAndFilters) fired.append("tx", 1.0f, strength, filter);
  return fired;
}

TEST(OutputFilter, FiftyPercentOnFullStrengthGivesAHalfThenThreeQuartersThenSevenEighths) {
  std::vector<float> memory;
  const float expected[] = {0.5f, 0.75f, 0.875f};
  for (float want : expected) {
    FiredOutputs fired = firedOnce({{1.0f, 50}});
    smoothFiredStrengths(&fired, &memory);
    EXPECT_FLOAT_EQ(fired.strengths[0], want);
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_FLOAT_EQ(memory[0], want);
  }
}

TEST(OutputFilter, UnfilteredOutputsPassAndTheFilteredOnesCountAmongThemselves) {
  std::vector<float> memory = {0.5f, 0.2f};
  // Unfiltered, filtered (memory 0), unfiltered, filtered (memory 1), filtered beyond the memory.
  FiredOutputs fired = firedOnce({{0.9f, 0}, {1.0f, 50}, {0.3f, 0}, {0.0f, 25}, {0.8f, 75}});
  smoothFiredStrengths(&fired, &memory);
  EXPECT_FLOAT_EQ(fired.strengths[0], 0.9f);
  EXPECT_FLOAT_EQ(fired.strengths[1], 0.5f * 0.5f + 0.5f * 1.0f);
  EXPECT_FLOAT_EQ(fired.strengths[2], 0.3f);
  EXPECT_FLOAT_EQ(fired.strengths[3], 0.25f * 0.2f);
  EXPECT_FLOAT_EQ(fired.strengths[4], 0.25f * 0.8f) << "a position beyond the memory starts from zero";
  EXPECT_EQ(memory, std::vector<float>({0.75f, 0.05f, 0.2f}));
}

// Filters past 100 (which the attribute allows) would mix in a negative share of the new strength:
// a full-strength output then went below 0 and grew without bound. Five frames of full strength.
struct FilterBeyondRange {
  int32_t filter;
  float expected[5];
};

class OutputFilterBeyondRange : public ::testing::TestWithParam<FilterBeyondRange> {};

TEST_P(OutputFilterBeyondRange, KeepsEveryStrengthWithinZeroAndOne) {
  const FilterBeyondRange& c = GetParam();
  std::vector<float> memory;
  for (float want : c.expected) {
    FiredOutputs fired = firedOnce({{1.0f, c.filter}});
    smoothFiredStrengths(&fired, &memory);
    EXPECT_FLOAT_EQ(fired.strengths[0], want);
    EXPECT_GE(memory[0], 0.0f);
    EXPECT_LE(memory[0], 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, OutputFilterBeyondRange,
                         ::testing::Values(FilterBeyondRange{100, {0, 0, 0, 0, 0}},
                                           FilterBeyondRange{101, {0, 0, 0, 0, 0}},
                                           FilterBeyondRange{150, {0, 0, 0, 0, 0}},
                                           FilterBeyondRange{250, {0, 0, 0, 0, 0}},
                                           FilterBeyondRange{32767, {0, 0, 0, 0, 0}},
                                           FilterBeyondRange{-20, {1, 1, 1, 1, 1}}));

TEST(OutputFilter, AMemoryOutsideZeroAndOneIsBroughtBack) {
  std::vector<float> memory = {-3.0f, 7.0f};
  FiredOutputs fired = firedOnce({{1.0f, 50}, {1.0f, 50}});
  smoothFiredStrengths(&fired, &memory);
  EXPECT_FLOAT_EQ(fired.strengths[0], 0.0f);
  EXPECT_FLOAT_EQ(fired.strengths[1], 1.0f);
  EXPECT_EQ(memory, std::vector<float>({0.0f, 1.0f}));
}

struct Selection {
  const char* name;
  AgentPlacementIds agent;
  std::vector<int32_t> typeIds, placeIds;
  std::vector<VariationRange> ranges;
  bool selected;
};

class VariationSelection : public ::testing::TestWithParam<Selection> {};

TEST_P(VariationSelection, Selects) {
  const Selection& s = GetParam();
  EXPECT_EQ(variationSelects(s.agent, s.typeIds, s.placeIds, s.ranges), s.selected);
}

// Agents: {agentId, tempTypeId, placeId, placeAgentId}.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariationSelection,
    ::testing::Values(Selection{"TypeOfAConnectedAgentGroup", {1, 3, 0, 0}, {3}, {}, {}, true},
                      Selection{"OtherType", {1, 2, 0, 0}, {3}, {}, {}, false},
                      Selection{"PlaceOfAConnectedPlaceNode", {1, 0, 4, 0}, {}, {4}, {}, true},
                      Selection{"AnyPlaceRangeByIdLow", {10, 0, 7, 99}, {}, {}, {{-1, 10, 20}}, true},
                      Selection{"AnyPlaceRangeByIdHigh", {20, 0, 7, 99}, {}, {}, {{-1, 10, 20}}, true},
                      Selection{"AnyPlaceRangeByIdOutside", {21, 0, 7, 15}, {}, {}, {{-1, 10, 20}}, false},
                      Selection{"PlaceRangeByNumberInPlace", {99, 0, 2, 5}, {}, {}, {{2, 5, 6}}, true},
                      Selection{"PlaceRangeOfAnotherPlace", {99, 0, 3, 5}, {}, {}, {{2, 5, 6}}, false},
                      Selection{"PlaceRangeIgnoresTheId", {5, 0, 2, 9}, {}, {}, {{2, 5, 6}}, false}),
    [](const ::testing::TestParamInfo<Selection>& info) { return info.param.name; });

TEST(GeometryVisibility, InAtTenElevenTwelveOutAtThirteenInAtFifteen) {
  VisibilityRanges ranges;
  for (int32_t frame : {10, 11, 12, 15}) recordVisibleFrame(frame, &ranges);
  ASSERT_EQ(ranges.count, 2);
  EXPECT_EQ(ranges.starts[0], 10);
  EXPECT_EQ(ranges.ends[0], 12);
  EXPECT_EQ(ranges.starts[1], 15);
  EXPECT_EQ(ranges.ends[1], 16);
}

TEST(GeometryVisibility, ACountBackAtZeroStartsAfresh) {
  VisibilityRanges ranges;
  ranges.starts = {3, 8};
  ranges.ends = {5, 9};
  ranges.count = 0;
  recordVisibleFrame(40, &ranges);
  EXPECT_EQ(ranges.count, 1);
  EXPECT_EQ(ranges.starts[0], 40);
  EXPECT_EQ(ranges.ends[0], 41);
}

TEST(Wind, StrengthFromMagnitudeNoiseAndFrequency) {
  for (float time : {0.0f, 7.0f, 123.0f}) EXPECT_FLOAT_EQ(windStrength(30.0f, 30.0f, 0.0f, time), 60.0f);
  EXPECT_NEAR(windStrength(30.0f, 30.0f, 0.2f, 30.0f), 30.14f, 0.005f);
}

TEST(Crossroad, RingsLayoutAnglesAndLight) {
  CrossroadSettings s;
  s.radius = 10.0f;
  s.crosswalkRatio = 0.5f;
  s.carStopRatio = 0.2f;
  s.socketDegrees = {-90.0f, -90.0f, 180.0f, 270.0f};
  s.roadWidth = 10.0f;
  const CrossroadGatherValues v = crossroadGatherValues(s, 500, 100, 10.0f);
  const float radii[5] = {10.0f, 15.0f, 225.0f, 12.0f, 144.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(v.radii[i], radii[i]) << i;
  EXPECT_EQ(v.layout[0], 4);
  EXPECT_EQ(v.layout[1], 0);
  EXPECT_NEAR(v.angles[0], 4.7127f, 1e-4f) << "socket0 wraps";
  EXPECT_NEAR(v.angles[1], -1.5705f, 1e-4f) << "the others do not";
  EXPECT_NEAR(v.angles[2], 3.141f, 1e-4f);
  EXPECT_NEAR(v.angles[4], 0.1745f, 1e-5f);

  s.socketType = SocketType::kTCross;
  s.leftRight = FreeSide::kRightFree;
  const CrossroadGatherValues t = crossroadGatherValues(s, 500, 100, 0.0f);
  EXPECT_EQ(t.layout[0], 3);
  EXPECT_EQ(t.layout[1], 1);
  for (float frame : {0.0f, 599.0f, 1200.0f}) EXPECT_EQ(crossroadGatherValues(s, 500, 100, frame).oddLightPhase, 0);
  for (float frame : {600.0f, 1199.0f}) EXPECT_EQ(crossroadGatherValues(s, 500, 100, frame).oddLightPhase, 1);
}

}  // namespace
}  // namespace throng
