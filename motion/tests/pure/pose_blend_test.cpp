// The clip frames a pose samples and the per-bone rules of a pose: set, additive and partial
// modes from one frame or two, name matching, skipped bones, custom values and scales.

#include "motion/PoseBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace throng;

// 0.01745 x 57.2958: what a rotation keeps after a trip through a quaternion.
constexpr double kRoundTrip = 0.01745 * 57.2958;

struct FrameCase {
  float position;
  int frameCount;
  int first, second;
  float fraction;
  bool twoFrames;
};

class FrameChoice : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameChoice, PicksTheFramesAndTheFraction) {
  const FrameCase& c = GetParam();
  const PoseFrameChoice got = choosePoseFrames(c.position, c.frameCount);
  EXPECT_EQ(got.first, c.first);
  EXPECT_EQ(got.second, c.second);
  EXPECT_NEAR(got.fraction, c.fraction, 1e-4);
  EXPECT_EQ(got.twoFrames, c.twoFrames);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameChoice,
                         ::testing::Values(
                             // Within the last frame: H wraps to frame 0.
                             FrameCase{29.7f, 30, 29, 0, 0.7f, true},
                             // Past the end: G wraps, H = 31 wraps too, t is taken before.
                             FrameCase{30.2f, 30, 0, 0, 0.2f, true},
                             // t below 0.005: one frame.
                             FrameCase{12.003f, 30, 12, 13, 0.003f, false},
                             FrameCase{12.0f, 30, 12, 13, 0.0f, false},
                             FrameCase{12.5f, 30, 12, 13, 0.5f, true},
                             // A negative position (negative rate) is carried into the clip.
                             FrameCase{-0.5f, 30, 29, 0, 0.5f, true},
                             FrameCase{-30.0f, 30, 0, 1, 0.0f, false},
                             // A one-frame clip samples frame 0 however it is asked.
                             FrameCase{0.5f, 1, 0, 0, 0.5f, true}));

TEST(PoseRotation, QuaternionTripsScaleAnglesByTheDegreeFactors) {
  const float degrees[3] = {30.0f, -45.0f, 60.0f};
  float back[3];
  degreesFromQuaternion(quaternionFromDegrees(degrees), back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], degrees[i] * kRoundTrip, 2e-4) << i;
}

TEST(PoseRotation, SlerpMovesAlongTheShorterArc) {
  const float from[3] = {0.0f, 0.0f, 0.0f};
  const float to[3] = {90.0f, 0.0f, 0.0f};
  float half[3];
  slerpDegrees(from, to, 0.5f, half);
  EXPECT_NEAR(half[0], 45.0 * kRoundTrip, 1e-4);
  EXPECT_NEAR(half[1], 0.0, 1e-5);
  EXPECT_NEAR(half[2], 0.0, 1e-5);
  // 170 to -170 about z is 20 degrees apart the short way, through a half turn (pi radians).
  const float a[3] = {0.0f, 0.0f, 170.0f};
  const float b[3] = {0.0f, 0.0f, -170.0f};
  float mid[3];
  slerpDegrees(a, b, 0.5f, mid);
  EXPECT_NEAR(std::fabs(mid[2]), 3.14159265 * 57.2958, 1e-3);
  // Equal rotations stay (up to the degree factors).
  slerpDegrees(to, to, 0.3f, mid);
  EXPECT_NEAR(mid[0], 90.0 * kRoundTrip, 1e-4);
}

// Bones with their own storage, and the clip frames to pose them from.
struct Bone {
  std::string name;
  float t[3] = {0, 0, 0};
  float r[3] = {0, 0, 0};
  float s[3] = {1, 1, 1};
  std::vector<float> custom;
  unsigned char skip = 0;
};

class BonePose : public ::testing::Test {
 protected:
  // Root "hips", then "spine", "chest", "head" in pre-order.
  void SetUp() override {
    for (const char* name : {"hips", "spine", "chest", "head"}) {
      Bone b;
      b.name = name;
      bones.push_back(b);
    }
    slotNames = {"hips", "spine", "chest", "head"};
    counts = {0, 0, 0, 0};
    frameA = frameValues(1.0f);
    frameB = frameValues(3.0f);
    scalesA.assign(12, 2.0f);
    scalesB.assign(12, 4.0f);
  }

