// Dynamics switching through the agent's messages: the states the ragdoll goes through, the start
// velocity, partial dynamics with and without detaching, the push from a recorded contact, and the
// kinematic drive that keeps bodies on the animation.

#include "physics/AgentDynamics.h"
#include "physics/RigidBodyRegistry.h"
#include "physics/tests/RagdollFixture.h"

#include <PxPhysicsAPI.h>

#include <map>

namespace physicstest {
namespace {

// root - spine - chest - head (leaf), and root - hip - knee - foot (leaf): slots spine 0, chest 1,
// hip 2, knee 3.
std::vector<BoneSpec> bodySpecs() {
  return {{"root", -1, MVector(0, 1, 0), MVector()}, {"spine", 0, MVector(0, 1, 0), MVector()},
          {"chest", 1, MVector(0, 1, 0), MVector()}, {"head", 2, MVector(0, 1, 0), MVector()},
          {"hip", 0, MVector(1, 0, 0), MVector()},   {"knee", 4, MVector(0, -1, 0), MVector()},
          {"foot", 5, MVector(0, -1, 0), MVector()}};
}

class RagdollDynamics : public RagdollScene {
 protected:
  HrdAgent* agent() {
    if (agent_ == nullptr) agent_ = makeAgent("walker", bodySpecs());
    return agent_;
  }
  // The start-frame build: the root's body only (no other bone feels or wears cloth).
  HrdAgent* startedAgent() {
    pull(agent(), "_ResetWithDynMsg");
    return agent_;
  }
  void send(const std::string& message) {
    throng::DynamicsMessage request;
    const size_t colon = message.find(':');
    if (colon == std::string::npos) {
      pull(agent(), message.c_str(), &request);
      return;
    }
    // "_PartialDynOnMsg:spine" or "_PartialDynOnMsg:spine:detach"
    std::string bone = message.substr(colon + 1);
    const size_t second = bone.find(':');
    request.detach = second != std::string::npos ? 1 : 0;
    if (second != std::string::npos) bone = bone.substr(0, second);
    request.dynamicBoneName = bone.c_str();
    pull(agent(), "_PartialDynOnMsg", &request);
  }
  // "K" kinematic, "D" simulated, "-" no body, for the root and the four slots.
  std::string bodyStates() {
    const throng::AgentPhysicsTables& t = agent()->physicsTables();
    const auto state = [](void* body) { return body == nullptr ? '-' : isKinematic(body) ? 'K' : 'D'; };
    std::string states(1, state(t.rootBody));
    for (size_t s = 0; s < 4; ++s) states += state(t.boneBodies[s]);
    return states;
  }
  // "J" where a slot has its joint, "-" where not.
  std::string joints() {
    std::string marks;
    for (size_t s = 0; s < 4; ++s) marks += agent()->physicsTables().boneJoints[s] != nullptr ? 'J' : '-';
    return marks;
  }
  std::string flags() {
    const throng::AgentPhysicsTables& t = agent()->physicsTables();
    return std::to_string(t.wholeBodyDynamic) + std::to_string(t.bodyDynamic) + std::to_string(t.partialDynamic) +
           (flag(agent(), "dynamic") ? "d" : "") + (flag(agent(), "bDynamic") ? "b" : "");
  }

