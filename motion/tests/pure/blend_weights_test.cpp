// The weights of full blends and the poses one playback step is made of.

#include "motion/BlendWeights.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace throng;

TEST(BlendWeights, TwoHalfBlendsOfRateTwo) {
  const BlendWeights b = computeBlendWeights({2.0f, 2.0f}, {0.5f, 0.5f}, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(b.rate, 1.5f);
  EXPECT_FLOAT_EQ(b.mainWeight, 0.5f);
  EXPECT_FLOAT_EQ(b.mainFactor, 1.0f);
  ASSERT_EQ(b.weights.size(), 2u);
  EXPECT_FLOAT_EQ(b.weights[0], 0.25f);
  EXPECT_FLOAT_EQ(b.weights[1], 0.25f);
  EXPECT_FLOAT_EQ(b.factors[0], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(b.factors[1], 0.25f);
}

TEST(BlendWeights, WeightsSummingToAThousandthOrLessLeaveOnlyTheMainPose) {
  const BlendWeights b = computeBlendWeights({3.0f, 3.0f}, {0.0004f, 0.0004f}, 0.8f, 1.25f);
  EXPECT_FLOAT_EQ(b.rate, 1.25f);
  EXPECT_FLOAT_EQ(b.mainWeight, (1.0f - 0.0004f) * 0.8f);
  EXPECT_EQ(b.weights, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(b.factors, (std::vector<float>{0.0f, 0.0f}));
}

TEST(BlendWeights, AHeavyRequestLeavesTheMainPoseNoWeight) {
  const BlendWeights b = computeBlendWeights({1.0f}, {1.7f}, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(b.mainWeight, 0.0f);
  EXPECT_FLOAT_EQ(b.weights[0], 1.0f) << "min(wmax, 1) x weight";
  EXPECT_FLOAT_EQ(b.factors[0], 1.0f);
}

TEST(BlendWeights, CrossFadeFactorsStartFromTheMainWeight) {
  BlendWeights b = computeBlendWeights({2.0f, 2.0f}, {0.5f, 0.5f}, 0.6f, 1.0f);
  // mainWeight 0.3, blend weights 0.15 each.
  crossFadeBlendFactors(&b, 0.6f, false);
  EXPECT_FLOAT_EQ(b.mainFactor, 1.0f);
  EXPECT_FLOAT_EQ(b.factors[0], 0.15f / 0.45f);
  EXPECT_FLOAT_EQ(b.factors[1], 0.15f / 0.6f);
  crossFadeBlendFactors(&b, 0.6f, true);
  EXPECT_FLOAT_EQ(b.mainFactor, 0.3f / 0.7f);
  EXPECT_FLOAT_EQ(b.factors[0], 0.15f / 0.85f);
}

std::vector<PoseSource> sources(const std::vector<PlannedPose>& poses) {
  std::vector<PoseSource> out;
  for (const PlannedPose& p : poses) out.push_back(p.source);
  return out;
}

TEST(StepPlan, WithoutRequestsTheStepIsOnePlainPose) {
  StepRequest request;
  request.rate = 1.2f;
  request.frameOffset = 3.0f;
  request.weight = 0.7f;
  std::vector<PlannedPose> poses;
  StepBlends blends;
  blends.fullRates = {2.0f};
  blends.fullWeights = {1.0f};
  EXPECT_FLOAT_EQ(planStepPoses(request, blends, &poses), 1.2f) << "blends found but none requested";
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].source, PoseSource::kMain);
  EXPECT_FLOAT_EQ(poses[0].weight, 0.7f);
  EXPECT_FALSE(poses[0].useFactor);
}

TEST(StepPlan, FullBlendsFollowTheMainPoseWithTheirWeightsAndTheBlendedRate) {
  StepRequest request;
  StepBlends blends;
  blends.requested = true;
  blends.fullRates = {2.0f, 2.0f, 5.0f};
  blends.fullWeights = {0.5f, 0.5f, 0.0f};
  std::vector<PlannedPose> poses;
  EXPECT_FLOAT_EQ(planStepPoses(request, blends, &poses), 1.5f);
  // The third blend has neither weight nor factor above 0.0005.
  ASSERT_EQ(sources(poses),
            (std::vector<PoseSource>{PoseSource::kMain, PoseSource::kFullBlend, PoseSource::kFullBlend}));
  EXPECT_FLOAT_EQ(poses[0].weight, 0.5f);
  EXPECT_TRUE(poses[0].useFactor);
  EXPECT_FLOAT_EQ(poses[0].factor, 1.0f);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_FLOAT_EQ(poses[j].rate, 1.5f);
    EXPECT_TRUE(poses[j].additive);
    EXPECT_FLOAT_EQ(poses[j].weight, 0.25f);
  }
  EXPECT_FLOAT_EQ(poses[1].factor, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(poses[2].factor, 0.25f);
}

struct PartialCase {
  const char* what;
  bool crossFade;
  bool additive;
  std::vector<float> weights;
  // Per partial pose: frame offset and factor.
  std::vector<std::pair<float, float>> expected;
};

class PartialBlends : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialBlends, PoseTheSelectedBonesOnly) {
  const PartialCase& c = GetParam();
  StepRequest request;
  request.frameOffset = -21.0f;
  request.weight = 0.4f;
  request.additive = c.additive;
  request.crossFade = c.crossFade;
  StepBlends blends;
  blends.requested = true;
  blends.partialWeights = c.weights;
  std::vector<PlannedPose> poses;
  planStepPoses(request, blends, &poses);
  ASSERT_GE(poses.size(), 1u);
  EXPECT_EQ(poses[0].source, PoseSource::kMain);
  EXPECT_FLOAT_EQ(poses[0].weight, 0.4f) << "the main pose keeps the step's weight";
  ASSERT_EQ(poses.size() - 1, c.expected.size()) << c.what;
  for (size_t i = 0; i < c.expected.size(); ++i) {
    const PlannedPose& p = poses[i + 1];
    EXPECT_EQ(p.source, PoseSource::kPartialBlend);
    EXPECT_TRUE(p.partial && p.additive);
    EXPECT_FLOAT_EQ(p.weight, 0.0f);
    EXPECT_FLOAT_EQ(p.rate, 1.0f);
    EXPECT_FLOAT_EQ(p.frameOffset, c.expected[i].first) << c.what << " " << i;
    EXPECT_FLOAT_EQ(p.partialFactor, c.expected[i].second) << c.what << " " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialBlends,
    ::testing::Values(
        // 0.01 is not above 0.01; 1.7 is clamped to 1.
        PartialCase{"set mode", false, false, {0.01f, 1.7f, 0.5f}, {{-21.0f, 1.0f}, {-21.0f, 0.5f}}},
        PartialCase{"additive", false, true, {0.5f}, {{-21.0f, 0.2f}}},
        PartialCase{"cross-fade, added pose", true, true, {0.5f}, {{0.0f, 0.5f}, {-21.0f, 0.2f}}},
        PartialCase{"cross-fade, set pose", true, false, {0.5f}, {}}));

}  // namespace
