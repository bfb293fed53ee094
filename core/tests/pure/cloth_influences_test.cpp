// The influences a cloth attach point keeps: bone indices without a bind matrix are dropped and
// the remaining weights, when anything was dropped, scaled to sum to 1.

#include "core/ClothInfluences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct InfluenceCase {
  const char* name;
  int boneCount;
  std::vector<int32_t> ids;
  std::vector<float> weights;
  std::vector<int32_t> keptIds;
  std::vector<float> keptWeights;
  size_t dropped;
};

TEST(ClothInfluences, BonesWithoutABindMatrixAreDroppedAndTheRestRenormalised) {
  const InfluenceCase cases[] = {
      {"all bones: kept as stored", 3, {0, 2}, {0.3f, 0.5f}, {0, 2}, {0.3f, 0.5f}, 0},
      {"outside the skeleton", 3, {0, -1, 1}, {0.2f, 0.5f, 0.3f}, {0, 1}, {0.4f, 0.6f}, 1},
      {"beyond the matrices", 2, {2, 1}, {0.75f, 0.25f}, {1}, {1.0f}, 1},
      {"nothing left", 2, {-1, 5}, {0.5f, 0.5f}, {}, {}, 2},
      {"a zero weight left", 2, {-1, 0}, {1.0f, 0.0f}, {0}, {0.0f}, 1},
      {"an id without a weight", 4, {1, 3}, {1.0f}, {1}, {1.0f}, 1},
      {"no influences", 4, {}, {}, {}, {}, 0},
  };
  for (const InfluenceCase& c : cases) {
    std::vector<int32_t> ids = c.ids;
    std::vector<float> weights = c.weights;
    EXPECT_EQ(throng::keepBoneInfluences(c.boneCount, &ids, &weights), c.dropped) << c.name;
    EXPECT_EQ(ids, c.keptIds) << c.name;
    ASSERT_EQ(weights.size(), c.keptWeights.size()) << c.name;
    for (size_t k = 0; k < weights.size(); ++k) EXPECT_FLOAT_EQ(weights[k], c.keptWeights[k]) << c.name;
  }
}

}  // namespace
