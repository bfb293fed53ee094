// The ground that bodies land on: the default plane y = 0 with the settings node's contact values,
// nothing with `noTerrain`, the scene's HrdTerrain meshes cooked in its place (added, removed or
// animated during playback), all through real post steps.

#include "physics/ActorTag.h"
#include "physics/TerrainActors.h"

#include <maya/MMatrix.h>

#include "PhysicsSceneFixture.h"

namespace {

using namespace physicstest;

// Reads one material, the first of the actor's first shape, so the actor needs at least one shape.
// The pointer is borrowed: getMaterials adds no reference, so callers must not release it.
physx::PxMaterial* materialOf(const physx::PxRigidActor& actor) {
  physx::PxMaterial* material = nullptr;
  shapesOf(actor)[0]->getMaterials(&material, 1);
  return material;
}

// Shared by the plane and the cooked meshes, which must carry the same filter word and tag. The
// ASSERT checks return from this helper alone; after a fatal failure here the calling test still
// runs on.
void expectGroundShape(const physx::PxRigidActor& actor) {
  ASSERT_EQ(actor.getNbShapes(), 1u);
  physx::PxShape* shape = shapesOf(actor)[0];
  EXPECT_EQ(shape->getQueryFilterData().word0, 1u);
  const auto* tag = static_cast<const throng::ActorTag*>(shape->userData);
  ASSERT_NE(tag, nullptr);
  EXPECT_STREQ(tag->name.asChar(), "_TERRAIN_");
  EXPECT_TRUE(tag->node.isNull());
  EXPECT_EQ(tag->id, -1);
}

// A flat 20 x 20 terrain mesh "groundShape" at height `y` under an HrdTerrain "terrain".
void addTerrain(double y, const std::string& values = "") {
  // `values` comes last because its setAttr commands name the terrain node created just before.
  // The node names are fixed, so call this once per scene.
  PhysicsScene::mel(
      "polyPlane -w 20 -h 20 -sx 4 -sy 4 -ch 0 -n ground; setAttr ground.translateY " + std::to_string(y) +
      "; createNode HrdTerrain -n terrain; connectAttr groundShape.outMesh terrain.terrain;" + values);
}

using Ground = PhysicsScene;

TEST_F(Ground, WithoutTerrainABoxLandsOnTheDefaultPlane) {
  buildWorld(
      "setAttr throngGlobal.dynamicFrc 0.3; setAttr throngGlobal.staticFrc 0.7;"
      "setAttr throngGlobal.restitution 0;");
  startFrame();
  physx::PxRigidStatic* plane = throng::groundPlaneActor();
  ASSERT_NE(plane, nullptr);
  EXPECT_TRUE(throng::terrainActors().empty());
  expectGroundShape(*plane);
  EXPECT_EQ(shapesOf(*plane)[0]->getGeometryType(), physx::PxGeometryType::ePLANE);
  // The SDK's plane x = 0 turned a quarter about z: the plane y = 0, facing up.
  const physx::PxTransform pose = plane->getGlobalPose();
  // A quaternion holds half the angle: 90 degrees about z gives z = w = sin 45 = 0.7071, which
  // turns the normal (1, 0, 0) into (0, 1, 0).
  EXPECT_NEAR(pose.q.z, std::sin(M_PI / 4), 1e-6);
  EXPECT_NEAR(pose.q.w, std::cos(M_PI / 4), 1e-6);
  EXPECT_EQ(pose.p, physx::PxVec3(0.0f));
  const physx::PxMaterial* material = materialOf(*plane);
  EXPECT_FLOAT_EQ(material->getDynamicFriction(), 0.3f);
  EXPECT_FLOAT_EQ(material->getStaticFriction(), 0.7f);
  EXPECT_FLOAT_EQ(material->getRestitution(), 0.0f);

  // The second vector holds half extents, so a box at rest on y = 0 has its centre at 0.5.
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 5.0f, 0.0f), physx::PxVec3(0.5f));
  frames(2, 40);
  EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.02f);
  // A second start frame keeps one plane.
  startFrame();
  EXPECT_NE(throng::groundPlaneActor(), nullptr);
  // The pointer check above would pass with a leftover plane still in the scene; the count of
  // static actors would then be 2.
  EXPECT_EQ(scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);
}

TEST_F(Ground, NoTerrainMeansNoGroundAtAll) {
  buildWorld("setAttr throngGlobal.noTerrain 1;");
  // A terrain is present too, so the test shows that `noTerrain` suppresses the meshes as well as
  // the plane.
  addTerrain(0.0);
  startFrame();
  EXPECT_EQ(throng::groundPlaneActor(), nullptr);
  EXPECT_TRUE(throng::terrainActors().empty());
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 5.0f, 0.0f), physx::PxVec3(0.5f));
  frames(2, 20);
  // Plane or mesh would have held the centre at 0.5, so a height below -2 means the box fell
  // through both places.
  EXPECT_LT(box->getGlobalPose().p.y, -2.0f);
  EXPECT_EQ(scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC), 0u);
}

