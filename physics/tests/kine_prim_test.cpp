// Kinematic primitives: HrdKinePrim nodes become kinematic actors of their node's size and pose,
// keep that size between rebuilds while their pose follows the node, and collide at a mesh's own
// size; geometry the SDK refuses gives no actor.

#include "physics/ActorTag.h"
#include "physics/KinePrimSet.h"

#include <geometry/PxConvexMesh.h>

#include <cmath>

#include "PhysicsSceneFixture.h"

namespace {

using namespace physicstest;
using throng::kinePrimActors;

// An HrdKinePrim "<name>Shape" under the transform "<name>" with the given MEL after it.
std::string primMel(const std::string& name, int type, const std::string& more = "") {
  return "createNode HrdKinePrim -n " + name + "Shape -p `createNode transform -n " + name + "`; setAttr " +
         name + "Shape.primType " + std::to_string(type) + ";" + more;
}

physx::PxShape* onlyShape(const physx::PxRigidActor* actor) {
  EXPECT_NE(actor, nullptr);
  if (actor == nullptr) return nullptr;
  EXPECT_EQ(actor->getNbShapes(), 1u);
  return shapesOf(*actor)[0];
}

physx::PxVec3 boxHalfExtents(const physx::PxRigidActor* actor) {
  physx::PxBoxGeometry box;
  physx::PxShape* shape = onlyShape(actor);
  EXPECT_TRUE(shape != nullptr && shape->getBoxGeometry(box));
  return box.halfExtents;
}

using KinePrims = PhysicsScene;

TEST_F(KinePrims, BoxesAndSpheresTakeTheScaleOfTheirNode) {
  buildWorld(primMel("box", 0,
                     "setAttr box.scale 2 4 6; setAttr box.translate 1 2 3;"
                     "setAttr boxShape.sFriction 0.7; setAttr boxShape.dFriction 0.3;"
                     "setAttr boxShape.restitution 0.2;") +
             primMel("ball", 1, "setAttr ball.scale 2 4 6;"));
  startFrame();
  const auto actors = kinePrimActors();
  ASSERT_EQ(actors.size(), 2u);
  EXPECT_EQ(boxHalfExtents(actors[0]), physx::PxVec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(actors[0]->getGlobalPose().p, physx::PxVec3(1.0f, 2.0f, 3.0f));
  physx::PxSphereGeometry sphere;
  ASSERT_TRUE(onlyShape(actors[1])->getSphereGeometry(sphere));
  EXPECT_EQ(sphere.radius, 1.0f);
  for (physx::PxRigidDynamic* actor : actors) {
    EXPECT_TRUE(actor->getRigidDynamicFlags().isSet(physx::PxRigidDynamicFlag::eKINEMATIC));
    physx::PxShape* shape = onlyShape(actor);
    EXPECT_EQ(shape->getQueryFilterData().word0, 1u);
    const auto* tag = static_cast<const throng::ActorTag*>(shape->userData);
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->name.asChar(), "_KINEPRIM_");
    EXPECT_EQ(tag->id, -1);
    EXPECT_TRUE(tag->node.isNull());
  }
  physx::PxMaterial* material = nullptr;
  onlyShape(actors[0])->getMaterials(&material, 1);
  EXPECT_FLOAT_EQ(material->getStaticFriction(), 0.7f);
  EXPECT_FLOAT_EQ(material->getDynamicFriction(), 0.3f);
  EXPECT_FLOAT_EQ(material->getRestitution(), 0.2f);
}

TEST_F(KinePrims, TheSizeStaysBetweenRebuildsWhileThePoseFollows) {
  buildWorld(primMel("box", 0));
  startFrame();
  physx::PxRigidDynamic* built = kinePrimActors()[0];
  mel("setAttr box.scale 2 2 2; setAttr box.translateX 4;");
  frame(2);
  ASSERT_EQ(kinePrimActors()[0], built);
  EXPECT_EQ(boxHalfExtents(built), physx::PxVec3(0.5f));
  EXPECT_NEAR(built->getGlobalPose().p.x, 4.0f, 1e-4f);
  // Asked to, the primitives are built again from their nodes (placed, not moved, that frame).
  mel("setAttr throngGlobal.updKPShape 1; setAttr box.translateX 6;");
  frame(3);
  EXPECT_EQ(boxHalfExtents(kinePrimActors()[0]), physx::PxVec3(1.0f));
  EXPECT_EQ(kinePrimActors()[0]->getGlobalPose().p.x, 6.0f);
}

TEST_F(KinePrims, ANewKindOrCountRebuildsThemAll) {
  buildWorld(primMel("box", 0));
  startFrame();
  mel("setAttr box.scale 3 3 3; setAttr boxShape.primType 1;");
  frame(2);
  physx::PxSphereGeometry sphere;
  ASSERT_TRUE(onlyShape(kinePrimActors()[0])->getSphereGeometry(sphere));
  EXPECT_EQ(sphere.radius, 1.5f);
  mel(primMel("other", 0));
  frame(3);
  EXPECT_EQ(kinePrimActors().size(), 2u);
  mel("delete box other;");
  frame(4);
  EXPECT_TRUE(kinePrimActors().empty());
  EXPECT_EQ(scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

TEST_F(KinePrims, AMeshPrimitiveCollidesAtTheMeshsOwnSize) {
  // A unit cube scaled 2 and raised 3: as built, a convex of the unscaled cube at y = 3.
  buildWorld(primMel("shelf", 2) +
             "polyCube -w 1 -h 1 -d 1 -ch 0 -n block; setAttr block.scale 2 2 2; setAttr block.translateY 3;"
             "connectAttr blockShape.visibility shelfShape.inMesh;");
  startFrame();
  ASSERT_EQ(kinePrimActors().size(), 1u);
  physx::PxConvexMeshGeometry convex;
  ASSERT_TRUE(onlyShape(kinePrimActors()[0])->getConvexMeshGeometry(convex));
  ASSERT_NE(convex.convexMesh, nullptr);
  EXPECT_EQ(convex.scale.scale, physx::PxVec3(1.0f));
  for (physx::PxU32 i = 0; i < convex.convexMesh->getNbVertices(); ++i) {
    const physx::PxVec3& v = convex.convexMesh->getVertices()[i];
    EXPECT_EQ(std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z), 1.5f) << i;
  }
  EXPECT_EQ(kinePrimActors()[0]->getGlobalPose().p, physx::PxVec3(0.0f, 3.0f, 0.0f));
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 7.0f, 0.0f), physx::PxVec3(0.5f));
  frames(2, 40);
  EXPECT_NEAR(box->getGlobalPose().p.y, 4.0f, 0.03f);
}

