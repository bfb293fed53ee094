// Joints hold their limits: a D6 ball's swing cone and twist pair, a locked twist, a revolute
// joint's pair; all measured from the actors' poses, as actor 1's joint frame turns relative to
// actor 0's (twist about x, swings about y and z).

#include "SdkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace physx;
using physxtest::BodyScene;

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// The joint's turn split as the SDK splits it: turn = swing x twist, twist about x.
struct JointAngles {
  float twist;   // radians
  float swingY;  // the swing's part about y, radians
  float swingZ;
};

JointAngles anglesOf(const PxQuat& parentFrame, const PxQuat& childFrame) {
  PxQuat turn = parentFrame.getConjugate() * childFrame;
  if (turn.w < 0.0f) turn = -turn;
  const float twist = 2.0f * std::atan2(turn.x, turn.w);
  const PxQuat twistTurn(twist, PxVec3(1.0f, 0.0f, 0.0f));
  PxQuat swing = turn * twistTurn.getConjugate();
  if (swing.w < 0.0f) swing = -swing;
  const float swingAngle = 2.0f * std::acos(std::min(1.0f, swing.w));
  const float s = std::sqrt(swing.y * swing.y + swing.z * swing.z);
  const float y = s > 1e-9f ? swingAngle * swing.y / s : 0.0f;
  const float z = s > 1e-9f ? swingAngle * swing.z / s : 0.0f;
  return {twist, y, z};
}

// A static anchor at the origin and a rod hanging from it; the joint frame's x axis points down
// the rod, so the rod hangs along the twist axis.
class HangingRod : public BodyScene {
 protected:
  void SetUp() override {
    BodyScene::SetUp();
    if (HasFatalFailure()) return;
    anchor_ = physics_->createRigidStatic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f)));
    anchor_->createShape(PxBoxGeometry(0.2f, 0.2f, 0.2f), *material_);
    scene_->addActor(*anchor_);
    rod_ = addBox(PxTransform(PxVec3(0.0f, -1.2f, 0.0f)), PxVec3(0.1f, 0.9f, 0.1f));
  }
  // x down the rod.
  static PxQuat xDown() { return PxQuat(-3.14159265f / 2.0f, PxVec3(0.0f, 0.0f, 1.0f)); }
  PxTransform anchorFrame() const { return PxTransform(PxVec3(0.0f), xDown()); }
  PxTransform rodFrame() const { return PxTransform(PxVec3(0.0f, 1.2f, 0.0f), xDown()); }

  JointAngles angles() const {
    return anglesOf(anchor_->getGlobalPose().q * anchorFrame().q, rod_->getGlobalPose().q * rodFrame().q);
  }
  // Steps while `drive` pushes the rod each step; `check` sees the angles after every step.
  void drive(int steps, const std::function<void()>& push,
             const std::function<void(const JointAngles&)>& check) {
    for (int i = 0; i < steps; ++i) {
      push();
      ASSERT_TRUE(step(*scene_, 1.0f / 60.0f));
      check(angles());
    }
  }
  // Spins the rod about the joint's x axis (world -y; `across` adds a turn about other axes) one
  // way and then the other, two seconds each: the twist stays within [lower, upper] (give or take a
  // degree) and ends against the side it is spun to. `check` sees every step's angles too.
  void holdsBothSides(float lower, float upper, const PxVec3& across,
                      const std::function<void(const JointAngles&)>& check) {
    struct Side {
      float spin;
      float limit;
    };
    for (const Side& side : {Side{3.0f, upper}, Side{-3.0f, lower}}) {
      float last = 0.0f;
      drive(
          120, [&] { rod_->setAngularVelocity(across + PxVec3(0.0f, -side.spin, 0.0f)); },
          [&](const JointAngles& a) {
            EXPECT_GE(a.twist, lower - kDegree);
            EXPECT_LE(a.twist, upper + kDegree);
            check(a);
            last = a.twist;
          });
      EXPECT_NEAR(last, side.limit, kDegree) << "pushed against the limit, it holds there";
    }
  }
  // The rod's ends stay together with the anchor's frame: the joint's linear motions are locked.
  float gap() const {
    return (rod_->getGlobalPose().transform(rodFrame().p) -
            anchor_->getGlobalPose().transform(anchorFrame().p))
        .magnitude();
  }

  PxRigidStatic* anchor_ = nullptr;
  PxRigidDynamic* rod_ = nullptr;
};

