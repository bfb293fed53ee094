// Bone aim: the aim axis turns onto the target for every aim word, amounts and weights blend,
// aim limits clamp (each by its own switch), degenerate directions leave the bone alone, and the
// request's bookkeeping (entries handled once, leaves aimed, early end).

#include "motion/BoneAim.h"

#include "SkeletonFixtures.h"

#include <maya/MEulerRotation.h>
#include <maya/MQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace throng;
using namespace throng::testing;

constexpr double kDegrees = 57.29577951308232;

struct AimSpec {
  std::string bone;
  MMatrix target;
  float weight = 1.0f;
  float amount = 1.0f;
  int axis = 2;
  int up = 1;
  int horizontal = 0;
};

ChannelData aimRequest(const std::vector<AimSpec>& specs) {
  ChannelData request;
  request.code = 2;
  for (const AimSpec& s : specs) {
    request.nameList.append(s.bone.c_str());
    request.matrixList.append(s.target);
    request.floatListA.append(s.weight);
    request.floatListB.append(s.amount);
    request.intListB.append(s.axis);
    request.intListC.append(s.up);
    request.intListD.append(s.horizontal);
    request.intList.append(0);
  }
  request.intA = static_cast<int32_t>(specs.size());
  return request;
}

class BoneAim : public ::testing::Test {
 protected:
  void SetUp() override {
    skeleton = buildSkeleton({{"root", -1, MVector(0, 0, 0), MVector(0, 0, 0)},
                              {"spine", 0, MVector(0, 1, 0), MVector(10, -5, 0)},
                              {"head", 1, MVector(0, 1.5, 0), MVector(0, 15, 5)},
                              {"tail", 0, MVector(0, -0.5, -0.5), MVector(0, 0, 0)}});
    agent.worldMatrix = rotationY(20) * translation(1, 0, 2);
    agent.agentScale = 1.3f;
  }
  MMatrix world(const char* name) const {
    const BoneNode* b = skeleton.findBone(name);
    MTransformationMatrix out;
    EXPECT_TRUE(boneWorldTransform(skeleton, agent, b != nullptr ? *b : *skeleton.root, &out, false, false));
    return out.asMatrix();
  }
  void aim(const std::vector<AimSpec>& specs) {
    request = aimRequest(specs);
    applyAimRequest(&skeleton, agent, &request);
  }
  MVector additiveRotation(const char* name) const {
    const BoneNode* b = skeleton.findBone(name);
    return MVector(b->additive[3], b->additive[4], b->additive[5]);
  }

  AgentSkeleton skeleton;
  AgentMotionContext agent;
  ChannelData request;
};

struct AimWordCase {
  const char* word;
  int axis;
  int up;
  int upAxis;  // the row that must point up
};

class AimWords : public BoneAim, public ::testing::WithParamInterface<std::tuple<AimWordCase, bool>> {};

TEST_P(AimWords, TurnTheAimAxisOntoTheTargetWithTheUpAxisUpright) {
  const auto& [word, horizontal] = GetParam();
  const MVector target(4, 6, -3);
  aim({{"head", translation(target.x, target.y, target.z), 1.0f, 1.0f, word.axis, word.up,
        horizontal ? 1 : 0}});
  EXPECT_EQ(request.intB, 1u);
  const MMatrix head = world("head");
  MVector wanted = target - rowOf(head, 3);
  if (horizontal) wanted.y = 0;
  const MVector aimRow = rowOf(head, static_cast<unsigned>(word.axis));
  EXPECT_LT(aimRow.angle(wanted) * kDegrees, 0.1);
  const MVector upRow = rowOf(head, static_cast<unsigned>(word.upAxis)).normal();
  EXPECT_GE(upRow.y, 0.0);
  EXPECT_NEAR(upRow * (wanted.normal() ^ MVector(0, 1, 0)).normal(), 0.0, 2e-3)
      << "up row in the vertical plane";
}

