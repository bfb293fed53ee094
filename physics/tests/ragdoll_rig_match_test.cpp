// The pose of an agent in dynamics read back from its bodies: the original rig posed or fetched
// from the ragdoll (joint form), the matrix form and the fetch with its tail taken from the bones
// after they took the ragdoll's pose, the bones' own pose and the whole ragdoll's transform, and
// the tail request that never outlives its pull.

#include "agent/AgentServices.h"
#include "core/NodeMatrices.h"
#include "physics/AgentDynamics.h"
#include "physics/RagdollRigMatch.h"
#include "physics/RigidBodyRegistry.h"
#include "physics/tests/RagdollFixture.h"

#include <PxPhysicsAPI.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MMatrixArray.h>
#include <maya/MObjectArray.h>

#include <cmath>
#include <string>
#include <vector>

namespace physicstest {
namespace {

using RigValues = std::vector<double>;

// root - spine - chest - head (leaf), and root - hip - knee - foot (leaf): slots spine 0, chest 1,
// hip 2, knee 3. Bent at every bone, with the spine's box off its bone.
std::vector<BoneSpec> rigMatchSpecs() {
  return {{"root", -1, MVector(0, 1, 0), MVector(0, 20, 0)}, {"spine", 0, MVector(0, 1, 0), MVector(15, 0, 5)},
          {"chest", 1, MVector(0, 1, 0), MVector(0, 0, -10)}, {"head", 2, MVector(0, 1, 0), MVector(5, 5, 5)},
          {"hip", 0, MVector(1, 0, 0), MVector(0, 0, 30)},    {"knee", 4, MVector(0, -1, 0), MVector(-40, 0, 0)},
          {"foot", 5, MVector(0, -1, 0), MVector(0, 0, 0)}};
}

// Each joint's block of the joint form: translate, rotate, scale and a custom count of 0.
constexpr size_t kRigMatchBlock = 10;

void expectRigValuesNear(const RigValues& actual, const RigValues& expected, double tolerance, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

// Bones keep degrees, read in at 0.01745 a degree and written at 57.2958 a radian: a pose that
// passes through them once turns by up to 0.02 % of its angles.
constexpr double kRigThroughDegrees = 5e-4;

void expectRigFramesNear(const MMatrix& actual, const MMatrix& expected, const std::string& what,
                      double tolerance = 1e-5) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c)
      EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << what << " (" << r << ", " << c << ")";
  }
}

class RagdollRigMatch : public RagdollScene {
 protected:
  void SetUp() override {
    RagdollScene::SetUp();
    throng::fetchModeFlag = 0;
    throng::fetchNoHeaderFlag = 0;
    throng::fetchAltFormatFlag = 0;
    // The agent stands turned and away from the rig, whose spine joint has an orient.
    agent_ = makeAgent("walker", rigMatchSpecs(), MVector(2, 0, 3));
    mel("setAttr walker.rotateY 30;");
    throng::BoneNode* spine = bone(agent_, "spine");
    spine->shapeTranslate[1] = 0.5f;
    spine->shapeRotate[2] = 10.0f;
    spine->shapeScale[0] = 0.3f;
    mel("createNode HrdAgentGroup -n Agent_walker; setAttr Agent_walker.tid 0;"
        "createNode transform -n OriginalAgent_walker -p Agent_walker; setAttr OriginalAgent_walker.translate 0 0 5;"
        "createNode joint -n root_j -p OriginalAgent_walker; createNode joint -n spine_j -p root_j;"
        "createNode joint -n chest_j -p spine_j; createNode joint -n head_j -p chest_j;"
        "createNode joint -n hip_j -p root_j; createNode joint -n knee_j -p hip_j; createNode joint -n foot_j -p knee_j;"
        "setAttr spine_j.jointOrientZ 0.3;");
    groups_.append(named("Agent_walker"));
  }
  void TearDown() override {
    throng::fetchModeFlag = 0;
    throng::fetchNoHeaderFlag = 0;
    RagdollScene::TearDown();
  }

  // Every bone with a kinematic body where the bone is now.
  void buildBodies() {
    throng::fullRagdollFlag = 1;
    throng::buildRagdoll(*agent_);
    throng::fullRagdollFlag = 0;
    ASSERT_NE(agent_->physicsTables().rootBody, nullptr);
  }

  RigValues fetch(HrdAgent* agent) {
    MDoubleArray shared;
    throng::MailboxScope<MObjectArray> groups(throng::fetchedAgentNodes, &groups_);
    throng::MailboxScope<MDoubleArray> values(throng::sharedDoubleArray, &shared);
    throng::pullPlug(agent->thisMObject(), "_FetchMsg");
    RigValues out(shared.length());
    for (unsigned i = 0; i < shared.length(); ++i) out[i] = shared[i];
    return out;
  }

