// Rigid actors in a scene: falling, resting, mass from density, impulses and forces, teleports,
// kinematic targets, shapes, the scene's actor lists, and the refusal of bad input.

#include "SdkTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace physx;
using physxtest::BodyScene;

namespace {

constexpr float kG = 9.81f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float angleBetween(const PxQuat& a, const PxQuat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::fabs(a.dot(b))));
}

TEST_F(BodyScene, AFreeBodyFallsHalfGTSquared) {
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 100.0f, 0.0f)), PxVec3(0.5f));
  const float dt = 1.0f / 240.0f;
  run(240, dt);
  const float t = 240 * dt;
  const float drop = 100.0f - box->getGlobalPose().p.y;
  EXPECT_NEAR(drop, 0.5f * kG * t * t, 0.01f * 0.5f * kG * t * t);
  EXPECT_NEAR(-box->getLinearVelocity().y, kG * t, 1e-3f);
  EXPECT_EQ(box->getGlobalPose().p.x, 0.0f);
}

TEST_F(BodyScene, AUnitBoxDroppedTurnedRestsOnTheGroundPlaneAtHalfItsHeight) {
  addGroundPlane();
  const PxQuat tilt(0.6f, PxVec3(1.0f, 0.0f, 1.0f).getNormalized());
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 3.0f, 0.0f), tilt), PxVec3(0.5f));
  run(300, 1.0f / 60.0f);
  const PxTransform pose = box->getGlobalPose();
  EXPECT_NEAR(pose.p.y, 0.5f, 0.01f);
  // It lies on a face: one of its axes points straight up or down.
  const PxVec3 up(0.0f, 1.0f, 0.0f);
  const float alignment = std::max(std::fabs(pose.q.rotate(PxVec3(1, 0, 0)).dot(up)),
                                   std::max(std::fabs(pose.q.rotate(PxVec3(0, 1, 0)).dot(up)),
                                            std::fabs(pose.q.rotate(PxVec3(0, 0, 1)).dot(up))));
  EXPECT_NEAR(alignment, 1.0f, 1e-3f);
  EXPECT_LT(box->getLinearVelocity().magnitude(), 0.05f);
}

TEST_F(BodyScene, ABodyAsleepOnTheGroundWakesAndFallsWhenTheGroundGoes) {
  struct Case {
    const char* how;
    bool release;
  };
  for (const Case& c : {Case{"released", true}, Case{"removed", false}}) {
    SCOPED_TRACE(c.how);
    PxRigidStatic* ground = addGroundPlane();
    PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)), PxVec3(0.5f));
    run(600, 1.0f / 60.0f);
    ASSERT_TRUE(box->isSleeping());
    ASSERT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.01f);
    if (c.release) {
      ground->release();
    } else {
      scene_->removeActor(*ground);
    }
    EXPECT_FALSE(box->isSleeping());
    run(60, 1.0f / 60.0f);
    EXPECT_LT(box->getGlobalPose().p.y, -2.0f);
    box->release();
    if (!c.release) ground->release();
  }
}