INSTANTIATE_TEST_SUITE_P(
    Words, AimWords,
    ::testing::Combine(::testing::Values(AimWordCase{"aimX", 0, 1, 1}, AimWordCase{"aimXZ", 0, 2, 2},
                                         AimWordCase{"aimZ", 2, 1, 1}, AimWordCase{"aimZX", 2, 0, 0},
                                         AimWordCase{"aimYX", 1, 0, 0}, AimWordCase{"aimY", 1, 2, 2}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).word) + (std::get<1>(info.param) ? "_horizontal" : "_3d");
    });

double turnAngleDegrees(const MVector& additiveDegrees, MVector* axis) {
  const double k = 0.01745;
  const MQuaternion q =
      MEulerRotation(additiveDegrees.x * k, additiveDegrees.y * k, additiveDegrees.z * k).asQuaternion();
  double angle = 0.0;
  q.getAxisAngle(*axis, angle);
  if (angle > M_PI) {  // the same turn the short way round
    angle = 2 * M_PI - angle;
    *axis = -*axis;
  }
  return angle * kDegrees;
}

TEST_F(BoneAim, ANegativeAmountTakesThatShareOfTheAimBack) {
  const MMatrix target = translation(4, 6, -3);
  aim({{"head", target}});
  MVector fullAxis, halfAxis;
  const double full = turnAngleDegrees(additiveRotation("head"), &fullAxis);
  ASSERT_GT(full, 20.0);
  aim({{"head", target, 1.0f, -0.5f}});
  const double half = turnAngleDegrees(additiveRotation("head"), &halfAxis);
  EXPECT_NEAR(half, full * 0.5, 0.1);
  EXPECT_LT(halfAxis.angle(fullAxis) * kDegrees, 0.1);
  aim({{"head", target, 1.0f, -1.0f}});
  EXPECT_LT(turnAngleDegrees(additiveRotation("head"), &halfAxis), 0.01) << "-1 removes it";
}

TEST_F(BoneAim, AWeightStopsPartWayTowardsTheAim) {
  const MMatrix target = translation(4, 6, -3);
  aim({{"head", target}});
  MVector axis;
  const double full = turnAngleDegrees(additiveRotation("head"), &axis);
  for (float& channel : skeleton.findBone("head")->additive) channel = 0.0f;
  aim({{"head", target, 0.25f, 1.0f}});
  EXPECT_NEAR(turnAngleDegrees(additiveRotation("head"), &axis), full * 0.25, 0.1);
}

TEST_F(BoneAim, ChildrenAimAgainstTheirParentsPoseFromBeforeTheRequest) {
  const MVector target(-5, 2, 6);
  const MMatrix at = translation(target.x, target.y, target.z);
  aim({{"spine", at}, {"head", at}});
  EXPECT_EQ(request.intB, 2u);
  // The head aimed against the spine as it was; the spine has turned since.
  MMatrix head = world("head");
  EXPECT_GT(rowOf(head, 2).angle(target - rowOf(head, 3)) * kDegrees, 1.0);
  aim({{"head", at}});
  head = world("head");
  EXPECT_LT(rowOf(head, 2).angle(target - rowOf(head, 3)) * kDegrees, 0.1);
}

TEST_F(BoneAim, EntriesAreHandledOnceAndLeavesTakePart) {
  aim({{"tail", translation(3, 0, 0)}, {"tail", translation(-3, 0, 0)}, {"nobody", translation(0, 0, 0)}});
  EXPECT_EQ(request.intB, 1u);
  EXPECT_EQ(request.intList[0], 1);
  EXPECT_EQ(request.intList[1], 0);
  const MMatrix tail = world("tail");
  EXPECT_LT(rowOf(tail, 2).angle(MVector(3, 0, 0) - rowOf(tail, 3)) * kDegrees, 0.1) << "first entry wins";
}

TEST_F(BoneAim, ARequestForTheRootAloneEndsAtTheRoot) {
  aim({{"root", translation(0, 0, 9)}});
  EXPECT_EQ(request.intB, 1u);
  EXPECT_GT(
      MVector(skeleton.root->additive[3], skeleton.root->additive[4], skeleton.root->additive[5]).length(),
      1.0);
}