  std::vector<MMatrix> boneFrames() {
    MMatrixArray frames;
    throng::collectBoneWorldMatrices(*agent_, &frames);
    return std::vector<MMatrix>(&frames[0], &frames[0] + frames.length());
  }

  HrdAgent* agent_ = nullptr;
  MObjectArray groups_;
};

TEST_F(RagdollRigMatch, TheJointFormFromTheBodiesEqualsTheBonesPoseAtEveryJointWithAJointBelow) {
  for (const float agentScale : {1.0f, 1.5f}) {
    SCOPED_TRACE(agentScale);
    agent_->physicsTables().bodyDynamic = 0;
    throng::releaseRagdoll(*agent_, true, true);
    mel("setAttr walkerShape.agentScale " + std::to_string(agentScale) + ";");
    throng::pullPlug(agent_->thisMObject(), "_PlaceInitMsg");
    ASSERT_FLOAT_EQ(agent_->scale(), agentScale);
    const RigValues fromBones = fetch(agent_);
    ASSERT_EQ(fromBones.size(), 2 + 7 * kRigMatchBlock);
    buildBodies();
    agent_->physicsTables().bodyDynamic = 1;
    // Pairing of the ragdoll: root, spine, chest, hip, knee; the leaves' joints are left out.
    RigValues expected(fromBones.begin(), fromBones.begin() + 2);
    for (const size_t joint : {0, 1, 2, 4, 5}) {
      const auto from = fromBones.begin() + static_cast<std::ptrdiff_t>(2 + joint * kRigMatchBlock);
      expected.insert(expected.end(), from, from + kRigMatchBlock);
    }
    expectRigValuesNear(fetch(agent_), expected, 1e-5, "ragdoll joint form");
  }
}

TEST_F(RagdollRigMatch, AMatchFromTurnedBodiesTurnsTheRigWithThem) {
  buildBodies();
  const std::vector<MMatrix> frames = boneFrames();
  agent_->physicsTables().wholeBodyDynamic = 1;
  // Every body turned a quarter about x around the origin and lifted.
  const physx::PxTransform turn(physx::PxVec3(0, 2, 0), physx::PxQuat(static_cast<float>(M_PI / 2), physx::PxVec3(1, 0, 0)));
  const MMatrix turnMatrix = throng::rigidTransformToMatrix(turn);
  throng::AgentPhysicsTables& tables = agent_->physicsTables();
  std::vector<void*> bodies = tables.boneBodies;
  bodies.push_back(tables.rootBody);
  for (void* body : bodies) {
    if (body != nullptr) asBody(body)->setGlobalPose(turn * asBody(body)->getGlobalPose());
  }
  {
    throng::MailboxScope<MObjectArray> groups(throng::fetchedAgentNodes, &groups_);
    throng::pullPlug(agent_->thisMObject(), "_MatchMsg");
  }
  const char* const joints[] = {"root_j", "spine_j", "chest_j", "hip_j", "knee_j"};
  const size_t boneOfJoint[] = {0, 1, 2, 4, 5};  // collectBoneWorldMatrices is depth first
  for (size_t i = 0; i < 5; ++i) {
    MMatrix world;
    throng::worldMatrixOf(named(joints[i]), &world);
    expectRigFramesNear(world, frames[boneOfJoint[i]] * turnMatrix, joints[i]);
  }
  // A leaf's joint is not posed from the ragdoll.
  EXPECT_EQ(plugOf("head_j", "translateY").asDouble(), 0.0);
}

TEST_F(RagdollRigMatch, TheMatrixFormOfAnAgentInDynamicsGivesTwelveValuesPerBoneFromTheRagdoll) {
  throng::fetchNoHeaderFlag = 1;
  const RigValues fromBones = fetch(agent_);
  ASSERT_EQ(fromBones.size(), 7u * 12u);
  buildBodies();
  agent_->physicsTables().bodyDynamic = 1;
  // The bones are off their bodies; the fetch takes the bodies' pose into them first.
  bone(agent_, "spine")->rotate[0] += 25.0f;
  bone(agent_, "knee")->rotate[2] -= 10.0f;
  expectRigValuesNear(fetch(agent_), fromBones, kRigThroughDegrees, "matrix form");
  throng::fetchModeFlag = 1;
  RigValues withTail = fromBones;
  withTail.push_back(0.0);
  expectRigValuesNear(fetch(agent_), withTail, kRigThroughDegrees, "matrix form with the tail");
  EXPECT_EQ(throng::fetchModeFlag, 0);
}

