// Formation targets in lattice order and in world space, and the wind arrow's strip.

#include "world/FormationTargets.h"
#include "world/WindArrow.h"

#include <gtest/gtest.h>

namespace {

using namespace throng;

FloatMatrix44 translation(float x, float y, float z) {
  FloatMatrix44 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
  return m;
}

TEST(FormationTargets, LatticeTwoByThreeByFourGivesTwentyFourOrderedWorldTargets) {
  // The point (s, t, u) at (s, 10 t, 100 u) in the lattice's space; the lattice moved by (5, 0, 0).
  const LatticePointQuery point = [](int s, int t, int u) {
    return Float3{float(s), 10.0f * t, 100.0f * u};
  };
  const std::vector<Float3> targets = latticeTargets(2, 3, 4, point, translation(5, 0, 0));
  ASSERT_EQ(targets.size(), 24u);
  EXPECT_EQ(targets[0], (Float3{5, 0, 0}));
  EXPECT_EQ(targets[1], (Float3{5, 0, 100}));
  EXPECT_EQ(targets[2], (Float3{5, 0, 200}));
  EXPECT_EQ(targets[3], (Float3{5, 0, 300}));
  EXPECT_EQ(targets[4], (Float3{5, 10, 0}));
  EXPECT_EQ(targets[12], (Float3{6, 0, 0}));
  EXPECT_EQ(targets[23], (Float3{6, 20, 300}));
  EXPECT_TRUE(latticeTargets(0, 3, 4, point, translation(0, 0, 0)).empty());
}

TEST(FormationTargets, MeshTargetsFollowTheWorldMatrix) {
  FloatMatrix44 m = translation(10, 0, 0);
  m[0] = {0, 0, -1, 0};  // turned 90 degrees about y: x goes to -z
  m[2] = {1, 0, 0, 0};
  const std::vector<Float3> targets = meshTargets({{1, 2, 3}, {0, 0, 0}}, m);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], (Float3{13, 2, -1}));
  EXPECT_EQ(targets[1], (Float3{10, 0, 0}));
}

// The streamers' far ends: point 8 + 3k + 1 of the strip.
std::vector<float> streamerReach(float windMag) {
  const std::vector<Float3> strip = windArrowStrip(windMag);
  std::vector<float> z;
  for (int k = 0; k < 6; ++k) z.push_back(strip[static_cast<size_t>(9 + 3 * k)][2]);
  return z;
}

TEST(WindArrow, ArrowAndStreamersForTheWindsStrength) {
  const std::vector<Float3> strip = windArrowStrip(30.0f);
  ASSERT_EQ(strip.size(), 26u);
  const Float3 arrow[8] = {{0, 0, -3}, {0, 0, 3}, {0, 1, 2}, {0, -1, 2}, {0, 0, 3}, {0, 0, -1}, {2, 0, -1}, {-2, 0, -1}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(strip[static_cast<size_t>(i)], arrow[i]) << i;
  const float xs[6] = {-1.5f, -1.0f, -0.5f, 0.5f, 1.0f, 1.5f};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(strip[static_cast<size_t>(8 + 3 * k)], (Float3{xs[k], 0, -1}));
    EXPECT_EQ(strip[static_cast<size_t>(10 + 3 * k)], (Float3{xs[k], 0, -1}));
  }
  struct Case {
    float windMag, a, b;
  };
  // Default 30: m = n = 2, so a = 3 and b = -1 (no length). 0.5: a = 0, b = -1. -5: m = -2,
  // n = -5, so a = -8 and b = 2.
  for (const Case& c : {Case{30, 3, -1}, Case{0.5f, 0, -1}, Case{-5, -8, 2}, Case{2, 3, -1}}) {
    const std::vector<float> z = streamerReach(c.windMag);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(z[static_cast<size_t>(k)], k % 2 == 0 ? c.a : c.b) << c.windMag;
  }
}

}  // namespace