TEST_F(BodyScene, MassAndInertiaComeFromTheDensityOverAllShapes) {
  // A 2 x 1 x 1 box at density 1: mass 2, inertia m (b^2 + c^2) / 12 about each axis.
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f)), PxVec3(1.0f, 0.5f, 0.5f), 1.0f, false);
  EXPECT_FLOAT_EQ(box->getMass(), 2.0f);
  EXPECT_NEAR(box->getMassSpaceInertiaTensor().x, 2.0f / 12.0f * 2.0f, 1e-6f);
  EXPECT_NEAR(box->getMassSpaceInertiaTensor().y, 2.0f / 12.0f * 5.0f, 1e-6f);
  EXPECT_NEAR(box->getMassSpaceInertiaTensor().z, 2.0f / 12.0f * 5.0f, 1e-6f);
  EXPECT_EQ(box->getCMassLocalPose(), PxTransform());

  // Two unit cubes, one at the origin and one at (2, 0, 0), density 3: mass 6, centre (1, 0, 0),
  // inertia about y: 2 x (m/6 + m x 1^2) with m = 3.
  PxRigidDynamic* pair = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f, 5.0f, 0.0f)));
  ASSERT_NE(pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material_), nullptr);
  ASSERT_NE(
      pair->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material_, PxTransform(PxVec3(2.0f, 0.0f, 0.0f))),
      nullptr);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*pair, 3.0f));
  EXPECT_FLOAT_EQ(pair->getMass(), 6.0f);
  EXPECT_NEAR((pair->getCMassLocalPose().p - PxVec3(1.0f, 0.0f, 0.0f)).magnitude(), 0.0f, 1e-6f);
  EXPECT_NEAR(pair->getMassSpaceInertiaTensor().y, 2.0f * (3.0f / 6.0f + 3.0f), 1e-5f);
  EXPECT_NEAR(pair->getMassSpaceInertiaTensor().x, 2.0f * 3.0f / 6.0f, 1e-5f);
  // The actor's frame stays where it was put.
  EXPECT_EQ(pair->getGlobalPose().p, PxVec3(0.0f, 5.0f, 0.0f));

  // A sphere of radius 1 at density 1: 4/3 pi, inertia 2/5 m r^2.
  PxRigidDynamic* ball = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f)));
  ASSERT_NE(ball->createShape(PxSphereGeometry(1.0f), *material_), nullptr);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*ball, 1.0f));
  EXPECT_NEAR(ball->getMass(), 4.0f / 3.0f * 3.14159265f, 1e-5f);
  EXPECT_NEAR(ball->getMassSpaceInertiaTensor().z, 0.4f * ball->getMass(), 1e-5f);
}

TEST_F(BodyScene, ImpulsesChangeTheVelocityAtOnceAndForcesActOverTheNextStep) {
  scene_->setGravity(PxVec3(0.0f));
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f)), PxVec3(1.0f, 0.5f, 0.5f));  // mass 2
  box->addForce(PxVec3(3.0f, 0.0f, 0.0f), PxForceMode::eIMPULSE);
  EXPECT_FLOAT_EQ(box->getLinearVelocity().x, 1.5f) << "J / m before any step";
  box->addForce(PxVec3(0.0f, 0.0f, 0.25f), PxForceMode::eVELOCITY_CHANGE);
  EXPECT_FLOAT_EQ(box->getLinearVelocity().z, 0.25f);

  box->addForce(PxVec3(20.0f, 0.0f, 0.0f));  // a force: F / m x dt over the step
  box->addForce(PxVec3(0.0f, 4.0f, 0.0f), PxForceMode::eACCELERATION);
  EXPECT_FLOAT_EQ(box->getLinearVelocity().x, 1.5f) << "a force waits for the step";
  run(1, 0.1f);
  EXPECT_NEAR(box->getLinearVelocity().x, 1.5f + 20.0f / 2.0f * 0.1f, 1e-5f);
  EXPECT_NEAR(box->getLinearVelocity().y, 0.4f, 1e-5f);
  run(1, 0.1f);
  EXPECT_NEAR(box->getLinearVelocity().x, 2.5f, 1e-5f) << "the force acted over one step only";

  box->setLinearVelocity(PxVec3(0.0f, -1.0f, 0.0f));
  box->setAngularVelocity(PxVec3(0.0f, 2.0f, 0.0f));
  EXPECT_EQ(box->getLinearVelocity(), PxVec3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(box->getAngularVelocity(), PxVec3(0.0f, 2.0f, 0.0f));
}