TEST_F(RagdollRigMatch, TheBonesTakeTheBodiesPoseTheirAdditiveRotationFoldedIn) {
  mel("setAttr walkerShape.agentScale 1.5;");
  throng::pullPlug(agent_->thisMObject(), "_PlaceInitMsg");
  bone(agent_, "chest")->additive[3] = 12.0f;
  bone(agent_, "root")->additive[1] = 0.25f;  // an additive lift is kept and not counted twice
  buildBodies();
  const std::vector<MMatrix> frames = boneFrames();
  agent_->physicsTables().bodyDynamic = 1;
  for (const char* name : {"root", "spine", "hip", "knee"}) {
    bone(agent_, name)->rotate[1] += 33.0f;
    bone(agent_, name)->translate[0] += 0.5f;
  }
  throng::agentCacheServices().matchOriginalAgentDynamic(*agent_);
  const std::vector<MMatrix> after = boneFrames();
  ASSERT_EQ(after.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i)
    expectRigFramesNear(after[i], frames[i], "bone " + std::to_string(i), kRigThroughDegrees);
  EXPECT_EQ(bone(agent_, "chest")->additive[3], 0.0f);
  EXPECT_EQ(bone(agent_, "root")->additive[1], 0.25f);
  // Not in dynamics: nothing changes.
  agent_->physicsTables().bodyDynamic = 0;
  bone(agent_, "spine")->rotate[0] = 70.0f;
  throng::matchOriginalAgentDynamic(*agent_);
  EXPECT_EQ(bone(agent_, "spine")->rotate[0], 70.0f);
}

TEST_F(RagdollRigMatch, AWholeRagdollsTransformMovesOntoTheRootBodyTurnedAboutYOnly) {
  buildBodies();
  throng::AgentPhysicsTables& tables = agent_->physicsTables();
  tables.wholeBodyDynamic = 1;
  // The root body lies on its side: its y axis, turned a quarter about z, points along -x.
  const physx::PxTransform lying(physx::PxVec3(4, 0.5f, -1), physx::PxQuat(static_cast<float>(M_PI / 2), physx::PxVec3(0, 0, 1)));
  asBody(tables.rootBody)->setGlobalPose(lying);
  throng::matchOriginalAgentDynamic(*agent_);
  EXPECT_FLOAT_EQ(plugOf("walker", "translateX").asFloat(), 4.0f);
  EXPECT_FLOAT_EQ(plugOf("walker", "translateY").asFloat(), 0.5f);
  EXPECT_FLOAT_EQ(plugOf("walker", "translateZ").asFloat(), -1.0f);
  EXPECT_NEAR(plugOf("walker", "rotateX").asDouble(), 0.0, 1e-6);
  EXPECT_NEAR(plugOf("walker", "rotateY").asDouble(), -M_PI / 2, 1e-6);
  EXPECT_NEAR(plugOf("walker", "rotateZ").asDouble(), 0.0, 1e-6);
  // The root bone is where its body is, in the transform's new space.
  expectRigFramesNear(boneFrames()[0], throng::rigidTransformToMatrix(lying), "root", kRigThroughDegrees);
}

TEST_F(RagdollRigMatch, TheTailRequestEndsWithItsPullWhenTheAgentHasNoRigOrNoGroup) {
  HrdAgent* other = makeAgent("runner", rigMatchSpecs(), MVector(), 1);
  mel("createNode HrdAgentGroup -n Agent_runner; setAttr Agent_runner.tid 1;");
  for (const bool withGroup : {false, true}) {
    SCOPED_TRACE(withGroup);
    groups_.clear();
    groups_.append(named("Agent_walker"));
    if (withGroup) groups_.append(named("Agent_runner"));  // a group without an original agent
    throng::fetchModeFlag = 1;
    expectRigValuesNear(fetch(other), {0, 1}, 0.0, "id and type only");
    EXPECT_EQ(throng::fetchModeFlag, 0);
    // The next agent's fetch has no tail.
    EXPECT_EQ(fetch(agent_).size(), 2 + 7 * kRigMatchBlock);
  }
  // A match of a hidden agent poses nothing and does not keep the request either.
  mel("setAttr walker.visibility 0;");
  throng::fetchModeFlag = 1;
  {
    throng::MailboxScope<MObjectArray> groups(throng::fetchedAgentNodes, &groups_);
    throng::pullPlug(agent_->thisMObject(), "_MatchMsg");
  }
  EXPECT_EQ(throng::fetchModeFlag, 0);
  EXPECT_EQ(plugOf("root_j", "translateX").asDouble(), 0.0);
}

}  // namespace
}  // namespace physicstest
