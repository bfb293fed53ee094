// Ragdolls in the world: the contact questions agents ask of their bone boxes, and a whole ragdoll
// falling onto the ground plane and coming to rest within its joints' limits.

#include "physics/AgentContacts.h"
#include "physics/tests/RagdollFixture.h"

#include <PxPhysicsAPI.h>

#include <algorithm>
#include <cmath>

namespace physicstest {
namespace {

// root (box from 0.5 to 1.5 above the agent) - spine (1.5 to 2.5) - head (leaf).
std::vector<BoneSpec> standingSpecs() {
  return {{"root", -1, MVector(0, 1, 0), MVector()},
          {"spine", 0, MVector(0, 1, 0), MVector()},
          {"head", 1, MVector(0, 1, 0), MVector()}};
}

class RagdollContacts : public RagdollScene {
 protected:
  // Two agents side by side, their root boxes overlapping by half a unit.
  void placePair(int otherType) {
    asker_ = makeAgent("asker", standingSpecs());
    other_ = makeAgent("other", standingSpecs(), MVector(0.5, 0, 0), otherType);
    pull(asker_, "_ResetWithDynMsg");
    pull(other_, "_ResetWithDynMsg");
  }
  bool ask(int mode, const char* name = "", bool byName = false, bool record = false) {
    throng::DynamicsMessage request;
    request.contactMode = static_cast<int16_t>(mode);
    request.targetName = name;
    request.contactFlagB = byName ? 1 : 0;
    request.contactFlagA = record ? 1 : 0;
    pull(asker_, "_CheckCollideMsg", &request);
    return request.contactFound != 0;
  }
  HrdAgent* asker_ = nullptr;
  HrdAgent* other_ = nullptr;
};

TEST_F(RagdollContacts, AgentsOfOneTypeTouchUnlessTheSettingKeepsThemApart) {
  struct Case {
    unsigned char sameKindOff;
    int otherType;
    bool touch;
  };
  const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, true}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sameKindOff) + " type " + std::to_string(c.otherType));
    mhost::Scene::current().newScene();
    throng::ragdollMaterial.bkColSKind = c.sameKindOff;
    placePair(c.otherType);
    EXPECT_EQ(ask(1), c.touch);
  }
}

TEST_F(RagdollContacts, NamesFilterWhatIsTouchedAndWhichBoxAsks) {
  placePair(1);
  // "collideBy:": the touched box's bone name.
  EXPECT_TRUE(ask(1, "root", true));
  EXPECT_FALSE(ask(1, "spine", true));
  // "collideAt:": the asking bone; the spine has no body before a dynamics switch.
  EXPECT_TRUE(ask(3, "root"));
  EXPECT_FALSE(ask(3, "spine"));
  EXPECT_FALSE(ask(7));
  // A wholly dynamic agent asks nothing.
  pull(asker_, "_DynOnMsg");
  EXPECT_FALSE(ask(2));
}

TEST_F(RagdollContacts, ACompoundBoxIsQueriedWithItsOwnerAndFoundByItsOwnName) {
  // The asker's b1 is a box of the root's body, one unit above the root's own box; the other
  // agent's root box overlaps b1's box only.
  asker_ = makeAgent("asker", chainSpecs(3));
  bone(asker_, "b1")->compoundRigidBody = 1;
  throng::compoundBodySwitch = 1;
  other_ = makeAgent("other", standingSpecs(), MVector(0.9, 1.2, 0), 1);
  pull(asker_, "_ResetWithDynMsg");
  pull(other_, "_ResetWithDynMsg");
  ASSERT_EQ(asker_->physicsTables().boneBodies[0], asker_->physicsTables().rootBody);
  EXPECT_TRUE(ask(3, "b1"));
  EXPECT_FALSE(ask(3, "root"));
  EXPECT_TRUE(ask(1));  // b1 feels as its parent, the root, does
}

TEST_F(RagdollContacts, GroundAndOwnBoxesNeverCount) {
  buildWorld();
  startFrame();
  // The root box rests on the plane; after a build of every bone the spine's box touches it.
  asker_ = makeAgent("asker", {{"root", -1, MVector(0, 0.5, 0), MVector()},
                               {"spine", 0, MVector(0, 1, 0), MVector()},
                               {"head", 1, MVector(0, 1, 0), MVector()}});
  bone(asker_, "spine")->collideFeel = 1;
  throng::fullRagdollFlag = 1;
  throng::buildRagdoll(*asker_);
  EXPECT_FALSE(ask(1));
  EXPECT_FALSE(ask(2));
  EXPECT_FALSE(ask(3, "root"));
  EXPECT_FALSE(ask(3, "spine"));
}