TEST_F(BodyScene, SetGlobalPoseTeleportsAndWakes) {
  addGroundPlane();
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 0.5f, 0.0f)), PxVec3(0.5f));
  for (int i = 0; i < 600 && !box->isSleeping(); ++i) run(1, 1.0f / 60.0f);
  ASSERT_TRUE(box->isSleeping()) << "a resting box goes to sleep";
  const PxTransform raised(PxVec3(4.0f, 6.0f, -2.0f), PxQuat(0.3f, PxVec3(0.0f, 1.0f, 0.0f)));
  box->setGlobalPose(raised);
  EXPECT_FALSE(box->isSleeping());
  EXPECT_NEAR((box->getGlobalPose().p - raised.p).magnitude(), 0.0f, 1e-6f);
  EXPECT_LT(angleBetween(box->getGlobalPose().q, raised.q), 1e-3f);
  EXPECT_EQ(box->getLinearVelocity(), PxVec3(0.0f)) << "a teleport gives no velocity";
  run(6, 0.1f);
  EXPECT_LT(box->getGlobalPose().p.y, 6.0f - 0.5f * kG * 0.36f);
}

TEST_F(BodyScene, AKinematicTargetIsReachedExactlyAfterOneStep) {
  PxRigidDynamic* mover = addBox(PxTransform(PxVec3(0.0f)), PxVec3(1.0f, 0.5f, 0.25f));
  mover->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  EXPECT_TRUE(mover->getRigidDynamicFlags().isSet(PxRigidDynamicFlag::eKINEMATIC));
  const PxTransform target(PxVec3(10.0f, 0.0f, 0.0f), PxQuat(3.14159265f / 2.0f, PxVec3(0.0f, 1.0f, 0.0f)));
  mover->setKinematicTarget(target);
  PxTransform pending;
  ASSERT_TRUE(mover->getKinematicTarget(pending));
  EXPECT_EQ(pending, target);
  EXPECT_EQ(mover->getGlobalPose().p, PxVec3(0.0f)) << "the target waits for the step";
  run(1, 1.0f / 60.0f);
  EXPECT_NEAR((mover->getGlobalPose().p - target.p).magnitude(), 0.0f, 1e-5f);
  EXPECT_LT(angleBetween(mover->getGlobalPose().q, target.q), 1e-3f);
  EXPECT_FALSE(mover->getKinematicTarget(pending)) << "reached";
  // Without a new target it stays, and gravity does not move it.
  run(10, 1.0f / 60.0f);
  EXPECT_NEAR((mover->getGlobalPose().p - target.p).magnitude(), 0.0f, 1e-5f);
}

TEST_F(BodyScene, AKinematicBodyPushesADynamicOneAndIsNotPushedBack) {
  addGroundPlane();
  PxRigidDynamic* pusher = addBox(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)), PxVec3(0.5f, 1.0f, 1.0f));
  pusher->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  PxRigidDynamic* crate = addBox(PxTransform(PxVec3(2.0f, 0.5f, 0.0f)), PxVec3(0.5f), 10.0f);
  const float dt = 1.0f / 60.0f;
  for (int i = 1; i <= 120; ++i) {
    pusher->setKinematicTarget(PxTransform(PxVec3(3.0f * dt * i, 1.0f, 0.0f)));
    run(1, dt);
  }
  const float pusherX = pusher->getGlobalPose().p.x;
  EXPECT_NEAR(pusherX, 6.0f, 1e-4f) << "kinematic bodies follow their targets only";
  EXPECT_GE(crate->getGlobalPose().p.x, pusherX + 1.0f - 0.05f) << "the crate was pushed ahead";
  EXPECT_NEAR(crate->getGlobalPose().p.y, 0.5f, 0.05f);
}

TEST_F(BodyScene, TheKinematicFlagStopsABodyAndClearingItHandsItBack) {
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 10.0f, 0.0f)), PxVec3(0.5f));
  run(10, 0.05f);
  box->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  const PxVec3 held = box->getGlobalPose().p;
  run(10, 0.05f);
  EXPECT_EQ(box->getGlobalPose().p, held);
  errors_.codes.clear();
  box->addForce(PxVec3(0.0f, 100.0f, 0.0f));
  box->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, false);
  box->setKinematicTarget(PxTransform(PxVec3(0.0f)));
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(2, PxErrorCode::eINVALID_OPERATION))
      << "no force on a kinematic body, no target for a dynamic one";
  run(10, 0.05f);
  EXPECT_LT(box->getGlobalPose().p.y, held.y - 0.1f) << "it falls again, from rest";
  EXPECT_NEAR(box->getLinearVelocity().y, -kG * 0.5f, 1e-3f);
}

