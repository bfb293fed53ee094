// Ragdoll construction: which bones get bodies and in which slots, the boxes' sizes, poses and
// masses, the aggregate, the joints' kinds and limits, and the release of everything built.

#include "core/GlDraw.h"
#include "physics/tests/RagdollFixture.h"

#include <PxPhysicsAPI.h>

namespace physicstest {
namespace {

constexpr float kRagdollTolerance = 1e-5f;

// The root with two branches listed so that bone indexes and slots differ: e (with the leaf f)
// and a, whose children are the leaf b and c (with the leaf d).
std::vector<BoneSpec> branchSpecs() {
  return {{"root", -1, MVector(0, 1, 0), MVector()}, {"e", 0, MVector(1, 0, 0), MVector()},
          {"f", 1, MVector(1, 0, 0), MVector()},     {"a", 0, MVector(0, 1, 0), MVector()},
          {"b", 3, MVector(0, 1, 0), MVector()},     {"c", 3, MVector(0, 0, 1), MVector()},
          {"d", 5, MVector(0, 0, 1), MVector()}};
}

class RagdollBuild : public RagdollScene {};

TEST_F(RagdollBuild, SlotsFollowTheBonesWithChildrenDepthFirst) {
  HrdAgent* agent = makeAgent("walker", branchSpecs(), MVector(5, 0, 0));
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  ASSERT_NE(t.rootBody, nullptr);
  EXPECT_EQ(tagName(t.rootBody), "root");
  ASSERT_EQ(t.boneBodies.size(), 6u);
  const std::vector<std::string> slots{"e", "a", "c", "", "", ""};
  for (size_t s = 0; s < slots.size(); ++s) {
    EXPECT_EQ(t.boneBodies[s] != nullptr ? tagName(t.boneBodies[s]) : "", slots[s]) << s;
    if (t.boneBodies[s] != nullptr) EXPECT_TRUE(isKinematic(t.boneBodies[s]));
  }
  // Each box stands on its bone: c at the agent's place + (0, 2, 1).
  const physx::PxVec3 c = asBody(t.boneBodies[2])->getGlobalPose().p;
  EXPECT_NEAR(c.x, 5.0f, kRagdollTolerance);
  EXPECT_NEAR(c.y, 2.0f, kRagdollTolerance);
  EXPECT_NEAR(c.z, 1.0f, kRagdollTolerance);
  EXPECT_EQ(bone(agent, "c")->physicsPosed, 1);
  EXPECT_EQ(bone(agent, "f")->physicsPosed, 0);
  // The tags say whose bodies they are.
  const throng::ActorTag* tag = throng::firstShapeTag(asBody(t.boneBodies[1]));
  EXPECT_TRUE(tag->node == agent->thisMObject());
  EXPECT_EQ(asBody(t.boneBodies[1])->getAggregate(), asBody(t.rootBody)->getAggregate());
}

TEST_F(RagdollBuild, AChainOfRootSpineAndHeadHasTwoBodies) {
  HrdAgent* agent = makeAgent("walker", {{"root", -1, MVector(0, 1, 0), MVector()},
                                         {"spine", 0, MVector(0, 1, 0), MVector()},
                                         {"head", 1, MVector(0, 1, 0), MVector()}});
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  EXPECT_NE(t.rootBody, nullptr);
  EXPECT_EQ(tagName(t.boneBodies[0]), "spine");
  EXPECT_EQ(t.boneBodies[1], nullptr);
  EXPECT_EQ(physicstest::scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 2u);
}

TEST_F(RagdollBuild, ADisabledSubtreeGetsNoBodyAndTheStartBuildOnlyFeelAndClothBones) {
  HrdAgent* agent = makeAgent("walker", branchSpecs());
  bone(agent, "a")->noDynamicSubtree = 1;
  bone(agent, "root")->noDynamicSubtree = 1;  // the root always gets its body
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  EXPECT_NE(t.rootBody, nullptr);
  EXPECT_NE(t.boneBodies[0], nullptr);  // e
  EXPECT_EQ(t.boneBodies[1], nullptr);  // a
  EXPECT_EQ(t.boneBodies[2], nullptr);  // c, below a

  HrdAgent* other = makeAgent("runner", branchSpecs());
  bone(other, "c")->collideCloth = 1;
  throng::fullRagdollFlag = 0;
  throng::buildRagdoll(*other);
  const throng::AgentPhysicsTables& o = other->physicsTables();
  EXPECT_NE(o.rootBody, nullptr);
  EXPECT_EQ(o.boneBodies[0], nullptr);
  EXPECT_EQ(o.boneBodies[1], nullptr);
  EXPECT_NE(o.boneBodies[2], nullptr);
  // A later build with every bone adds the missing bodies to the same aggregate and re-poses the
  // existing ones where the agent now stands.
  void* c = o.boneBodies[2];
  auto* aggregate = static_cast<physx::PxAggregate*>(o.ragdollAggregate);
  mel("setAttr runner.translateX 3;");
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*other);
  EXPECT_EQ(o.boneBodies[2], c);
  EXPECT_EQ(o.ragdollAggregate, aggregate);
  EXPECT_NE(o.boneBodies[0], nullptr);
  EXPECT_EQ(aggregate->getNbActors(), 4u);
  EXPECT_NEAR(asBody(c)->getGlobalPose().p.x, 3.0f, kRagdollTolerance);
}

TEST_F(RagdollBuild, UpTo110SlotsShareOneAggregateOf10More) {
  struct Case {
    int slots;
    bool aggregate;
  };
  for (const Case& c : {Case{110, true}, Case{111, false}}) {
    SCOPED_TRACE(c.slots);
    HrdAgent* agent = makeAgent("chain" + std::to_string(c.slots), chainSpecs(c.slots));
    throng::fullRagdollFlag = 1;
    throng::buildRagdoll(*agent);
    throng::buildRagdoll(*agent);
    const throng::AgentPhysicsTables& t = agent->physicsTables();
    auto* aggregate = static_cast<physx::PxAggregate*>(t.ragdollAggregate);
    // The last bone of the chain is a leaf: one body fewer than slots, and the root's.
    if (c.aggregate) {
      ASSERT_NE(aggregate, nullptr);
      EXPECT_EQ(aggregate->getMaxNbActors(), 120u);
      EXPECT_EQ(aggregate->getNbActors(), static_cast<unsigned>(c.slots));
      EXPECT_EQ(aggregate->getScene(), &physicstest::scene());
    } else {
      EXPECT_EQ(aggregate, nullptr);
      EXPECT_EQ(asBody(t.rootBody)->getScene(), &physicstest::scene());
      EXPECT_EQ(asBody(t.boneBodies[109])->getAggregate(), nullptr);
      EXPECT_EQ(asBody(t.boneBodies[109])->getScene(), &physicstest::scene());
    }
    throng::releaseRagdoll(*agent, true, true);
  }
  EXPECT_EQ(physicstest::scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

TEST_F(RagdollBuild, BoxesTakeTheirBodyFrameScaleAndMassFromDensity) {
  HrdAgent* agent = makeAgent("walker", chainSpecs(2));
  BoneNode* b1 = bone(agent, "b1");
  b1->shapeScale[0] = 2.0f;
  b1->shapeScaleFactor[1] = 0.5f;
  b1->shapeTranslate[1] = 0.5f;
  mel("setAttr walker.scale 1 2 1;");
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  physx::PxRigidDynamic* body = asBody(agent->physicsTables().boneBodies[0]);
  physx::PxBoxGeometry box;
  ASSERT_TRUE(shapesOf(*body)[0]->getBoxGeometry(box));
  // 2 x (1 x 2 x 0.5) x 1: the agent's scale, the shape's scale and its extra scale.
  EXPECT_NEAR(box.halfExtents.x, 1.0f, kRagdollTolerance);
  EXPECT_NEAR(box.halfExtents.y, 0.5f, kRagdollTolerance);
  EXPECT_NEAR(box.halfExtents.z, 0.5f, kRagdollTolerance);
  EXPECT_NEAR(body->getMass(), 2.0f, 1e-4f);
  EXPECT_EQ(shapesOf(*body)[0]->getQueryFilterData(), physx::PxFilterData(1, 0, 0, 0));
  // b1 at y 2 in the agent, its shape half a unit above, all doubled by the agent's scale.
  EXPECT_NEAR(body->getGlobalPose().p.y, 5.0f, kRagdollTolerance);
  // One material for the build's boxes, held only by them: it goes with the last of them.
  physx::PxMaterial* material = nullptr;
  shapesOf(*body)[0]->getMaterials(&material, 1);
  EXPECT_FLOAT_EQ(material->getStaticFriction(), 0.5f);
  EXPECT_FLOAT_EQ(material->getRestitution(), 0.1f);
  EXPECT_EQ(material->getReferenceCount(), 2u);  // the root's box and b1's
}

TEST_F(RagdollBuild, ABoxTheSdkRefusesLeavesItsSlotEmpty) {
  HrdAgent* agent = makeAgent("walker", chainSpecs(3));
  bone(agent, "b1")->shapeScale[1] = 0.0f;  // a flat box is no geometry
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  throng::createRagdollJoints(*agent);
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  EXPECT_EQ(t.boneBodies[0], nullptr);
  EXPECT_NE(t.boneBodies[1], nullptr);
  EXPECT_EQ(t.boneJoints[0], nullptr);
  EXPECT_EQ(t.boneJoints[1], nullptr);  // its parent has no body
  EXPECT_EQ(physicstest::scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 2u);
}

TEST_F(RagdollBuild, ACompoundBoneAddsABoxToItsOwnersBody) {
  // root - b1 - b2 (compound) - b3: b2's box is shape 1 of b1's body.
  HrdAgent* agent = makeAgent("walker", chainSpecs(3));
  bone(agent, "b1")->collideFeel = 1;
  bone(agent, "b2")->compoundRigidBody = 1;
  throng::compoundBodySwitch = 1;
  throng::buildRagdoll(*agent);
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  ASSERT_NE(t.boneBodies[0], nullptr);
  EXPECT_EQ(t.boneBodies[1], t.boneBodies[0]);
  EXPECT_EQ(t.sharedBodyFlags[1], 1);
  EXPECT_EQ(bone(agent, "b2")->collideFeel, 1);
  const std::vector<physx::PxShape*> shapes = shapesOf(*asBody(t.boneBodies[0]));
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_STREQ(static_cast<throng::ActorTag*>(shapes[1]->userData)->name.asChar(), "b2");
  EXPECT_NEAR(shapes[1]->getLocalPose().p.y, 1.0f, kRagdollTolerance);
  // The view draws both boxes of the body.
  throng::GlActor drawn;
  ASSERT_TRUE(throng::readGlActor(t.boneBodies[0], &drawn));
  ASSERT_EQ(drawn.shapes.size(), 2u);
  EXPECT_NEAR(drawn.shapes[1].localPose.p.y, 1.0f, kRagdollTolerance);
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*agent);
  throng::createRagdollJoints(*agent);
  EXPECT_NE(t.boneJoints[0], nullptr);
  EXPECT_EQ(t.boneJoints[1], nullptr);
}

TEST_F(RagdollBuild, ACompoundBoneWithoutAnOwnerBodyOwnsItsBodyAndIsReleased) {
  HrdAgent* agent = makeAgent("walker", chainSpecs(3));
  bone(agent, "b2")->compoundRigidBody = 1;
  bone(agent, "b2")->collideCloth = 1;
  throng::compoundBodySwitch = 1;
  throng::buildRagdoll(*agent);  // b1 has neither feel nor cloth: no owner body
  const throng::AgentPhysicsTables& t = agent->physicsTables();
  EXPECT_EQ(t.boneBodies[0], nullptr);
  ASSERT_NE(t.boneBodies[1], nullptr);
  EXPECT_EQ(t.sharedBodyFlags[1], 0);
  throng::releaseRagdoll(*agent, true, true);
  EXPECT_EQ(physicstest::scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
  EXPECT_EQ(throng::heldRagdollCount(), 0u);
}

// ---- joints ----

struct JointCase {
  const char* name;
  int16_t type;
  float swingUp, swingDown, twistUp, twistDown;
};

class RagdollJoints : public RagdollScene {
 protected:
  physx::PxJoint* jointFor(const JointCase& c) {
    HrdAgent* agent = makeAgent(std::string("j") + c.name, chainSpecs(2));
    BoneNode* b1 = bone(agent, "b1");
    b1->physicsJointType = c.type;
    b1->swingUp = c.swingUp;
    b1->swingDown = c.swingDown;
    b1->twistUp = c.twistUp;
    b1->twistDown = c.twistDown;
    throng::fullRagdollFlag = 1;
    throng::buildRagdoll(*agent);
    throng::createRagdollJoints(*agent);
    agent_ = agent;
    return static_cast<physx::PxJoint*>(agent->physicsTables().boneJoints[0]);
  }
  HrdAgent* agent_ = nullptr;
};

TEST_F(RagdollJoints, BallAndShoulderLimitsAreTheBonesDegreesTimes001745) {
  auto* ball = dynamic_cast<physx::PxD6Joint*>(jointFor({"ball", 0, 15, 15, 15, -15}));
  ASSERT_NE(ball, nullptr);
  EXPECT_NEAR(ball->getSwingLimit().yAngle, 0.26175f, 1e-6f);
  EXPECT_NEAR(ball->getSwingLimit().zAngle, 0.26175f, 1e-6f);
  EXPECT_NEAR(ball->getSwingLimit().contactDistance, 0.01f, 1e-7f);
  EXPECT_NEAR(ball->getTwistLimit().lower, -0.26175f, 1e-6f);
  EXPECT_NEAR(ball->getTwistLimit().upper, 0.26175f, 1e-6f);
  EXPECT_EQ(ball->getMotion(physx::PxD6Axis::eTWIST), physx::PxD6Motion::eLIMITED);
  EXPECT_EQ(ball->getMotion(physx::PxD6Axis::eSWING1), physx::PxD6Motion::eLIMITED);
  EXPECT_EQ(ball->getMotion(physx::PxD6Axis::eX), physx::PxD6Motion::eLOCKED);
  // Both frames at the joint (b1's frame): one unit above the root body, on the child's origin.
  EXPECT_NEAR(ball->getLocalPose(physx::PxJointActorIndex::eACTOR0).p.y, 1.0f, kRagdollTolerance);
  EXPECT_NEAR(ball->getLocalPose(physx::PxJointActorIndex::eACTOR1).p.y, 0.0f, kRagdollTolerance);

  auto* shoulder = dynamic_cast<physx::PxD6Joint*>(jointFor({"shoulder", 1, 15, 15, 15, -15}));
  ASSERT_NE(shoulder, nullptr);
  EXPECT_NEAR(shoulder->getSwingLimit().yAngle, 0.26175f, 1e-6f);
  EXPECT_EQ(shoulder->getMotion(physx::PxD6Axis::eTWIST), physx::PxD6Motion::eLOCKED);

  auto* raised = dynamic_cast<physx::PxD6Joint*>(jointFor({"raised", 0, 0, 15, 15, -15}));
  ASSERT_NE(raised, nullptr);
  EXPECT_FLOAT_EQ(bone(agent_, "b1")->swingUp, 0.1f);
  EXPECT_NEAR(raised->getSwingLimit().yAngle, 0.001745f, 1e-7f);
}

TEST_F(RagdollJoints, AHingeTakesItsSwingsAsLimitsAndAnUnknownKindGetsNoJoint) {
  auto* hinge = dynamic_cast<physx::PxRevoluteJoint*>(jointFor({"hinge", 2, 30, 10, 0, 0}));
  ASSERT_NE(hinge, nullptr);
  EXPECT_NEAR(hinge->getLimit().lower, -0.1745f, 1e-6f);
  EXPECT_NEAR(hinge->getLimit().upper, 0.5235f, 1e-6f);
  EXPECT_NEAR(hinge->getLimit().contactDistance, 0.1f, 1e-7f);
  EXPECT_TRUE(hinge->getRevoluteJointFlags().isSet(physx::PxRevoluteJointFlag::eLIMIT_ENABLED));
  EXPECT_EQ(jointFor({"none", 3, 30, 10, 0, 0}), nullptr);
}

TEST_F(RagdollJoints, ReleasingBodiesKeepsJointsUntilTheyAreReleased) {
  ASSERT_NE(jointFor({"ball", 0, 15, 15, 15, -15}), nullptr);
  throng::AgentPhysicsTables& t = agent_->physicsTables();
  throng::releaseRagdoll(*agent_, true, false);
  EXPECT_EQ(t.rootBody, nullptr);
  EXPECT_EQ(t.ragdollAggregate, nullptr);
  EXPECT_NE(t.boneJoints[0], nullptr);
  EXPECT_EQ(throng::heldRagdollCount(), 1u);
  throng::releaseRagdoll(*agent_, false, true);
  EXPECT_EQ(t.boneJoints[0], nullptr);
  EXPECT_EQ(throng::heldRagdollCount(), 0u);
}

TEST_F(RagdollJoints, NoRagdollOutlivesItsAgentOrTheWorld) {
  ASSERT_NE(jointFor({"ball", 0, 15, 15, 15, -15}), nullptr);
  mel("delete jball;");
  EXPECT_EQ(physicstest::scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
  EXPECT_EQ(throng::heldRagdollCount(), 0u);
  // An agent still standing when the world goes has its ragdoll released with it; the agent,
  // deleted later, has nothing left to release.
  ASSERT_NE(jointFor({"late", 0, 15, 15, 15, -15}), nullptr);
  throng::getPhysicsManager()->shutDown();
  EXPECT_EQ(agent_->physicsTables().rootBody, nullptr);
  EXPECT_EQ(agent_->physicsTables().boneJoints[0], nullptr);
  mel("delete jlate;");
  ASSERT_TRUE(throng::getPhysicsManager()->initPhysics());
}

}  // namespace
}  // namespace physicstest