TEST_F(Ground, TerrainTakesThePlanesPlaceDuringPlaybackAndLeavesNothingWhenRemoved) {
  buildWorld();
  startFrame();
  ASSERT_NE(throng::groundPlaneActor(), nullptr);
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 6.0f, 0.0f), physx::PxVec3(0.5f));
  // Added after the start frame, while the box is still well above y = 2, so the swap has to
  // happen in the step of frame 2.
  addTerrain(2.0, "setAttr terrain.staticFriction 0.8; setAttr terrain.dynamicFriction 0.3;");
  frame(2);
  EXPECT_EQ(throng::groundPlaneActor(), nullptr);
  ASSERT_EQ(throng::terrainActors().size(), 1u);
  physx::PxRigidStatic* terrain = throng::terrainActors()[0];
  ASSERT_NE(terrain, nullptr);
  expectGroundShape(*terrain);
  EXPECT_EQ(shapesOf(*terrain)[0]->getGeometryType(), physx::PxGeometryType::eTRIANGLEMESH);
  EXPECT_FLOAT_EQ(materialOf(*terrain)->getStaticFriction(), 0.8f);
  EXPECT_FLOAT_EQ(materialOf(*terrain)->getDynamicFriction(), 0.3f);
  // Resting on the raised mesh puts the centre at 2 + 0.5 = 2.5; with the transform ignored it
  // would settle at 0.5.
  frames(3, 40);
  // Cooked in world space: the mesh's height counts.
  EXPECT_NEAR(box->getGlobalPose().p.y, 2.5f, 0.03f);

  mel("delete terrain;");
  frame(41);
  EXPECT_TRUE(throng::terrainActors().empty());
  // Removing the terrain does not restore the plane in mid-playback, so the box drops from 2.5
  // past y = 0.
  EXPECT_EQ(throng::groundPlaneActor(), nullptr);
  frames(42, 60);
  EXPECT_LT(box->getGlobalPose().p.y, -2.0f);
  // The next start frame brings the plane back.
  startFrame();
  EXPECT_NE(throng::groundPlaneActor(), nullptr);
}

TEST_F(Ground, AnAnimatedTerrainIsCookedAgainEveryFrameWithTheGroundValues) {
  buildWorld(
      "setAttr throngGlobal.dynamicFrc 0.2; setAttr throngGlobal.staticFrc 0.4;"
      "setAttr throngGlobal.restitution 0;");
  addTerrain(0.0, "setAttr terrain.isAnim 1; setAttr terrain.staticFriction 0.8;");
  startFrame();
  ASSERT_EQ(throng::terrainActors().size(), 1u);
  // The start frame still uses the terrain node's own friction, 0.8; the checks after playback
  // expect the settings node's 0.4 and 0.2 instead.
  EXPECT_FLOAT_EQ(materialOf(*throng::terrainActors()[0])->getStaticFriction(), 0.8f);
  physx::PxRigidDynamic* box = dropBox(physx::PxVec3(0.0f, 8.0f, 0.0f), physx::PxVec3(0.5f));
  // Raised while the box is at 8, so the surface comes up beneath it and the box rests at 3 + 0.5
  // = 3.5.
  mel("setAttr ground.translateY 3;");
  frames(2, 40);
  // Still one actor after many frames: each new cooking replaces the last instead of adding to it.
  ASSERT_EQ(throng::terrainActors().size(), 1u);
  EXPECT_NEAR(box->getGlobalPose().p.y, 3.5f, 0.03f);
  EXPECT_FLOAT_EQ(materialOf(*throng::terrainActors()[0])->getStaticFriction(), 0.4f);
  EXPECT_FLOAT_EQ(materialOf(*throng::terrainActors()[0])->getDynamicFriction(), 0.2f);
}

TEST_F(Ground, UnloadingThePlugInReleasesTheGroundBeforeTheWorld) {
  buildWorld();
  addTerrain(0.0);
  startFrame();
  ASSERT_EQ(throng::terrainActors().size(), 1u);
  // Emptying the scene first leaves none of the plug-in's nodes in it when the plug-in is
  // unloaded.
  mhost::Scene::current().newScene();
  throng::uninitializeThrong(plugin_);
  EXPECT_TRUE(throng::terrainActors().empty());
  EXPECT_EQ(throng::groundPlaneActor(), nullptr);
  // Loaded again, the first start frame builds in the new world.
  loadPlugin();
  buildWorld();
  addTerrain(0.0);
  startFrame();
  ASSERT_EQ(throng::terrainActors().size(), 1u);
  ASSERT_NE(throng::terrainActors()[0], nullptr);
  // Comparing scenes proves that the actor belongs to the rebuilt world and is not a pointer kept
  // from the old one.
  EXPECT_EQ(throng::terrainActors()[0]->getScene(), &scene());
}

}  // namespace
