// The sensors' signed azimuth and elevation are the host's angle between the point's projection and
// the forward axis, to the bit, whatever the point: zeros of either sign, the tiniest and the
// largest single-precision values, infinities and numbers that are not numbers.

#include "perception/SensorGeometry.h"

#include <maya/MFloatVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace throng {
namespace {

// The angles as the host's vectors work them out, signed by the side (straight ahead stays +0).
float hostAzimuth(const MFloatVector& v) {
  const float a = MFloatVector(v.x, 0.0f, v.z).angle(MFloatVector(0.0f, 0.0f, 1.0f));
  return v.x > 0.0f || a == 0.0f ? a : -a;
}

float hostElevation(const MFloatVector& v) {
  const float a = MFloatVector(0.0f, v.y, v.z).angle(MFloatVector(0.0f, 0.0f, 1.0f));
  return v.y > 0.0f || a == 0.0f ? a : -a;
}

bool sameBits(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SensorAngles, AzimuthAndElevationAreTheHostAnglesToTheBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> special = {0.0f,     -0.0f,   1.0f,     -1.0f,
                                      1e-45f,   -1e-45f, 1.2e-38f, 3.4e38f,
                                      -3.4e38f, inf,     -inf,     std::numeric_limits<float>::quiet_NaN(),
                                      0.1f,     -2.5f,   1e20f};
  std::vector<MFloatVector> points;
  for (float a : special) {
    for (float b : special) points.emplace_back(a, a, b);
  }
  std::mt19937 random(5);
  std::uniform_real_distribution<float> near(-20.0f, 20.0f), exponent(-40.0f, 38.0f);
  for (int i = 0; i < 20000; ++i) {
    const float scale = std::pow(10.0f, exponent(random));
    points.emplace_back(near(random) * scale, near(random), near(random) * (i % 2 ? scale : 1.0f));
  }
  int differ = 0;
  for (const MFloatVector& p : points) {
    if (!sameBits(signedAzimuth(p), hostAzimuth(p))) ++differ;
    if (!sameBits(signedElevation(p), hostElevation(p))) ++differ;
  }
  EXPECT_EQ(differ, 0);
  // Straight ahead, abreast and behind, written out.
  EXPECT_EQ(signedAzimuth(MFloatVector(0.0f, 0.0f, 5.0f)), 0.0f);
  EXPECT_FLOAT_EQ(signedAzimuth(MFloatVector(2.0f, 0.0f, 0.0f)), 1.5707964f);
  EXPECT_FLOAT_EQ(signedAzimuth(MFloatVector(-2.0f, 0.0f, -2.0f)), -2.3561945f);
  EXPECT_FLOAT_EQ(signedElevation(MFloatVector(0.0f, -1.0f, 1.0f)), -0.7853982f);
}

}  // namespace
}  // namespace throng