  // Slot k: translate (k + base, 0, 0), rotate (10 x base, 0, 0).
  static std::vector<float> frameValues(float base) {
    std::vector<float> v;
    for (int k = 0; k < 4; ++k) {
      const float values[6] = {k + base, 0.0f, 0.0f, 10.0f * base, 0.0f, 0.0f};
      v.insert(v.end(), values, values + 6);
    }
    return v;
  }

  std::vector<PoseBone> views() {
    std::vector<PoseBone> out;
    for (Bone& b : bones) {
      PoseBone v;
      v.translate = b.t;
      v.rotate = b.r;
      v.scale = b.s;
      v.custom = &b.custom;
      v.name = &b.name;
      v.skip = &b.skip;
      out.push_back(v);
    }
    return out;
  }

  void pose(const PoseMode& mode, bool twoFrames = false, float t = 0.0f) {
    PoseClipSlots slots;
    slots.slotCount = static_cast<int>(slotNames.size());
    slots.customCounts = counts.data();
    slots.slotNames = slotNames.data();
    slots.matchName = matchName;
    PoseClipFrame a{frameA.data(), mode.withScale ? scalesA.data() : nullptr, customA.data(), customA.size()};
    PoseClipFrame b{frameB.data(), mode.withScale ? scalesB.data() : nullptr, customB.data(), customB.size()};
    std::vector<PoseBone> v = views();
    poseBones(v.data(), v.size(), slots, a, twoFrames ? &b : nullptr, t, mode);
  }

  std::vector<Bone> bones;
  std::vector<std::string> slotNames;
  std::vector<short> counts;
  bool matchName = false;
  std::vector<float> frameA, frameB, scalesA, scalesB, customA, customB;
};

TEST_F(BonePose, SetModeTakesTheFrameTimesTheWeightAndTheRotationAsItIs) {
  PoseMode mode;
  mode.weight = 0.5f;
  pose(mode);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(bones[k].t[0], 0.5f * (k + 1.0f)) << k;
    EXPECT_FLOAT_EQ(bones[k].r[0], 10.0f) << "rotation unweighted, no round trip, " << k;
    EXPECT_FLOAT_EQ(bones[k].s[0], 1.0f) << "scale channels off: scales untouched, " << k;
  }
}

TEST_F(BonePose, AnAdditivePoseOfAQuarterMovesAQuarterOfTheWay) {
  for (Bone& b : bones) b.t[0] = 10.0f;
  PoseMode mode;
  mode.weight = 0.25f;
  mode.additive = true;
  pose(mode);
  EXPECT_FLOAT_EQ(bones[2].t[0], 10.0f + 0.25f * 3.0f);
  EXPECT_NEAR(bones[2].r[0], 2.5 * kRoundTrip, 1e-4) << "a quarter of the slerp from 0 to 10 degrees";
  // With the blend-factor switch the factor turns the rotation, the weight still scales the rest.
  mode.useFactor = true;
  mode.factor = 1.0f;
  pose(mode);
  EXPECT_FLOAT_EQ(bones[2].t[0], 10.0f + 0.5f * 3.0f);
  EXPECT_NEAR(bones[2].r[0], 10.0 * kRoundTrip, 1e-3);
}

TEST_F(BonePose, TwoFramesBlendTranslationsScalesAndRotations) {
  PoseMode mode;
  mode.withScale = true;
  pose(mode, true, 0.25f);
  // Slot 1: translate 2 and 4, scales 2 and 4, rotations 10 and 30 degrees.
  EXPECT_FLOAT_EQ(bones[1].t[0], 0.75f * 2.0f + 0.25f * 4.0f);
  EXPECT_FLOAT_EQ(bones[1].s[1], 0.75f * 2.0f + 0.25f * 4.0f);
  EXPECT_NEAR(bones[1].r[0], 15.0 * kRoundTrip, 1e-3);
}

TEST_F(BonePose, PartialModeTurnsOnlyTheSelectedBones) {
  for (Bone& b : bones) b.t[0] = 7.0f;
  const std::vector<unsigned char> list = {0, 1, 0, 1};
  PoseMode mode;
  mode.weight = 0.0f;
  mode.additive = true;
  mode.partial = true;
  mode.partialFactor = 1.0f;
  mode.blendList = &list;
  pose(mode);
  EXPECT_FLOAT_EQ(bones[0].r[0], 0.0f);
  EXPECT_NEAR(bones[1].r[0], 10.0 * kRoundTrip, 1e-3);
  EXPECT_FLOAT_EQ(bones[2].r[0], 0.0f);
  EXPECT_NEAR(bones[3].r[0], 10.0 * kRoundTrip, 1e-3);
  for (const Bone& b : bones) EXPECT_FLOAT_EQ(b.t[0], 7.0f) << b.name;
}