TEST_F(KinePrims, ABoxRestingOnAMovingPrimitiveRidesAlong) {
  buildWorld(primMel("deck", 0,
                     "setAttr deck.scale 10 1 10; setAttr deck.translateY 0.5;"
                     "setAttr deckShape.sFriction 1; setAttr deckShape.dFriction 1;"));
  startFrame();
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 3.0f, 0.0f), physx::PxVec3(0.5f));
  frames(2, 20);
  ASSERT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.03f);
  // The deck slides 4 units along x over 20 frames, a fifth of a unit a frame.
  for (int f = 21; f <= 40; ++f) {
    plugOf("deck", "translateX").setValue(0.2 * (f - 20));
    frame(f);
  }
  EXPECT_NEAR(kinePrimActors()[0]->getGlobalPose().p.x, 4.0f, 1e-4f);
  EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.05f);
  EXPECT_NEAR(box->getGlobalPose().p.x, 4.0f, 0.5f);
}

TEST_F(KinePrims, GeometryTheSdkRefusesGivesNoActor) {
  // A flat box, a sphere of no size, a mesh too large for a convex, a mesh prim without a mesh.
  buildWorld(primMel("flat", 0, "setAttr flat.scaleY 0;") + primMel("dot", 1, "setAttr dot.scale 0 0 0;") +
             primMel("big", 2,
                     "polyPlane -w 4 -h 4 -sx 20 -sy 20 -ch 0 -n sheet;"
                     "connectAttr sheetShape.visibility bigShape.inMesh;") +
             primMel("none", 2) + primMel("fine", 0));
  startFrame();
  const auto actors = kinePrimActors();
  ASSERT_EQ(actors.size(), 4u);
  EXPECT_EQ(actors[0], nullptr);
  EXPECT_EQ(actors[1], nullptr);
  EXPECT_EQ(actors[2], nullptr);
  ASSERT_NE(actors[3], nullptr);
  EXPECT_EQ(errors().back(), "Cook failure!");
  EXPECT_EQ(scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
  // Frames go on with the one that was built.
  mel("setAttr fine.translateZ 2;");
  frame(2);
  EXPECT_NEAR(kinePrimActors()[3]->getGlobalPose().p.z, 2.0f, 1e-4f);
}

}  // namespace
