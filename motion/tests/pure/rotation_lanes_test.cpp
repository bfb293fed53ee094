// The rotation arithmetic in lanes against the one-bone functions it stands in for, on random
// rotations and on the cases where the arithmetic changes course (opposite and equal rotations,
// gimbal lock, angles too large for the quarter-turn reduction, the zero quaternion).

#include "motion/RotationLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace throng;

// 37 lanes: not a multiple of the four the vector registers take.
constexpr size_t kLanes = 37;

PoseQuaternion unit(double x, double y, double z, double w) {
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  return PoseQuaternion{x / n, y / n, z / n, w / n};
}

// Run for two, four and eight lanes at a time (as far as the processor allows).
class RotationLanesTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    limitRotationLanes(GetParam());
    degrees.reserveLanes(kLanes);
    from.reserveLanes(kLanes);
    to.reserveLanes(kLanes);
    out.reserveLanes(kLanes);
  }
  void TearDown() override { limitRotationLanes(0); }
  float randomAngle(float range) { return std::uniform_real_distribution<float>(-range, range)(random); }
  PoseQuaternion randomRotation() {
    const float d[3] = {randomAngle(180), randomAngle(180), randomAngle(180)};
    return quaternionFromDegrees(d);
  }

  std::mt19937 random{20240611u};
  DegreeLanes degrees;
  QuaternionLanes from, to, out;
};

TEST_P(RotationLanesTest, QuaternionsFromDegreesMatchTheOneBoneConversion) {
  for (int round = 0; round < 50; ++round) {
    for (size_t i = 0; i < kLanes; ++i) {
      const float d[3] = {randomAngle(720), randomAngle(720), randomAngle(720)};
      degrees.set(i, d);
    }
    // Angles past the quarter-turn reduction, and one that is no number.
    const float huge[3] = {4.0e7f, -1.0e9f, 12.5f};
    degrees.set(3, huge);
    const float notANumber[3] = {NAN, 0.0f, 0.0f};
    degrees.set(5, notANumber);
    quaternionsFromDegrees(degrees, kLanes, &out);
    for (size_t i = 0; i < kLanes; ++i) {
      float d[3];
      degrees.get(i, d);
      const PoseQuaternion want = quaternionFromDegrees(d);
      const PoseQuaternion got = out.at(i);
      if (i == 5) {
        EXPECT_TRUE(std::isnan(got.x) && std::isnan(want.x));
        continue;
      }
      EXPECT_NEAR(got.x, want.x, 2e-15) << i;
      EXPECT_NEAR(got.y, want.y, 2e-15) << i;
      EXPECT_NEAR(got.z, want.z, 2e-15) << i;
      EXPECT_NEAR(got.w, want.w, 2e-15) << i;
    }
  }
}

TEST_P(RotationLanesTest, SlerpMatchesTheOneBoneSlerp) {
  const double fractions[] = {0.0, 0.25, 1.0 / 3.0, 0.7, 1.0, -0.5, 1.5};
  for (double t : fractions) {
    for (int round = 0; round < 10; ++round) {
      for (size_t i = 0; i < kLanes; ++i) {
        from.set(i, randomRotation());
        to.set(i, randomRotation());
      }
      const PoseQuaternion p = unit(0.1, 0.2, 0.3, 0.9);
      from.set(0, p);  // equal: the straight blend
      to.set(0, p);
      from.set(1, p);  // opposite signs of one rotation
      to.set(1, PoseQuaternion{-p.x, -p.y, -p.z, -p.w});
      from.set(2, p);  // a hair apart
      to.set(2, unit(0.1, 0.2, 0.3 + 1e-10, 0.9));
      from.set(3, PoseQuaternion{0, 0, 0, 1});  // half a turn apart: the arc is pi/2
      to.set(3, PoseQuaternion{1, 0, 0, 0});
      slerpQuaternions(from, to, t, kLanes, &out);
      for (size_t i = 0; i < kLanes; ++i) {
        const PoseQuaternion want = slerpQuaternion(from.at(i), to.at(i), t);
        const PoseQuaternion got = out.at(i);
        EXPECT_NEAR(got.x, want.x, 1e-14) << "t " << t << " lane " << i;
        EXPECT_NEAR(got.y, want.y, 1e-14) << "t " << t << " lane " << i;
        EXPECT_NEAR(got.z, want.z, 1e-14) << "t " << t << " lane " << i;
        EXPECT_NEAR(got.w, want.w, 1e-14) << "t " << t << " lane " << i;
      }
    }
  }
}

