// The kinematic body registry and the physics step of the post step: kinematic bodies move in
// equal steps of position and angle across the substeps of a frame, and the registry is empty
// after every step, also one that ran no substep.

#include "physics/KinePrimSet.h"
#include "physics/PostStepPhysics.h"
#include "physics/RigidBodyRegistry.h"

#include <maya/MEulerRotation.h>
#include <maya/MVector.h>

#include <cmath>

#include "PhysicsSceneFixture.h"

namespace {

using namespace physicstest;
using throng::rigidBodyRegistry;

const double kQuarterTurn = M_PI / 2.0;

// The angle of a rotation about +y (radians), and whether it is one.
double angleAboutY(const physx::PxQuat& q) {
  return 2.0 * std::atan2(static_cast<double>(q.y), static_cast<double>(q.w));
}

physx::PxRigidDynamic* kinematicBox(const physx::PxTransform& pose, int shapes = 1) {
  physx::PxRigidDynamic* actor = physics().createRigidDynamic(pose);
  physx::PxMaterial* material = physics().createMaterial(0.5f, 0.5f, 0.1f);
  for (int i = 0; i < shapes; ++i)
    actor->createShape(physx::PxBoxGeometry(0.5f, 0.5f, 0.5f), *material,
                       physx::PxTransform(physx::PxVec3(static_cast<float>(i), 0.0f, 0.0f)));
  material->release();
  actor->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
  scene().addActor(*actor);
  return actor;
}

// (10, 0, 0) turned a quarter about y, scaled `scale` throughout.
MTransformationMatrix farTarget(double scale) {
  MTransformationMatrix target;
  target.setTranslation(MVector(10, 0, 0), MSpace::kTransform);
  const double rotation[3] = {0.0, kQuarterTurn, 0.0};
  target.setRotation(rotation, MTransformationMatrix::kXYZ);
  const double s[3] = {scale, scale, scale};
  target.setScale(s, MSpace::kTransform);
  return target;
}

class WorldStep : public PhysicsScene {
 protected:
  void TearDown() override {
    rigidBodyRegistry().clear();
    PhysicsScene::TearDown();
  }
};

TEST_F(WorldStep, RegisteredBodiesMoveInEqualStepsAndResizeTheirBoxes) {
  physx::PxRigidDynamic* body = kinematicBox(physx::PxTransform(physx::PxVec3(0.0f)));
  MTransformationMatrix target = farTarget(3.0);
  MTransformationMatrix size;
  const double sizes[3] = {2.0, 4.0, 6.0};
  size.setScale(sizes, MSpace::kTransform);
  physx::PxTransform out;
  rigidBodyRegistry().registerRigidActor(&out, target, size, body, 0, true);
  ASSERT_EQ(rigidBodyRegistry().count(), 1u);
  // The caller's target has lost its scale; the output is its rigid transform.
  double scale[3];
  target.getScale(scale, MSpace::kTransform);
  EXPECT_NEAR(scale[0], 1.0, 1e-9);
  EXPECT_NEAR(scale[2], 1.0, 1e-9);
  EXPECT_NEAR(out.p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(angleAboutY(out.q), kQuarterTurn, 1e-5);

  // Two substeps: halfway, then all the way.
  struct Expected {
    float fraction;
    float x;
    double angle;
  };
  for (const Expected& e : {Expected{0.5f, 5.0f, kQuarterTurn / 2}, Expected{1.0f, 10.0f, kQuarterTurn}}) {
    SCOPED_TRACE(e.fraction);
    rigidBodyRegistry().interpolate(e.fraction);
    physx::PxTransform reached;
    ASSERT_TRUE(body->getKinematicTarget(reached));
    EXPECT_NEAR(reached.p.x, e.x, 1e-5f);
    EXPECT_NEAR(reached.p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(angleAboutY(reached.q), e.angle, 1e-5);
    physx::PxBoxGeometry box;
    ASSERT_TRUE(shapesOf(*body)[0]->getBoxGeometry(box));
    EXPECT_EQ(box.halfExtents, physx::PxVec3(1.0f, 2.0f, 3.0f));
    scene().simulate(0.05f);
    scene().fetchResults(true);
  }
  EXPECT_NEAR(body->getGlobalPose().p.x, 10.0f, 1e-4f);
  rigidBodyRegistry().clear();
  EXPECT_EQ(rigidBodyRegistry().count(), 0u);
}

TEST_F(WorldStep, OnlyKinematicActorsAreRegistered) {
  physx::PxRigidDynamic* falling = dropBox(physx::PxVec3(0.0f, 5.0f, 0.0f), physx::PxVec3(0.5f));
  MTransformationMatrix target = farTarget(2.0);
  physx::PxTransform out;
  rigidBodyRegistry().registerRigidActor(&out, target, MTransformationMatrix(), falling, 0, false);
  rigidBodyRegistry().registerRigidActor(&out, target, MTransformationMatrix(), nullptr, 0, false);
  rigidBodyRegistry().registerTarget(nullptr, target.asMatrix());
  EXPECT_EQ(rigidBodyRegistry().count(), 0u);
  // The caller still gets the unit-scale target.
  EXPECT_NEAR(out.p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(out.q.magnitude(), 1.0f, 1e-6f);
  double scale[3];
  target.getScale(scale, MSpace::kTransform);
  EXPECT_NEAR(scale[1], 1.0, 1e-9);
}

TEST_F(WorldStep, AShapeEntryMovesOnlyItsShapeRelativeToTheActor) {
  physx::PxRigidDynamic* body = kinematicBox(physx::PxTransform(physx::PxVec3(0.0f, 2.0f, 0.0f)), 2);
  MTransformationMatrix target;
  target.setTranslation(MVector(4, 2, 0), MSpace::kTransform);
  physx::PxTransform out;
  rigidBodyRegistry().registerRigidActor(&out, target, MTransformationMatrix(), body, 1, false);
  rigidBodyRegistry().interpolate(0.5f);
  // The start is the actor's pose (2 up); halfway to (4, 2, 0) is (2, 2, 0): shape 1 sits 2 along x.
  const physx::PxTransform local = shapesOf(*body)[1]->getLocalPose();
  EXPECT_NEAR(local.p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(local.p.y, 0.0f, 1e-5f);
  EXPECT_EQ(shapesOf(*body)[0]->getLocalPose().p, physx::PxVec3(0.0f));
  EXPECT_EQ(body->getGlobalPose().p, physx::PxVec3(0.0f, 2.0f, 0.0f));
}

// A primitive keyed across a frame: what its kinematic target is before each substep.
class SubstepTargets : public WorldStep {
 protected:
  void SetUp() override {
    WorldStep::SetUp();
    saved_ = throng::postStepPhysics();
    targets().clear();
    throng::postStepPhysics().interpolateKinematicBodies = [](float fraction) {
      throng::rigidBodyRegistry().interpolate(fraction);
      physx::PxTransform target;
      const auto actors = throng::kinePrimActors();
      if (!actors.empty() && actors[0] != nullptr && actors[0]->getKinematicTarget(target))
        targets().push_back(target.p.x);
    };
    buildWorld("createNode HrdKinePrim -n primShape -p `createNode transform -n prim`;");
    startFrame();
    ASSERT_EQ(throng::kinePrimActors().size(), 1u);
    ASSERT_NE(throng::kinePrimActors()[0], nullptr);
  }
  void TearDown() override {
    throng::postStepPhysics() = saved_;
    WorldStep::TearDown();
  }
  static std::vector<float>& targets() {
    static std::vector<float> xs;
    return xs;
  }
  throng::PostStepPhysics saved_;
};

TEST_F(SubstepTargets, FourSubstepsTakeAPrimitiveAQuarterOfItsWayEach) {
  mel("setAttr throngGlobal.substep 4; setAttr throngGlobal.stepTime 0.1; setAttr prim.translateX 10;");
  frame(2);
  EXPECT_EQ(targets(), (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f}));
  EXPECT_EQ(rigidBodyRegistry().count(), 0u);
  EXPECT_NEAR(throng::kinePrimActors()[0]->getGlobalPose().p.x, 10.0f, 1e-4f);
}

TEST_F(SubstepTargets, NoSubstepMeansNoStepButTheRegistryIsEmptied) {
  physx::PxRigidDynamic* falling = dropBox(physx::PxVec3(5.0f, 5.0f, 5.0f), physx::PxVec3(0.5f));
  plugOf("throngGlobal", "substep").setValue(static_cast<short>(0));
  mel("setAttr prim.translateX 10;");
  frame(2);
  EXPECT_TRUE(targets().empty());
  EXPECT_EQ(rigidBodyRegistry().count(), 0u);
  EXPECT_EQ(falling->getGlobalPose().p, physx::PxVec3(5.0f, 5.0f, 5.0f));
  EXPECT_EQ(throng::kinePrimActors()[0]->getGlobalPose().p.x, 0.0f);
}

}  // namespace
