// The lock tables of an action's IK locks from their keys: weights per frame and the zones the IK
// solver reads, with the examples worked out by hand.

#include "solver/IkLockWeights.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using throng::IkLockKey;
using throng::ikLockWeights;
using throng::ikLockZones;
using Zones = std::vector<short>;

std::vector<float> framesOf(const std::vector<float>& weights, int from, int to) {
  return std::vector<float>(weights.begin() + from, weights.begin() + to + 1);
}

TEST(IkLockWeights, OneKeyRampsInHoldsAndRampsOut) {
  const std::vector<float> w = ikLockWeights({{5, 10, 20, 25}}, 30);
  ASSERT_EQ(w.size(), 30u);
  for (int f = 0; f <= 5; ++f) EXPECT_EQ(w[f], 0.0f) << f;
  const std::vector<float> rampIn = framesOf(w, 6, 9);
  const std::vector<float> rampOut = framesOf(w, 21, 24);
  const float in[] = {0.2f, 0.4f, 0.6f, 0.8f};
  const float out[] = {0.8f, 0.6f, 0.4f, 0.2f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(rampIn[i], in[i]) << i;
    EXPECT_FLOAT_EQ(rampOut[i], out[i]) << i;
  }
  for (int f = 10; f <= 20; ++f) EXPECT_EQ(w[f], 1.0f) << f;
  for (int f = 25; f < 30; ++f) EXPECT_EQ(w[f], 0.0f) << f;
  // One zone, then the pair that ends the list.
  EXPECT_EQ(ikLockZones(w), (Zones{6, 25, 0, 0}));
}

TEST(IkLockWeights, AZoneOpenAtTheEndClosesAtTheLastFrame) {
  const std::vector<float> w = ikLockWeights({{0, 0, 30, 30}}, 20);
  EXPECT_EQ(w, std::vector<float>(20, 1.0f));
  EXPECT_EQ(ikLockZones(w), (Zones{0, 19, 0, 0}));
}

TEST(IkLockWeights, ARampShorterThanATenthOfAFrameIsAFullLock) {
  const std::vector<float> w = ikLockWeights({{4, 4.05f, 10, 12}}, 14);
  EXPECT_EQ(w[3], 0.0f);
  EXPECT_EQ(w[4], 1.0f);
  EXPECT_EQ(w[11], 0.5f);
}

TEST(IkLockWeights, OverlappingKeysGiveTheLargerWeight) {
  // Frame 12: 0.5 on the first key's ramp out, 0.4 on the second's ramp in, then the second holds.
  const std::vector<float> w = ikLockWeights({{0, 2, 10, 14}, {10, 15, 20, 22}}, 24);
  EXPECT_FLOAT_EQ(w[12], 0.5f);
  EXPECT_FLOAT_EQ(w[13], 0.6f);
  EXPECT_FLOAT_EQ(w[14], 0.8f);
  EXPECT_EQ(w[16], 1.0f);
  // The keys need not be in order.
  EXPECT_EQ(ikLockWeights({{10, 15, 20, 22}, {0, 2, 10, 14}}, 24), w);
}

TEST(IkLockWeights, ZonesOpenAboveAndCloseBelowOneHundredth) {
  // 0.01 itself neither opens nor closes a zone.
  EXPECT_EQ(ikLockZones({0.0f, 0.01f, 0.5f, 0.01f, 0.005f, 0.0f, 0.02f, 0.0f}), (Zones{2, 4, 6, 7, 0, 0}));
  EXPECT_EQ(ikLockZones({0.01f, 0.01f}), (Zones{0, 0}));
}

TEST(IkLockWeights, AClipWithoutFramesHasNoWeightsAndNoZones) {
  EXPECT_TRUE(ikLockWeights({{5, 10, 20, 25}}, 0).empty());
  EXPECT_TRUE(ikLockWeights({{5, 10, 20, 25}}, -3).empty());
  EXPECT_EQ(ikLockZones({}), (Zones{0, 0}));
}

TEST(IkLockWeights, AKeyOfFramesBelowATenthEndsTheKeys) {
  EXPECT_TRUE(throng::endsIkLockKeys({0.0f, 0.05f, 0.09f, 0.0f}));
  EXPECT_FALSE(throng::endsIkLockKeys({0.0f, 0.0f, 0.0f, 0.1f}));
  EXPECT_FALSE(throng::endsIkLockKeys({0.0f, 0.0f, 30.0f, 30.0f}));
}

}  // namespace