TEST_F(RagdollContacts, ARecordingQueryKeepsTheContactForTheNextSwitch) {
  asker_ = makeAgent("asker", standingSpecs());
  pull(asker_, "_ResetWithDynMsg");
  // A thrown box, moving down at 5, overlapping the root box from above and aside.
  physx::PxRigidDynamic* thrown = dropBox(physx::PxVec3(0.5f, 1.5f, 0.0f), physx::PxVec3(0.25f));
  shapesOf(*thrown)[0]->setQueryFilterData(physx::PxFilterData(1, 0, 0, 0));
  thrown->setLinearVelocity(physx::PxVec3(0.0f, -5.0f, 0.0f));
  EXPECT_TRUE(ask(1, "", false, true));
  const throng::AgentPhysicsTables& t = asker_->physicsTables();
  EXPECT_EQ(t.contactRecorded, 1);
  EXPECT_EQ(t.contactBody, t.rootBody);
  EXPECT_NEAR(t.contactDirection[0], -0.5f, 1e-5f);
  EXPECT_NEAR(t.contactDirection[1], -0.5f, 1e-5f);
  EXPECT_NEAR(t.contactSpeed, 5.0f, 1e-5f);
  // An untagged body has no name: a name filter never matches it.
  EXPECT_FALSE(ask(1, "root", true));
  thrown->release();
}

// ---- falling and resting ----

// The turn of the child's joint frame relative to the parent's: twist about x, then the swing.
struct JointTurn {
  double twist = 0.0, swingY = 0.0, swingZ = 0.0;
};

JointTurn jointTurn(const physx::PxJoint& joint) {
  physx::PxRigidActor* parent = nullptr;
  physx::PxRigidActor* child = nullptr;
  joint.getActors(parent, child);
  const physx::PxTransform a = parent->getGlobalPose() * joint.getLocalPose(physx::PxJointActorIndex::eACTOR0);
  const physx::PxTransform b = child->getGlobalPose() * joint.getLocalPose(physx::PxJointActorIndex::eACTOR1);
  physx::PxQuat q = a.q.getConjugate() * b.q;
  if (q.w < 0.0f) q = physx::PxQuat(-q.x, -q.y, -q.z, -q.w);
  // q = swing x twist, the twist about x.
  const double twistLength = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.w) * q.w);
  const physx::PxQuat twist(static_cast<float>(q.x / twistLength), 0.0f, 0.0f, static_cast<float>(q.w / twistLength));
  const physx::PxQuat swing = q * twist.getConjugate();
  JointTurn turn;
  turn.twist = 2.0 * std::atan2(twist.x, twist.w);
  turn.swingY = 4.0 * std::atan2(swing.y, 1.0 + swing.w);
  turn.swingZ = 4.0 * std::atan2(swing.z, 1.0 + swing.w);
  return turn;
}