  HrdAgent* agent_ = nullptr;
};

struct SwitchCase {
  const char* name;
  std::vector<std::string> messages;
  const char* bodies;  // root, spine, chest, hip, knee
  const char* joints;  // spine, chest, hip, knee
  const char* flags;   // whole, body, partial, then "d" for `dynamic`, "b" for `bDynamic`
};

class RagdollSwitches : public RagdollDynamics, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RagdollSwitches, FollowTheStateTable) {
  startedAgent();
  EXPECT_EQ(bodyStates(), "K----");
  for (const std::string& message : GetParam().messages) send(message);
  EXPECT_EQ(bodyStates(), GetParam().bodies);
  EXPECT_EQ(joints(), GetParam().joints);
  EXPECT_EQ(flags(), GetParam().flags);
  // Every reset goes back to the start: joints gone, bodies kinematic, flags clear.
  pull(agent(), "_ResetWithDynMsg");
  EXPECT_EQ(bodyStates(), "K----");
  EXPECT_EQ(joints(), "----");
  EXPECT_EQ(flags(), "000");
  EXPECT_EQ(agent()->physicsTables().detachedBones.length(), 0u);
  pull(agent(), "_ResetMsg");
  EXPECT_EQ(bodyStates(), "-----");
}

const SwitchCase kSwitchCases[] = {
    {"Dynamic", {"_DynOnMsg"}, "DDDDD", "JJJJ", "100d"},
    {"DynamicTwice", {"_DynOnMsg", "_DynOnMsg"}, "DDDDD", "JJJJ", "100d"},
    {"BodyDynamic", {"_BodyDynOnMsg"}, "KDDDD", "JJJJ", "010d"},
    {"BodyThenDynamic", {"_BodyDynOnMsg", "_DynOnMsg"}, "DDDDD", "JJJJ", "110d"},
    {"DynamicIgnoresBody", {"_DynOnMsg", "_BodyDynOnMsg"}, "DDDDD", "JJJJ", "100d"},
    {"PartialSpine", {"_PartialDynOnMsg:spine"}, "KDDKK", "JJ--", "001"},
    {"PartialThenDynamic", {"_PartialDynOnMsg:hip", "_DynOnMsg"}, "DDDDD", "JJJJ", "101d"},
    {"DetachHip", {"_PartialDynOnMsg:hip:detach"}, "KKKDD", "---J", "001b"},
    {"DetachHipTwice", {"_PartialDynOnMsg:hip:detach", "_PartialDynOnMsg:hip:detach"}, "KKKDD", "---J", "001b"},
    {"DetachThenDynamic", {"_PartialDynOnMsg:hip:detach", "_DynOnMsg"}, "DDDDD", "JJ-J", "101db"},
    {"DetachOnADynamicAgent", {"_DynOnMsg", "_PartialDynOnMsg:spine:detach"}, "DDDDD", "-JJJ", "101db"},
    {"PartialOnABodyDynamicAgent", {"_BodyDynOnMsg", "_PartialDynOnMsg:spine"}, "KDDDD", "JJJJ", "011d"},
};
INSTANTIATE_TEST_SUITE_P(Messages, RagdollSwitches, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

TEST_F(RagdollDynamics, TheStartVelocityIsTheLastMotionTimesTenTimesTheInertiaFactor) {
  struct Case {
    float inertia;
    bool measured;
    physx::PxVec3 expected;
  };
  const Case cases[] = {{0.2f, true, physx::PxVec3(2, 0, 1)},
                        {0.05f, true, physx::PxVec3(0)},
                        {0.2f, false, physx::PxVec3(0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inertia) + (c.measured ? " measured" : " before two samples"));
    startedAgent();
    throng::ragdollMaterial.inertiaF = c.inertia;
    throng::AgentMotionTrack& motion = agent()->motionTrack();
    motion.motionChange[0] = 1.0f;
    motion.motionChange[2] = 0.5f;
    motion.measured = c.measured;
    send("_DynOnMsg");
    const throng::AgentPhysicsTables& t = agent()->physicsTables();
    for (void* body : {t.rootBody, t.boneBodies[0], t.boneBodies[3]}) {
      const physx::PxVec3 v = asBody(body)->getLinearVelocity();
      EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
      EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
      EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    }
  }
}

TEST_F(RagdollDynamics, ForceFromARecordedContactPushesTheTouchingBody) {
  startedAgent();
  throng::ragdollMaterial.inertiaF = 0.0f;
  throng::AgentPhysicsTables& t = agent()->physicsTables();
  t.contactRecorded = 1;
  t.contactBody = t.rootBody;
  t.contactDirection[1] = 3.0f;
  t.contactDirection[2] = 4.0f;
  t.contactSpeed = 5.0f;
  throng::DynamicsMessage request;
  request.useForce = 1;
  request.force = 2.0f;
  pull(agent(), "_DynOnMsg", &request);
  EXPECT_NEAR(t.contactDirection[0], 0.0f, 1e-5f);
  EXPECT_NEAR(t.contactDirection[1], 6.0f, 1e-5f);
  EXPECT_NEAR(t.contactDirection[2], 8.0f, 1e-5f);
  // An impulse of (0, 6, 8) on the root body (mass 1: a unit box of density 1).
  const physx::PxVec3 v = asBody(t.rootBody)->getLinearVelocity();
  EXPECT_NEAR(v.y, 6.0f, 1e-4f);
  EXPECT_NEAR(v.z, 8.0f, 1e-4f);
  // "dynamics.active" carries no force: nothing pushes.
  startedAgent();
  t.contactRecorded = 1;
  t.contactBody = t.rootBody;
  t.contactDirection[1] = 3.0f;
  t.contactSpeed = 5.0f;
  send("_DynOnMsg");
  EXPECT_NEAR(asBody(t.rootBody)->getLinearVelocity().magnitude(), 0.0f, 1e-6f);
}

TEST_F(RagdollDynamics, KinematicBodiesAreRegisteredToFollowTheAnimation) {
  startedAgent();
  send("_PartialDynOnMsg:hip");
  throng::rigidBodyRegistry().clear();
  bone(agent(), "spine")->rotate[0] = 90.0f;
  pull(agent(), "_KinematicDynMsg");
  // Root, spine and chest follow; hip and knee are simulated.
  std::map<void*, physx::PxVec3> targets;
  for (const auto& entry : throng::rigidBodyRegistry().entries())
    targets[entry.actor] = physx::PxVec3(static_cast<float>(entry.endPosition.x),
                                         static_cast<float>(entry.endPosition.y),
                                         static_cast<float>(entry.endPosition.z));
  throng::rigidBodyRegistry().clear();
  const throng::AgentPhysicsTables& t = agent()->physicsTables();
  ASSERT_EQ(targets.size(), 3u);
  // The chest, one unit above the spine, turned forward by the spine's quarter turn about x.
  const physx::PxVec3 chest = targets[t.boneBodies[1]];
  EXPECT_NEAR(chest.y, 2.0f, 1e-3f);
  EXPECT_NEAR(chest.z, 1.0f, 1e-3f);
  EXPECT_EQ(targets.count(t.boneBodies[2]), 0u);
}

TEST_F(RagdollDynamics, WithScaledCachesABoneThatDoublesGetsABoxTwiceAsLarge) {
  startedAgent();
  send("_BodyDynOnMsg");
  send("_PartialDynOnMsg:hip");
  throng::rigidBodyRegistry().clear();
  throng::cacheScaleFlag = 1;
  agent()->skeleton().root->scale[0] = agent()->skeleton().root->scale[1] = agent()->skeleton().root->scale[2] = 2.0f;
  pull(agent(), "_KinematicDynMsg");
  const std::vector<throng::RigidBodyRegistry::Entry> entries = throng::rigidBodyRegistry().entries();
  throng::rigidBodyRegistry().clear();
  throng::cacheScaleFlag = 0;
  // A body-dynamic agent drives its root only.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].resize);
  EXPECT_NEAR(entries[0].boxSize.x, 2.0f, 1e-5f);
  EXPECT_NEAR(entries[0].boxSize.z, 2.0f, 1e-5f);
}

TEST_F(RagdollDynamics, TheResetPosesEveryBodyWhereItsBoneIsNow) {
  startedAgent();
  send("_DynOnMsg");
  mel("setAttr walker.translateX 4;");
  throng::resetRagdollPoses(*agent());
  const throng::AgentPhysicsTables& t = agent()->physicsTables();
  for (void* body : {t.rootBody, t.boneBodies[1]}) {
    EXPECT_TRUE(isKinematic(body));
    EXPECT_NEAR(asBody(body)->getGlobalPose().p.x, 4.0f, 1e-5f);
    const throng::ActorTag* tag = throng::firstShapeTag(asBody(body));
    EXPECT_NEAR(tag->holdOffset[4], 4.0f, 1e-5f);
  }
}

TEST_F(RagdollDynamics, BoneWorldMatricesComeInPreOrderWithLeaves) {
  startedAgent();
  MMatrixArray matrices;
  throng::collectBoneWorldMatrices(*agent(), &matrices);
  ASSERT_EQ(matrices.length(), 7u);
  // root, spine, chest, head, hip, knee, foot
  const double heights[7] = {1, 2, 3, 4, 1, 0, -1};
  for (unsigned i = 0; i < 7; ++i) EXPECT_NEAR(matrices[i](3, 1), heights[i], 1e-9) << i;
}

}  // namespace
}  // namespace physicstest
