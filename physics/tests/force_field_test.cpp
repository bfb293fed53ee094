// Force fields: the four kernels with their numbers, the wind's jitter, the gathering of winds,
// spots and bombs from the scene, the forces on bodies and the wind on cloth, and the host's
// fields on an agent's dynamic bodies.

#include "agent/AgentServices.h"
#include "physics/AgentFieldForces.h"
#include "physics/FieldSet.h"
#include "physics/PostStepPhysics.h"
#include "physics/tests/RagdollFixture.h"

#include <PxPhysicsAPI.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>
#include <memory>

namespace physicstest {
namespace {

using throng::FieldSet;

// Maya multiplies row vectors, so the translation sits in row 3 of the matrix.
MMatrix fieldAt(double x, double y, double z) {
  return throng::testing::translation(x, y, z);
}

// The exact comparison with zero is intended: a kernel that does not act must leave the
// accumulator untouched, not merely small.
struct FieldForce {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  bool none() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

// One accumulator, starting at zero, passes through the kernel of each field in the set. A kind
// that is not push, pull or vortex is treated as wind, called with a null jitter list because no
// caller here needs the jitter.
FieldForce forceOf(const FieldSet& set, const float p[3]) {
  float a[3] = {0.0f, 0.0f, 0.0f};
  for (unsigned j = 0; j < set.count; ++j) {
    switch (set.kinds[j]) {
      case throng::kFieldPush: throng::pushForce(j, set, p, a); break;
      case throng::kFieldPull: throng::pullForce(j, set, p, a); break;
      case throng::kFieldVortex: throng::vortexForce(j, set, p, a); break;
      default: throng::windForce(j, set, p, a, nullptr); break;
    }
  }
  return {a[0], a[1], a[2]};
}

// `add` has to come first: it makes the field's entry and returns the index under which the other
// arrays are filled. Height and factor stay 0 for push and pull, which act without them.
FieldSet spotField(int kind, float magnitude, float radius, const MMatrix& at = MMatrix(), float height = 0.0f,
                   float factor = 0.0f) {
  FieldSet set;
  const unsigned j = set.add(kind, at);
  set.magnitudes[j] = magnitude;
  set.radii[j] = radius;
  set.heights[j] = height;
  set.factors[j] = factor;
  return set;
}

// The force does not fall off with distance: magnitude 10 gives 25 at both 3 and 5. The radius is
// inclusive, so 5 still acts and 5.01 does not. At the centre there is no direction to push along,
// and the kernel must answer zero instead of dividing by a zero length.
TEST(FieldKernels, PushAndPullActWithinTheirRadius) {
  struct Case {
    const char* name;
    int kind;
    float distance;
    float expectedX;
  };
  const Case cases[] = {{"push at 3", throng::kFieldPush, 3.0f, 25.0f},
                        {"push at 5", throng::kFieldPush, 5.0f, 25.0f},
                        {"push at 5.01", throng::kFieldPush, 5.01f, 0.0f},
                        {"pull at 3", throng::kFieldPull, 3.0f, -25.0f},
                        {"push at the centre", throng::kFieldPush, 0.0f, 0.0f},
                        {"pull at the centre", throng::kFieldPull, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The field sits at (1, 2, 3): the offset counts from there.
    const FieldSet set = spotField(c.kind, 10.0f, 5.0f, fieldAt(1, 2, 3));
    // Offset along x alone, so the force must be purely along x, and the other two components can
    // be compared exactly.
    const float p[3] = {1.0f + c.distance, 2.0f, 3.0f};
    const FieldForce f = forceOf(set, p);
    EXPECT_NEAR(f.x, c.expectedX, 1e-4f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
  }
}

// With height 2, a point 1.5 above the field is already outside, which fits a cylinder centred on
// the field that reaches 1 either way. On the axis there is no outward direction, so neither the
// draw nor the swirl can be formed and the force is zero.
TEST(FieldKernels, AVortexSwirlsAndDrawsInWithinItsCylinder) {
  struct Case {
    const char* name;
    float local[3];
    bool pushes;
  };
  const Case cases[] = {{"at (2, 0, 0)", {2, 0, 0}, true},
                        {"above the cylinder", {2, 1.5f, 0}, false},
                        {"outside the radius", {4.1f, 0, 0}, false},
                        {"on the axis", {0, 0.5f, 0}, false},
                        {"at the centre", {0, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldSet set = spotField(throng::kFieldVortex, 1.0f, 4.0f, fieldAt(10, 0, -5), 2.0f, 5.0f);
    const float p[3] = {10.0f + c.local[0], c.local[1], -5.0f + c.local[2]};
    const FieldForce f = forceOf(set, p);
    // Checked on its own so that a division by a zero radius, as at the centre, shows up as NaN
    // and not just as a force that differs from zero.
    EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.z));
    if (!c.pushes) {
      EXPECT_TRUE(f.none()) << f.x << " " << f.y << " " << f.z;
      continue;
    }
    // At local +x the negative x part draws the point towards the axis and the positive z part
    // carries it around, both of size 22.
    EXPECT_NEAR(f.x, -22.0f, 1e-4f);
    EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    EXPECT_NEAR(f.z, 22.0f, 1e-4f);
  }
}

TEST(FieldKernels, ATurnedVortexSwirlsInItsOwnFrame) {
  // Turned 90 degrees about x: local +y is world +z, local +z is world -y.
  MTransformationMatrix turn;
  const double quarter[3] = {M_PI / 2, 0.0, 0.0};
  turn.setRotation(quarter, MTransformationMatrix::kXYZ);
  const FieldSet set = spotField(throng::kFieldVortex, 1.0f, 4.0f, turn.asMatrix(), 2.0f, 5.0f);
  // The point lies on the axis of the turn, so its local position is still (2, 0, 0) and the local
  // force is (-22, 0, 22) as before. Local +z is world -y, which makes the world force (-22, -22,
  // 0).
  const float p[3] = {2.0f, 0.0f, 0.0f};
  const FieldForce f = forceOf(set, p);
  EXPECT_NEAR(f.x, -22.0f, 1e-4f);
  EXPECT_NEAR(f.y, -22.0f, 1e-4f);
  EXPECT_NEAR(f.z, 0.0f, 1e-4f);
}

// The strength is magnitude + noise * sin(phase): 30 + 30 * 1 = 60 at a quarter turn and 30 - 30 =
// 0 at minus a quarter. Without noise the jitter gain is 1 at strength 0.5 as well as 30; with
// noise it is 1.33 at the peak and 0.33 in the calm, turning a jitter of 300 into 399 and 99.
TEST(FieldKernels, WindBlowsAlongItsZAndJittersByItsStrength) {
  struct Case {
    const char* name;
    float magnitude, noise, phase;
    float strength;    // along z
    float jitterGain;  // times jitterMag
  };
  const Case cases[] = {{"weak wind", 0.5f, 0.0f, 0.0f, 0.5f, 1.0f},
                        {"gusting to twice", 30.0f, 30.0f, static_cast<float>(M_PI / 2), 60.0f, 1.33f},
                        {"calm phase", 30.0f, 30.0f, static_cast<float>(-M_PI / 2), 0.0f, 0.33f},
                        {"steady", 30.0f, 0.0f, 0.0f, 30.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldSet set;
    const unsigned j = set.add(throng::kFieldWind, fieldAt(100, 100, 100));
    set.magnitudes[j] = c.magnitude;
    set.noises[j] = c.noise;
    set.phases[j] = c.phase;
    set.jitters[j] = 300.0f;
    float a[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> jitters;
    // Far from the wind node at (100, 100, 100), because a wind has no radius and its position
    // must not matter.
    const float p[3] = {-7.0f, 3.0f, 50.0f};
    throng::windForce(j, set, p, a, &jitters);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_NEAR(a[2], c.strength, 1e-3f);
    // The kernel appends one value for the wind it evaluates.
    ASSERT_EQ(jitters.size(), 1u);
    EXPECT_NEAR(jitters[0], c.jitterGain * 300.0f, 1e-3f);
  }
}

// Bodies made on the SDK with a tag that feels fields (or not).
class FieldBodies : public RagdollScene {
 protected:
  // The shapes point at tags owned by `tags_`, so the pointers are cleared first and nothing that
  // runs during a release can reach or free them. The bodies must go before the base tear-down,
  // which unloads the plug-in together with its physics world.
  void TearDown() override {
    for (physx::PxRigidDynamic* body : bodies_) {
      for (physx::PxShape* shape : shapesOf(*body)) shape->userData = nullptr;
      body->release();
    }
    bodies_.clear();
    RagdollScene::TearDown();
  }
  // A box with one shape, whose tag says whether it feels fields. The fixture releases the body,
  // so a test must not release it itself.
  physx::PxRigidDynamic* body(const physx::PxVec3& at, bool feels, bool kinematic = false) {
    physx::PxRigidDynamic* box = dropBox(at, physx::PxVec3(0.5f));
    tags_.push_back(std::make_unique<throng::ActorTag>());
    tags_.back()->fieldFeel = feels ? 1 : 0;
    shapesOf(*box)[0]->userData = tags_.back().get();
    if (kinematic) box->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
    bodies_.push_back(box);
    return box;
  }
  static void step() { ASSERT_TRUE(throng::getPhysicsManager()->stepScene(1.0f / 24.0f)); }

  // Held by unique_ptr so that a tag keeps its address when the vector grows; the shapes store raw
  // pointers to them.
  std::vector<std::unique_ptr<throng::ActorTag>> tags_;
  std::vector<physx::PxRigidDynamic*> bodies_;
};

// Each body stands 3 units from the field at (0, 10, 0), well inside its radius of 5, so distance
// is not what holds any of them back.
TEST_F(FieldBodies, OnlyBodiesThatFeelFieldsAndMoveSlowEnoughArePushed) {
  // Gravity pulls along y only: a push along x shows in the x velocity after one step.
  physx::PxRigidDynamic* feeling = body(physx::PxVec3(3, 10, 0), true);
  physx::PxRigidDynamic* numb = body(physx::PxVec3(0, 10, 3), false);
  physx::PxRigidDynamic* fast = body(physx::PxVec3(-3, 10, 0), true);
  physx::PxRigidDynamic* kinematic = body(physx::PxVec3(0, 10, -3), true, true);
  // The speed of 150 is above the limit of 100 passed below. It runs along z, across the push, so
  // an x velocity of exactly 0 proves that no force was added.
  fast->setLinearVelocity(physx::PxVec3(0, 0, 150));
  FieldSet set = spotField(throng::kFieldPush, 10.0f, 5.0f, fieldAt(0, 10, 0));
  set.applyToBodies(scene(), 100.0f, 2.0);
  // The forces gather on the bodies until the next simulation step, so the velocities change only
  // after it.
  step();
  EXPECT_GT(feeling->getLinearVelocity().x, 0.1f);
  EXPECT_EQ(numb->getLinearVelocity().z, 0.0f);
  EXPECT_EQ(fast->getLinearVelocity().x, 0.0f);
  EXPECT_EQ(fast->getLinearVelocity().z, 150.0f);
  // PhysX does not accept forces on kinematic bodies, so the field must pass this one over even
  // though its tag feels fields.
  EXPECT_EQ(kinematic->getGlobalPose().p, physx::PxVec3(0, 10, -3));
}

TEST_F(FieldBodies, WindReachesClothOnlyBesideARigidBody) {
  physx::PxCooking* cooking =
      PxCreateCooking(PX_PHYSICS_VERSION, *throng::getPhysicsManager()->foundation(), physx::PxCookingParams());
  ASSERT_NE(cooking, nullptr);
  const std::vector<physx::PxVec3> points{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  const std::vector<physx::PxU32> triangles{0, 1, 2, 0, 2, 3};
  physx::PxClothMeshDesc desc;
  desc.points.count = 4;
  desc.points.stride = sizeof(physx::PxVec3);
  desc.points.data = points.data();
  desc.triangles.count = 2;
  desc.triangles.stride = 3 * sizeof(physx::PxU32);
  desc.triangles.data = triangles.data();
  physx::PxDefaultMemoryOutputStream out;
  // The direction of gravity lets the cooker tell vertical from horizontal threads when it sorts
  // the fabric's constraints into phases.
  ASSERT_TRUE(cooking->cookClothFabric(desc, physx::PxVec3(0, -9.8f, 0), out));
  cooking->release();
  // The input stream reads the memory of `out` without copying it, so `out` has to live until the
  // fabric is made.
  physx::PxDefaultMemoryInputData in(out.getData(), out.getSize());
  physx::PxClothFabric* fabric = physics().createClothFabric(in);
  std::vector<physx::PxClothParticle> particles;
  // The second value is the inverse weight; 1 leaves a particle free, while 0 would pin it.
  for (const physx::PxVec3& p : points) particles.emplace_back(p, 1.0f);
  physx::PxCloth* cloth = physics().createCloth(physx::PxTransform(), *fabric, particles.data(),
                                                physx::PxClothCollisionData(), physx::PxClothFlags());
  ASSERT_NE(cloth, nullptr);
  scene().addActor(*cloth);

  FieldSet set;
  const unsigned j = set.add(throng::kFieldWind, fieldAt(0, 0, 0));
  set.magnitudes[j] = 30.0f;
  set.jitters[j] = 300.0f;
  // Frame 2 is even and the wind is set up, so the missing rigid body is the one thing that keeps
  // the wind off the cloth.
  set.applyToBodies(scene(), 100.0f, 2.0);
  EXPECT_EQ(cloth->getExternalAcceleration(), physx::PxVec3(0.0f)) << "no rigid body, no wind";

  // This body does not feel fields: its mere presence in the scene is enough to let the wind reach
  // the cloth.
  body(physx::PxVec3(0, 20, 0), false);
  set.applyToBodies(scene(), 100.0f, 3.0);
  EXPECT_EQ(cloth->getExternalAcceleration(), physx::PxVec3(0, 0, 30));
  // PhysX writes one entry per particle, so the buffer needs room for four.
  std::vector<physx::PxVec4> jitter(4);
  EXPECT_FALSE(cloth->getParticleAccelerations(jitter.data())) << "odd frames give no jitter";
  set.applyToBodies(scene(), 100.0f, 4.0);
  ASSERT_TRUE(cloth->getParticleAccelerations(jitter.data()));
  for (const physx::PxVec4& a : jitter) {
    // The jitter of 300 is spread evenly around zero, from -150 to 150.
    EXPECT_LE(std::fabs(a.x), 150.0f);
    EXPECT_FALSE(a.x == 0.0f && a.y == 0.0f && a.z == 0.0f);
  }
  // The cloth refers to the fabric, so it goes first, and both go before the tear-down releases
  // the world.
  cloth->release();
  fabric->release();
}

// The wind takes index 0 and the spot index 1. The jitter of 300 is not set here, so it comes from
// the node's default.
TEST_F(FieldBodies, TheSceneGathersWindsAndSpotsAndAdvancesTheWind) {
  mel("createNode transform -n w; createNode HrdWind -n windShape -p w; setAttr w.rotateY 90;"
      "setAttr w.scale 3 3 3; setAttr windShape.windMag 4; setAttr windShape.windNoise 0;"
      "setAttr windShape.windFreq 2; setAttr windShape.noiseResult 0.25;"
      "createNode transform -n s; createNode HrdSpot -n spotShape -p s; setAttr s.translate 1 2 3;"
      "setAttr spotShape.fieldType 2; setAttr spotShape.boundRadius 7; setAttr spotShape.boundHeight 3;"
      "setAttr spotShape.magnitude 6; setAttr spotShape.factor 0.5;");
  FieldSet set;
  set.gather();
  ASSERT_EQ(set.count, 2u);
  EXPECT_EQ(set.kinds[0], throng::kFieldWind);
  EXPECT_FLOAT_EQ(set.magnitudes[0], 4.0f);
  EXPECT_FLOAT_EQ(set.phases[0], 0.25f);
  EXPECT_FLOAT_EQ(set.jitters[0], 300.0f);
  // Unit scale: the wind's z row is world +x, of length 1.
  EXPECT_NEAR(set.matrices[0](2, 0), 1.0, 1e-9);
  EXPECT_EQ(set.kinds[1], throng::kFieldVortex);
  EXPECT_FLOAT_EQ(set.radii[1], 7.0f);
  EXPECT_FLOAT_EQ(set.heights[1], 3.0f);
  EXPECT_FLOAT_EQ(set.factors[1], 0.5f);
  // Row 3 holds the translation, and column 1 is its y.
  EXPECT_EQ(set.matrices[1](3, 1), 2.0);

  float a[3] = {0.0f, 0.0f, 0.0f};
  const float p[3] = {0.0f, 0.0f, 0.0f};
  throng::windForce(0, set, p, a, nullptr);
  // With noise 0 the phase of 0.25 adds nothing, so the strength is the plain magnitude of 4,
  // blown along world +x by the 90 degree turn about y.
  EXPECT_NEAR(a[0], 4.0f, 1e-5f);
  // The node's phase has moved on by less than windFreq: from 0.25 to somewhere below 0.25 + 2.
  // The set keeps the value it gathered, so every use within one frame sees the same gust.
  const float phase = plugOf("windShape", "noiseResult").asFloat();
  EXPECT_GE(phase, 0.25f);
  EXPECT_LT(phase, 2.25f);
  EXPECT_FLOAT_EQ(set.phases[0], 0.25f) << "the gathered phase holds for the frame";
}

TEST_F(FieldBodies, ThePostStepPushesBodiesWithTheScenesSpots) {
  buildWorld("createNode transform -n s; createNode HrdSpot -n spotShape -p s; setAttr s.translate 0 10 0;"
             "setAttr spotShape.fieldType 0; setAttr spotShape.magnitude 10; setAttr spotShape.boundRadius 5;");
  // The start frame runs before the body is made, since it rebuilds the ground and the primitives.
  // Frame 2 then gathers the spot and steps the world on its own; the test passes no field set.
  startFrame();
  physx::PxRigidDynamic* feeling = body(physx::PxVec3(3, 10, 0), true);
  frame(2);
  EXPECT_GT(feeling->getLinearVelocity().x, 0.1f);
}

// The host's uniform fields on an agent whose whole body is dynamic.
class HostFieldAgents : public FieldBodies {
 protected:
  // The order is fixed: the reset builds the bodies, the second message turns them dynamic, and
  // the root's tag can be changed only once its body exists.
  HrdAgent* dynamicAgent() {
    HrdAgent* agent = makeAgent("runner", chainSpecs(2), MVector(0, 5, 0));
    pull(agent, "_ResetWithDynMsg");
    pull(agent, "_DynOnMsg");
    throng::firstShapeTag(asBody(agent->physicsTables().rootBody))->fieldFeel = 1;
    return agent;
  }
};

// The limit applies to the length of the force: 8 is dropped completely, while 12 is applied in
// full and not reduced by ten.
TEST_F(HostFieldAgents, AHostFieldPushesOnlyWhenItsForceIsLongerThanTen) {
  buildWorld();
  for (const double magnitude : {8.0, 12.0}) {
    SCOPED_TRACE(magnitude);
    HrdAgent* agent = dynamicAgent();
    mel("createNode uniformField -n push; setAttr push.magnitude " + std::to_string(magnitude) + ";");
    physx::PxRigidDynamic* root = asBody(agent->physicsTables().rootBody);
    const physx::PxVec3 before = root->getLinearVelocity();
    throng::sendFieldForcesToAgents();
    const float change = root->getLinearVelocity().x - before.x;
    if (magnitude < 10.0) {
      EXPECT_EQ(change, 0.0f);
    } else {
      // No step runs in between, so the force acts at once as an impulse: the change in velocity
      // times the mass equals the field's 12.
      EXPECT_NEAR(change * root->getMass(), 12.0f, 1e-3f);
    }
    // The next round creates nodes with the same names, which must be free again, and a leftover
    // field would add to its force.
    mel("delete push runner;");
  }
}

TEST_F(HostFieldAgents, AgentsArePulledOnlyWhenTheSceneHoldsAHostField) {
  buildWorld();
  dynamicAgent();
  // A static can be used in the lambda without a capture. It keeps its value between runs of the
  // test in one process, hence the reset to 0.
  static int pulls = 0;
  pulls = 0;
  throng::AgentPhysicsServices& services = throng::agentPhysicsServices();
  // `services` refers to the live table that the physics code calls through, so the original is
  // copied before an entry is replaced.
  const throng::AgentPhysicsServices saved = services;
  services.applyFieldForces = [](HrdAgent&) { ++pulls; };
  throng::sendFieldForcesToAgents();
  EXPECT_EQ(pulls, 0);
  mel("createNode uniformField -n push;");
  throng::sendFieldForcesToAgents();
  EXPECT_EQ(pulls, 1);
  // Gone and made again between frames: each frame asks the scene as it then is.
  mel("delete push;");
  throng::sendFieldForcesToAgents();
  EXPECT_EQ(pulls, 1);
  mel("createNode uniformField -n again;");
  throng::sendFieldForcesToAgents();
  EXPECT_EQ(pulls, 2);
  // Puts the real entry back; otherwise later tests in this process would count pulls instead of
  // applying forces.
  services = saved;
}

}  // namespace
}  // namespace physicstest