TEST_F(HangingRod, ABallJointKeepsItsSwingConeAndTwistPairOverFiveHundredSteps) {
  PxD6Joint* joint = PxD6JointCreate(*physics_, anchor_, anchorFrame(), rod_, rodFrame());
  ASSERT_NE(joint, nullptr);
  joint->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
  joint->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
  joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
  joint->setSwingLimit(PxJointLimitCone(15 * kDegree, 15 * kDegree, 0.01f));
  joint->setTwistLimit(PxJointLimitPair(-15 * kDegree, 15 * kDegree, 0.01f));
  EXPECT_EQ(joint->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLIMITED);
  EXPECT_EQ(joint->getMotion(PxD6Axis::eX), PxD6Motion::eLOCKED);
  EXPECT_FLOAT_EQ(joint->getSwingLimit().yAngle, 15 * kDegree);

  // A hard sideways shove and a spin, then free swinging.
  rod_->setLinearVelocity(PxVec3(6.0f, 0.0f, 4.0f));
  rod_->setAngularVelocity(PxVec3(0.0f, 8.0f, 0.0f));
  float widest = 0.0f, mostTwist = 0.0f, widestGap = 0.0f;
  drive(
      500, [] {},
      [&](const JointAngles& a) {
        const float swing = std::sqrt(a.swingY * a.swingY + a.swingZ * a.swingZ);
        widest = std::max(widest, swing);
        mostTwist = std::max(mostTwist, std::fabs(a.twist));
        widestGap = std::max(widestGap, gap());
      });
  EXPECT_LE(widest, 16 * kDegree);
  EXPECT_LE(mostTwist, 16 * kDegree);
  EXPECT_GE(widest, 13 * kDegree) << "the shove reached the cone";
  EXPECT_GE(mostTwist, 13 * kDegree) << "the spin reached the twist limit";
  EXPECT_LT(widestGap, 0.05f);
}

TEST_F(HangingRod, AnEllipticalConeHoldsEachSwingToItsOwnAngle) {
  PxD6Joint* joint = PxD6JointCreate(*physics_, anchor_, anchorFrame(), rod_, rodFrame());
  joint->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
  joint->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
  joint->setSwingLimit(PxJointLimitCone(10 * kDegree, 30 * kDegree));
  struct Push {
    PxVec3 velocity;
    bool aboutY;
  };
  // In world space the joint's y axis is world x turned... the joint frame maps x to -y, y to x, z to z:
  // a push along world z swings about the joint's y, a push along world x about its z.
  for (const Push& push : {Push{PxVec3(0.0f, 0.0f, 3.0f), true}, Push{PxVec3(3.0f, 0.0f, 0.0f), false}}) {
    rod_->setGlobalPose(PxTransform(PxVec3(0.0f, -1.2f, 0.0f)));
    rod_->setAngularVelocity(PxVec3(0.0f));
    float most = 0.0f;
    drive(
        60, [&] { rod_->setLinearVelocity(push.velocity); },
        [&](const JointAngles& a) {
          most = std::max(most, std::fabs(push.aboutY ? a.swingY : a.swingZ));
          EXPECT_NEAR(push.aboutY ? a.swingZ : a.swingY, 0.0f, 1 * kDegree);
        });
    const float limit = push.aboutY ? 10 * kDegree : 30 * kDegree;
    EXPECT_NEAR(most, limit, 1 * kDegree) << (push.aboutY ? "about y" : "about z");
  }
}

TEST_F(HangingRod, AnAsymmetricTwistHoldsOnEachSideAndALockedTwistStaysAtZero) {
  PxD6Joint* joint = PxD6JointCreate(*physics_, anchor_, anchorFrame(), rod_, rodFrame());
  joint->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
  joint->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
  joint->setSwingLimit(PxJointLimitCone(15 * kDegree, 15 * kDegree));
  joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
  joint->setTwistLimit(PxJointLimitPair(-5 * kDegree, 30 * kDegree));
  // The joint's x axis is world -y: spinning the rod about world -y twists positively.
  holdsBothSides(-5 * kDegree, 30 * kDegree, PxVec3(0.0f), [](const JointAngles&) {});

  joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
  rod_->setGlobalPose(PxTransform(PxVec3(0.0f, -1.2f, 0.0f)));
  for (float spin : {3.0f, -3.0f}) {
    drive(
        120, [&] { rod_->setAngularVelocity(PxVec3(0.0f, -spin, 0.0f)); },
        [&](const JointAngles& a) { EXPECT_NEAR(a.twist, 0.0f, 1 * kDegree); });
  }
}