TEST_F(BodyScene, ShapesKeepTheirGeometryOrderPoseFilterDataAndUserData) {
  PxRigidDynamic* body = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f)));
  PxShape* box = body->createShape(PxBoxGeometry(1.0f, 2.0f, 3.0f), *material_);
  const PxTransform offset(PxVec3(0.0f, 4.0f, 0.0f));
  PxShape* ball = body->createShape(PxSphereGeometry(0.75f), *material_, offset);
  ASSERT_TRUE(box && ball);
  ASSERT_EQ(body->getNbShapes(), 2u);
  PxShape* listed[3] = {};
  EXPECT_EQ(body->getShapes(listed, 3), 2u);
  EXPECT_EQ(listed[0], box);
  EXPECT_EQ(listed[1], ball);
  EXPECT_EQ(body->getShapes(listed, 3, 1), 1u);
  EXPECT_EQ(listed[0], ball);
  EXPECT_EQ(&box->getActor(), body);
  EXPECT_EQ(ball->getLocalPose(), offset);

  EXPECT_EQ(box->getGeometryType(), PxGeometryType::eBOX);
  EXPECT_EQ(ball->getGeometryType(), PxGeometryType::eSPHERE);
  PxBoxGeometry boxGeometry;
  EXPECT_TRUE(box->getBoxGeometry(boxGeometry));
  EXPECT_EQ(boxGeometry.halfExtents, PxVec3(1.0f, 2.0f, 3.0f));
  PxBoxGeometry notABox;
  EXPECT_FALSE(ball->getBoxGeometry(notABox));
  EXPECT_EQ(notABox.halfExtents, PxVec3(0.0f)) << "a sphere leaves the half extents at 0";
  PxSphereGeometry sphereGeometry;
  EXPECT_TRUE(ball->getSphereGeometry(sphereGeometry));
  EXPECT_EQ(sphereGeometry.radius, 0.75f);

  box->setGeometry(PxBoxGeometry(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(box->getBoxGeometry(boxGeometry));
  EXPECT_EQ(boxGeometry.halfExtents, PxVec3(0.5f));
  errors_.codes.clear();
  box->setGeometry(PxSphereGeometry(1.0f));
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER})
      << "same type only";

  box->setSimulationFilterData(PxFilterData(2, 0, 0, 0));
  box->setQueryFilterData(PxFilterData(1, 0, 0, 0));
  EXPECT_EQ(box->getSimulationFilterData(), PxFilterData(2, 0, 0, 0));
  EXPECT_EQ(box->getQueryFilterData(), PxFilterData(1, 0, 0, 0));
  EXPECT_EQ(ball->getQueryFilterData(), PxFilterData()) << "zero until set";
  int tag = 7;
  box->userData = &tag;
  EXPECT_EQ(box->userData, &tag);
  EXPECT_EQ(ball->userData, nullptr);
  PxMaterial* materials[2] = {};
  EXPECT_EQ(box->getMaterials(materials, 2), 1u);
  EXPECT_EQ(materials[0], material_);
  EXPECT_EQ(material_->getReferenceCount(), 3u) << "the application and two shapes";

  ball->release();
  EXPECT_EQ(body->getNbShapes(), 1u);
  EXPECT_EQ(material_->getReferenceCount(), 2u);
  body->release();
  EXPECT_EQ(material_->getReferenceCount(), 1u);
}

TEST_F(BodyScene, AResizedBoxRestsAtItsNewHeight) {
  addGroundPlane();
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 0.5f, 0.0f)), PxVec3(0.5f));
  run(30, 1.0f / 60.0f);
  PxShape* shape = nullptr;
  box->getShapes(&shape, 1);
  shape->setGeometry(PxBoxGeometry(0.5f, 1.5f, 0.5f));
  box->setGlobalPose(PxTransform(PxVec3(0.0f, 2.0f, 0.0f)));
  run(120, 1.0f / 60.0f);
  EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.01f);
}