TEST_F(BoneAim, AnEntryWithShortListsIsNeverHandled) {
  request = aimRequest({{"head", translation(4, 6, -3)}});
  request.intListD.clear();
  applyAimRequest(&skeleton, agent, &request);
  EXPECT_EQ(request.intB, 0u);
  EXPECT_EQ(additiveRotation("head").length(), 0.0);
}

TEST_F(BoneAim, DirectionsWithoutAFrameLeaveTheBoneAlone) {
  const MVector head = rowOf(world("head"), 3);
  const MMatrix above = translation(head.x, head.y + 5, head.z);
  const std::vector<AimSpec> cases = {
      {"head", above, 1.0f, 1.0f, 2, 1, 1},  // horizontal aim straight up: no direction
      {"head", above, 1.0f, 1.0f, 2, 1, 0},  // 3-D aim straight up: no up vector
      {"head", translation(head.x, head.y - 2, head.z), 1.0f, 1.0f, 0, 2, 0},  // straight down
      {"head", translation(head.x, head.y, head.z), 1.0f, 1.0f, 2, 1, 0},      // at the bone
  };
  for (const AimSpec& c : cases) {
    aim({c});
    const MVector r = additiveRotation("head");
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
    EXPECT_EQ(r.length(), 0.0);
  }
}

struct LimitCase {
  const char* label;
  std::vector<float> limits;  // (kind, value) pairs
  double yaw;                 // target direction: degrees towards +x from +z
  double pitch;               // degrees up
  double expectedYaw;
  double expectedPitch;
};

class AimLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AimLimits, ClampTheDirectionInTheBonesSpace) {
  const LimitCase& c = GetParam();
  AgentSkeleton skeleton = buildSkeleton({{"root", -1, MVector(0, 0, 0), MVector(0, 0, 0)},
                                          {"spine", 0, MVector(0, 1, 0), MVector(0, 0, 0)},
                                          {"head", 1, MVector(0, 1.5, 0), MVector(0, 0, 0)}});
  skeleton.findBone("head")->aimLimits = c.limits;
  AgentMotionContext agent;
  const double yaw = c.yaw / kDegrees, pitch = c.pitch / kDegrees;
  const MVector direction(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
  const MVector target = MVector(0, 2.5, 0) + direction * 10;
  ChannelData request = aimRequest({{"head", translation(target.x, target.y, target.z)}});
  applyAimRequest(&skeleton, agent, &request);
  MTransformationMatrix out;
  ASSERT_TRUE(boneWorldTransform(skeleton, agent, *skeleton.findBone("head"), &out, false, false));
  const MVector z = rowOf(out.asMatrix(), 2).normal();
  EXPECT_NEAR(std::atan2(z.x, z.z) * kDegrees, c.expectedYaw, 0.1);
  EXPECT_NEAR(std::asin(z.y) * kDegrees, c.expectedPitch, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AimLimits,
    ::testing::Values(LimitCase{"right_clamps_right", {kAimLimitRight, 30}, 60, 0, 30, 0},
                      LimitCase{"right_alone_leaves_left", {kAimLimitRight, 30}, -60, 0, -60, 0},
                      LimitCase{"left_clamps_left", {kAimLimitLeft, -20}, -60, 0, -20, 0},
                      LimitCase{"left_alone_leaves_right", {kAimLimitLeft, -20}, 60, 0, 60, 0},
                      LimitCase{"inside_both", {kAimLimitLeft, -20, kAimLimitRight, 30}, 10, 0, 10, 0},
                      LimitCase{"down_value_bounds_upward_turns", {kAimLimitDown, 25}, 0, 60, 0, 25},
                      LimitCase{"up_value_bounds_downward_turns", {kAimLimitUp, -15}, 0, -50, 0, -15},
                      LimitCase{"vertical_inside", {kAimLimitUp, -15, kAimLimitDown, 25}, 0, 10, 0, 10}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

}  // namespace