TEST_F(HangingRod, ARevoluteJointTurnsAboutXWithinItsLimitPair) {
  PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics_, anchor_, anchorFrame(), rod_, rodFrame());
  ASSERT_NE(hinge, nullptr);
  hinge->setLimit(PxJointLimitPair(-10 * kDegree, 30 * kDegree, 0.1f));
  hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
  EXPECT_TRUE(hinge->getRevoluteJointFlags().isSet(PxRevoluteJointFlag::eLIMIT_ENABLED));
  EXPECT_FLOAT_EQ(hinge->getLimit().upper, 30 * kDegree);
  EXPECT_FLOAT_EQ(hinge->getLimit().contactDistance, 0.1f);
  holdsBothSides(-10 * kDegree, 30 * kDegree, PxVec3(1.0f, 0.0f, 2.0f), [](const JointAngles& a) {
    EXPECT_NEAR(a.swingY, 0.0f, kDegree) << "it turns about x only";
    EXPECT_NEAR(a.swingZ, 0.0f, kDegree);
  });
  // Without its limit it turns on past it.
  hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, false);
  float last = 0.0f;
  drive(
      30, [&] { rod_->setAngularVelocity(PxVec3(0.0f, -3.0f, 0.0f)); },
      [&](const JointAngles& a) { last = a.twist; });
  EXPECT_GT(last, 60 * kDegree);
}

TEST_F(HangingRod, JointsKeepTheirFramesAndBreakWhenAnActorGoes) {
  PxD6Joint* joint = PxD6JointCreate(*physics_, anchor_, anchorFrame(), rod_, rodFrame());
  ASSERT_NE(joint, nullptr);
  PxRigidActor* first = nullptr;
  PxRigidActor* second = nullptr;
  joint->getActors(first, second);
  EXPECT_EQ(first, anchor_);
  EXPECT_EQ(second, rod_);
  EXPECT_EQ(joint->getLocalPose(PxJointActorIndex::eACTOR1), rodFrame());
  run(60, 1.0f / 60.0f);
  EXPECT_LT(gap(), 0.02f) << "a locked D6 holds the rod in place";
  EXPECT_NEAR(rod_->getGlobalPose().p.y, -1.2f, 0.02f);

  // Refusals: the same actor twice, no dynamic actor, a bad frame.
  errors_.codes.clear();
  EXPECT_EQ(PxD6JointCreate(*physics_, rod_, PxTransform(), rod_, PxTransform()), nullptr);
  EXPECT_EQ(PxRevoluteJointCreate(*physics_, anchor_, PxTransform(), nullptr, PxTransform()), nullptr);
  EXPECT_EQ(PxD6JointCreate(*physics_, nullptr, PxTransform(PxVec3(NAN, 0, 0)), rod_, PxTransform()),
            nullptr);
  joint->setTwistLimit(PxJointLimitPair(1.0f, -1.0f));
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(4, PxErrorCode::eINVALID_PARAMETER));

  anchor_->release();
  joint->getActors(first, second);
  EXPECT_EQ(first, nullptr) << "broken";
  EXPECT_EQ(second, rod_);
  run(30, 1.0f / 60.0f);
  EXPECT_LT(rod_->getGlobalPose().p.y, -2.0f) << "nothing holds the rod now";
  joint->release();
}

TEST_F(HangingRod, AJointToTheWorldHoldsItsFrameInWorldSpace) {
  anchor_->release();
  PxD6Joint* joint =
      PxD6JointCreate(*physics_, nullptr, PxTransform(PxVec3(0.0f, 0.0f, 0.0f), xDown()), rod_, rodFrame());
  ASSERT_NE(joint, nullptr);
  joint->setMotion(PxD6Axis::eSWING1, PxD6Motion::eFREE);
  joint->setMotion(PxD6Axis::eSWING2, PxD6Motion::eFREE);
  joint->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
  rod_->setLinearVelocity(PxVec3(3.0f, 0.0f, 0.0f));
  run(120, 1.0f / 60.0f);
  const PxVec3 top = rod_->getGlobalPose().transform(rodFrame().p);
  EXPECT_LT(top.magnitude(), 0.02f) << "a ball joint: the rod swings about the world point";
  EXPECT_GT(std::fabs(rod_->getGlobalPose().p.x), 0.1f) << "and it swings";
}

}  // namespace