TEST_F(BodyScene, TheSceneListsItsActorsOfEachKindInTheOrderTheyEntered) {
  PxRigidStatic* ground = addGroundPlane();
  PxRigidDynamic* first = addBox(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)), PxVec3(0.5f));
  PxRigidDynamic* second = addBox(PxTransform(PxVec3(0.0f, 3.0f, 0.0f)), PxVec3(0.5f));
  PxRigidDynamic* third = addBox(PxTransform(PxVec3(0.0f, 5.0f, 0.0f)), PxVec3(0.5f));
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 3u);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
  EXPECT_EQ(
      scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
      4u);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 0u);

  scene_->removeActor(*first);
  EXPECT_EQ(first->getScene(), nullptr);
  scene_->addActor(*first);
  PxActor* actors[8] = {};
  ASSERT_EQ(scene_->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors, 8), 3u);
  EXPECT_EQ(actors[0], second);
  EXPECT_EQ(actors[1], third);
  EXPECT_EQ(actors[2], first);
  ASSERT_EQ(
      scene_->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC,
                        actors, 2, 1),
      2u);
  EXPECT_EQ(actors[0], second);
  EXPECT_EQ(actors[1], third);
  EXPECT_EQ(ground->getScene(), scene_);
  EXPECT_EQ(actors[0]->isRigidDynamic(), second);
  EXPECT_EQ(actors[0]->isRigidStatic(), nullptr);
  EXPECT_EQ(static_cast<PxActor*>(ground)->isRigidActor(), ground);
  EXPECT_EQ(static_cast<PxActor*>(ground)->isRigidBody(), nullptr);

  // Many come and go; the order holds.
  std::vector<PxRigidDynamic*> crowd;
  for (int i = 0; i < 300; ++i)
    crowd.push_back(addBox(PxTransform(PxVec3(float(i), 10.0f, 0.0f)), PxVec3(0.5f)));
  for (int i = 0; i < 300; i += 2) crowd[i]->release();
  std::vector<PxActor*> all(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
  ASSERT_EQ(all.size(), 153u);
  ASSERT_EQ(scene_->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, all.data(), PxU32(all.size())), 153u);
  for (int i = 1, k = 3; i < 300; i += 2, ++k) ASSERT_EQ(all[k], crowd[i]) << i;
}

TEST_F(BodyScene, ActorsOutliveTheirSceneAndJoinAnother) {
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 10.0f, 0.0f)), PxVec3(0.5f));
  scene_->release();
  scene_ = physics_->createScene(sceneDesc(dispatcher_));
  ASSERT_NE(scene_, nullptr);
  EXPECT_EQ(box->getScene(), nullptr);
  scene_->addActor(*box);
  run(10, 0.1f);
  EXPECT_LT(box->getGlobalPose().p.y, 10.0f - 1.0f);
}