TEST_P(RotationLanesTest, DegreesMatchTheOneBoneConversionUpToFloatRounding) {
  for (int round = 0; round < 50; ++round) {
    for (size_t i = 0; i < kLanes; ++i) from.set(i, randomRotation());
    // Gimbal lock both ways, a scaled quaternion, the zero quaternion, and an exact axis turn.
    const float up[3] = {10.0f, 90.0f / (0.01745f * 57.2958f), -20.0f};
    from.set(0, quaternionFromDegrees(up));
    from.set(1, unit(0.5, 0.5, -0.5, 0.5));
    from.set(2, PoseQuaternion{0.2, -0.4, 0.6, 1.6});
    from.set(3, PoseQuaternion{0, 0, 0, 0});
    from.set(4, PoseQuaternion{0, 0, 1, 0});
    degreesFromQuaternions(from, kLanes, &degrees);
    for (size_t i = 0; i < kLanes; ++i) {
      float want[3];
      degreesFromQuaternion(from.at(i), want);
      float got[3];
      degrees.get(i, got);
      // Within two float steps of the angle (at least 1e-5 degrees, the step near 180).
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(got[a], want[a], std::max(1e-5, 2.0 * std::fabs(want[a]) * 1.2e-7)) << i << " axis " << a;
    }
  }
}

// The same rotation within float rounding of the angles: as rotations always, and angle by angle
// away from gimbal lock (where the first and last angles are ill-conditioned).
void expectSameRotation(const float got[3], const float want[3], size_t lane) {
  const PoseQuaternion a = quaternionFromDegrees(got);
  const PoseQuaternion b = quaternionFromDegrees(want);
  EXPECT_GT(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0 - 1e-12) << lane;
  if (std::fabs(want[1]) < 89.0f) {
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], want[i], std::max(1e-5, 4.0 * std::fabs(want[i]) * 1.2e-7))
          << lane << " axis " << i;
  }
}

TEST_P(RotationLanesTest, FusedSlerpsAndTurnsMatchTheOneBoneChain) {
  DegreeLanes turned, targets;
  turned.reserveLanes(kLanes);
  targets.reserveLanes(kLanes);
  const double fractions[] = {0.0, 0.2, 0.5, 1.0, 1.25};
  for (double t : fractions) {
    for (int round = 0; round < 10; ++round) {
      for (size_t i = 0; i < kLanes; ++i) {
        from.set(i, randomRotation());
        to.set(i, randomRotation());
        const float d[3] = {randomAngle(180), randomAngle(180), randomAngle(180)};
        turned.set(i, d);
        const float e[3] = {randomAngle(180), randomAngle(180), randomAngle(180)};
        targets.set(i, e);
      }
      to.set(0, from.at(0));                         // equal rotations: the straight blend
      const float same[3] = {10.0f, -20.0f, 30.0f};  // a bone already where it turns to
      turned.set(1, same);
      targets.set(1, same);
      slerpToDegrees(from, to, t, kLanes, &degrees);
      for (size_t i = 0; i < kLanes; ++i) {
        float want[3], got[3];
        degreesFromQuaternion(slerpQuaternion(from.at(i), to.at(i), t), want);
        degrees.get(i, got);
        expectSameRotation(got, want, i);
      }
      DegreeLanes towardsQuaternions = turned;
      turnDegreesTowards(&towardsQuaternions, to, t, kLanes);
      DegreeLanes towardsDegrees = turned;
      turnDegreesTowards(&towardsDegrees, targets, t, kLanes);
      for (size_t i = 0; i < kLanes; ++i) {
        float start[3], target[3], want[3], got[3];
        turned.get(i, start);
        targets.get(i, target);
        degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(start), to.at(i), t), want);
        towardsQuaternions.get(i, got);
        expectSameRotation(got, want, i);
        degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(start), quaternionFromDegrees(target), t),
                              want);
        towardsDegrees.get(i, got);
        expectSameRotation(got, want, i);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, RotationLanesTest, ::testing::Values(2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "UpTo" + std::to_string(info.param);
                         });

}  // namespace