TEST_F(BonePose, MatchedNamesLeaveAMissingBoneAndShiftTheRestBack) {
  // The clip lacks "spine": its slot 1 is "chest".
  slotNames = {"hips", "chest", "head", "tail"};
  counts = {0, 2, 1, 0};
  customA = {5.0f, 6.0f, 7.0f};
  bones[1].t[0] = 99.0f;
  bones[2].custom = {0.0f, 0.0f};
  bones[3].custom = {0.0f};
  matchName = true;
  pose(PoseMode());
  EXPECT_FLOAT_EQ(bones[1].t[0], 99.0f) << "spine keeps its values";
  EXPECT_FLOAT_EQ(bones[2].t[0], 2.0f) << "chest takes slot 1";
  EXPECT_EQ(bones[2].custom, (std::vector<float>{5.0f, 6.0f}));
  EXPECT_FLOAT_EQ(bones[3].t[0], 3.0f) << "head takes slot 2";
  EXPECT_EQ(bones[3].custom, (std::vector<float>{7.0f}));
  // The root takes slot 0 whatever its name.
  bones[0].name = "pelvis";
  bones[0].t[0] = 0.0f;
  pose(PoseMode());
  EXPECT_FLOAT_EQ(bones[0].t[0], 1.0f);
}

TEST_F(BonePose, ASkippedBoneKeepsItsPoseAndUsesUpItsSlot) {
  bones[1].skip = 1;
  bones[1].t[0] = 99.0f;
  bones[1].custom = {8.0f};
  counts = {0, 1, 1, 0};
  customA = {5.0f, 6.0f};
  bones[2].custom = {0.0f};
  pose(PoseMode());
  EXPECT_FLOAT_EQ(bones[1].t[0], 99.0f);
  EXPECT_EQ(bones[1].custom, std::vector<float>{8.0f});
  EXPECT_FLOAT_EQ(bones[2].t[0], 3.0f) << "chest keeps slot 2";
  EXPECT_EQ(bones[2].custom, std::vector<float>{6.0f}) << "and the custom values behind slot 1's";
}

TEST_F(BonePose, CustomValuesFollowTheSlotCountsAndPadWithZeros) {
  // Counts (2, 0, 3): a frame of four values padded to five; the root has three custom values.
  counts = {2, 0, 3, 0};
  customA = {1.0f, 2.0f, 3.0f, 4.0f, 0.0f};
  customB = {3.0f, 4.0f, 5.0f, 6.0f, 0.0f};
  bones[0].custom = {9.0f, 9.0f, 9.0f};
  bones[2].custom = {9.0f, 9.0f, 9.0f, 9.0f};
  PoseMode mode;
  mode.weight = 0.5f;
  pose(mode);
  EXPECT_EQ(bones[0].custom, (std::vector<float>{0.5f, 1.0f, 0.0f}));
  EXPECT_EQ(bones[2].custom, (std::vector<float>{1.5f, 2.0f, 0.0f, 0.0f}));
  // Added, between two frames.
  mode.additive = true;
  mode.weight = 1.0f;
  pose(mode, true, 0.5f);
  EXPECT_EQ(bones[0].custom, (std::vector<float>{2.5f, 4.0f, 0.0f}));
}

TEST_F(BonePose, BonesPastTheClipsSlotsKeepTheirValues) {
  bones[3].t[0] = 42.0f;
  PoseClipSlots slots;
  slots.slotCount = 3;
  slots.customCounts = counts.data();
  std::vector<PoseBone> v = views();
  poseBones(v.data(), v.size(), slots, PoseClipFrame{frameA.data(), nullptr, nullptr, 0}, nullptr, 0.0f,
            PoseMode());
  EXPECT_FLOAT_EQ(bones[2].t[0], 3.0f);
  EXPECT_FLOAT_EQ(bones[3].t[0], 42.0f);
}

}  // namespace