// Bad input goes to the error callback and is answered with null, false or nothing done.
TEST_F(BodyScene, BadInputIsReportedAndRefused) {
  const PxTransform nanPose(PxVec3(kNaN, 0.0f, 0.0f));
  const PxTransform notUnit(PxVec3(0.0f), PxQuat(0.0f, 0.0f, 0.0f, 2.0f));
  EXPECT_EQ(physics_->createRigidDynamic(nanPose), nullptr);
  EXPECT_EQ(physics_->createRigidStatic(notUnit), nullptr);
  EXPECT_EQ(physics_->createMaterial(-0.1f, 0.5f, 0.1f), nullptr);
  EXPECT_EQ(physics_->createMaterial(0.5f, 0.5f, 1.5f), nullptr);
  EXPECT_EQ(physics_->createAggregate(0, false), nullptr);

  PxRigidDynamic* body = addBox(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)), PxVec3(0.5f));
  errors_.codes.clear();
  PxBoxGeometry flat(1.0f, 0.0f, 1.0f), negative(-1.0f, 1.0f, 1.0f), nanBox(kNaN, 1.0f, 1.0f);
  PxSphereGeometry noRadius(0.0f);
  PxConvexMeshGeometry noMesh;
  PxTriangleMeshGeometry noTriangles;
  for (const PxGeometry* geometry :
       std::vector<const PxGeometry*>{&flat, &negative, &nanBox, &noRadius, &noMesh, &noTriangles}) {
    EXPECT_EQ(body->createShape(*geometry, *material_), nullptr) << geometry->getType();
  }
  EXPECT_EQ(body->createShape(PxPlaneGeometry(), *material_), nullptr) << "no plane on a dynamic body";
  EXPECT_EQ(body->createShape(PxBoxGeometry(1, 1, 1), *material_, nanPose), nullptr);
  EXPECT_EQ(errors_.codes.size(), 8u);

  const PxTransform before = body->getGlobalPose();
  body->setGlobalPose(nanPose);
  body->setLinearVelocity(PxVec3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f));
  body->addForce(PxVec3(kNaN, 0.0f, 0.0f), PxForceMode::eIMPULSE);
  body->setMass(0.0f);
  body->setMassSpaceInertiaTensor(PxVec3(-1.0f));
  EXPECT_FALSE(PxRigidBodyExt::updateMassAndInertia(*body, 0.0f));
  EXPECT_EQ(body->getGlobalPose(), before);
  EXPECT_EQ(body->getLinearVelocity(), PxVec3(0.0f));
  EXPECT_EQ(body->getMass(), 1.0f);
  EXPECT_EQ(errors_.codes.size(), 14u);

  // Released objects are recognised, not touched.
  PxRigidDynamic* gone = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f)));
  gone->release();
  PxMaterial* spent = physics_->createMaterial(0.1f, 0.1f, 0.1f);
  spent->release();
  errors_.codes.clear();
  scene_->addActor(*gone);
  EXPECT_EQ(body->createShape(PxBoxGeometry(1, 1, 1), *spent), nullptr);
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(2, PxErrorCode::eINVALID_PARAMETER));
  scene_->addActor(*body);
  EXPECT_EQ(errors_.codes.back(), PxErrorCode::eINVALID_OPERATION) << "in a scene already";
}

TEST_F(BodyScene, ChangesDuringAStepAreRefusedAndTheWorldIsLeftAsItWas) {
  physxtest::HeldDispatcher held;
  scene_->release();
  scene_ = physics_->createScene(sceneDesc(&held));
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 5.0f, 0.0f)), PxVec3(0.5f));
  PxRigidDynamic* waiting = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f)));
  scene_->simulate(0.1f);
  errors_.codes.clear();
  box->setGlobalPose(PxTransform(PxVec3(0.0f, 50.0f, 0.0f)));
  box->setLinearVelocity(PxVec3(1.0f, 0.0f, 0.0f));
  box->addForce(PxVec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(box->createShape(PxSphereGeometry(1.0f), *material_), nullptr);
  box->release();
  scene_->addActor(*waiting);
  scene_->removeActor(*box);
  PxBoxGeometry query(1, 1, 1);
  PxShape* hits[4];
  EXPECT_EQ(scene_->overlapMultiple(query, PxTransform(PxVec3(0.0f)), hits, 4), 0);
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(8, PxErrorCode::eINVALID_OPERATION));
  held.runAll();
  ASSERT_TRUE(scene_->fetchResults(true));
  EXPECT_EQ(box->getScene(), scene_);
  EXPECT_EQ(waiting->getScene(), nullptr);
  EXPECT_EQ(box->getNbShapes(), 1u);
  EXPECT_LT(box->getGlobalPose().p.y, 5.0f);
  EXPECT_EQ(box->getLinearVelocity().x, 0.0f);
  scene_->addActor(*waiting);
  EXPECT_EQ(waiting->getScene(), scene_) << "allowed again after the fetch";
  scene_->release();
  scene_ = nullptr;
}

}  // namespace