TEST_F(RagdollContacts, ASwitchedOnAgentFallsAndRestsOnThePlaneWithinItsLimits) {
  buildWorld();
  startFrame();
  asker_ = makeAgent("faller", {{"pelvis", -1, MVector(0, 1.0, 0), MVector()},
                                {"spine", 0, MVector(0, 0.15, 0), MVector()},
                                {"chest", 1, MVector(0, 0.3, 0), MVector()},
                                {"head", 2, MVector(0, 0.3, 0), MVector()},
                                {"hip", 0, MVector(0.12, -0.05, 0), MVector()},
                                {"knee", 4, MVector(0, -0.42, 0), MVector()},
                                {"foot", 5, MVector(0, -0.42, 0), MVector()}},
                     MVector(2, 0, 3));
  const auto box = [&](const char* name, float sx, float sy, float sz, float centre) {
    BoneNode* b = bone(asker_, name);
    b->shapeScale[0] = sx;
    b->shapeScale[1] = sy;
    b->shapeScale[2] = sz;
    b->shapeTranslate[1] = centre;
  };
  box("pelvis", 0.3f, 0.2f, 0.2f, 0.0f);
  box("spine", 0.25f, 0.3f, 0.15f, 0.15f);
  box("chest", 0.3f, 0.3f, 0.2f, 0.15f);
  box("hip", 0.12f, 0.42f, 0.12f, -0.21f);
  box("knee", 0.1f, 0.42f, 0.1f, -0.21f);
  for (const char* name : {"spine", "chest", "hip"}) {
    BoneNode* b = bone(asker_, name);
    b->physicsJointType = 0;
    b->swingUp = b->swingDown = 20.0f;
    b->twistUp = 15.0f;
    b->twistDown = -15.0f;
  }
  BoneNode* knee = bone(asker_, "knee");
  knee->physicsJointType = 2;
  knee->swingUp = 60.0f;
  knee->swingDown = 0.0f;
  // Leaning forward, so that it topples.
  asker_->skeleton().root->rotate[0] = asker_->skeleton().root->restRotate[0] = 20.0f;
  pull(asker_, "_ResetWithDynMsg");
  pull(asker_, "_DynOnMsg");
  frames(2, 120);

  const throng::AgentPhysicsTables& t = asker_->physicsTables();
  std::vector<void*> bodies{t.rootBody};
  for (size_t s = 0; s < 4; ++s) bodies.push_back(t.boneBodies[s]);
  for (void* body : bodies) {
    ASSERT_NE(body, nullptr);
    physx::PxRigidDynamic* dynamic = asBody(body);
    EXPECT_LT(dynamic->getLinearVelocity().magnitude(), 0.05f) << tagName(body);
    for (physx::PxShape* shape : shapesOf(*dynamic)) {
      physx::PxBoxGeometry geometry;
      ASSERT_TRUE(shape->getBoxGeometry(geometry));
      const physx::PxTransform pose = dynamic->getGlobalPose() * shape->getLocalPose();
      for (int corner = 0; corner < 8; ++corner) {
        const physx::PxVec3 h = geometry.halfExtents;
        const physx::PxVec3 local((corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y, (corner & 4) ? h.z : -h.z);
        EXPECT_GE(pose.transform(local).y, -0.02f) << tagName(body) << " corner " << corner;
      }
    }
  }
  // Every joint within its limits, give or take a degree.
  const double degree = 0.01745;
  for (size_t s = 0; s < 4; ++s) {
    auto* joint = static_cast<physx::PxJoint*>(t.boneJoints[s]);
    ASSERT_NE(joint, nullptr) << s;
    const JointTurn turn = jointTurn(*joint);
    SCOPED_TRACE(tagName(t.boneBodies[s]));
    if (auto* hinge = dynamic_cast<physx::PxRevoluteJoint*>(joint)) {
      EXPECT_GE(turn.twist, hinge->getLimit().lower - degree);
      EXPECT_LE(turn.twist, hinge->getLimit().upper + degree);
      EXPECT_NEAR(turn.swingY, 0.0, degree);
      EXPECT_NEAR(turn.swingZ, 0.0, degree);
    } else if (auto* ball = dynamic_cast<physx::PxD6Joint*>(joint)) {
      EXPECT_GE(turn.twist, ball->getTwistLimit().lower - degree);
      EXPECT_LE(turn.twist, ball->getTwistLimit().upper + degree);
      const double y = std::fabs(turn.swingY) / (ball->getSwingLimit().yAngle + degree);
      const double z = std::fabs(turn.swingZ) / (ball->getSwingLimit().zAngle + degree);
      EXPECT_LE(y * y + z * z, 1.0);
    }
  }
  // It fell: the pelvis, a metre up at the start, lies low.
  const physx::PxTransform root = asBody(t.rootBody)->getGlobalPose();
  EXPECT_LT(root.p.y, 0.4f);
  // The agent's transform stands on the root body, less the root's height.
  const physx::PxVec3 expected = root.p - root.q.rotate(physx::PxVec3(0.0f, 1.0f, 0.0f));
  const double translate[3] = {plugOf("faller", "translateX").asDouble(), plugOf("faller", "translateY").asDouble(),
                               plugOf("faller", "translateZ").asDouble()};
  EXPECT_NEAR(translate[0], expected.x, 1e-4);
  EXPECT_NEAR(translate[1], expected.y, 1e-4);
  EXPECT_NEAR(translate[2], expected.z, 1e-4);
  EXPECT_TRUE(flag(asker_, "dynamic"));
}

}  // namespace
}  // namespace physicstest
