// Collision groups in the simulation, and box overlap queries: their filter words, the static and
// dynamic switches, the 16-hit buffer, and the exact test against each kind of shape.

#include "SdkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace physx;
using physxtest::BodyScene;

namespace {

class GroupScene : public BodyScene {
 protected:
  void SetUp() override {
    BodyScene::SetUp();
    PxSetGroupCollisionFlag(2, 0, false);
    PxSetGroupCollisionFlag(2, 1, false);
  }
  void TearDown() override {
    PxSetGroupCollisionFlag(2, 0, true);
    PxSetGroupCollisionFlag(2, 1, true);
    BodyScene::TearDown();
  }
};

TEST_F(GroupScene, AGroupTwoBoxFallsThroughGroupZeroButLandsOnGroupTwo) {
  addGroundPlane();
  // A group-0 box on the ground, and a group-2 box dropped onto it.
  PxRigidDynamic* plain = addBox(PxTransform(PxVec3(0.0f, 0.5f, 0.0f)), PxVec3(0.5f));
  PxRigidDynamic* ghost = addBox(PxTransform(PxVec3(0.0f, 3.0f, 0.0f)), PxVec3(0.5f));
  PxSetGroup(*ghost, 2);
  EXPECT_EQ(PxGetGroup(*ghost), 2u);
  EXPECT_EQ(PxGetGroup(*plain), 0u);
  // A static group-2 box, and a group-2 box dropped onto it.
  PxRigidStatic* shelf = physics_->createRigidStatic(PxTransform(PxVec3(10.0f, 0.5f, 0.0f)));
  shelf->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material_);
  PxSetGroup(*shelf, 2);
  scene_->addActor(*shelf);
  PxRigidDynamic* lander = addBox(PxTransform(PxVec3(10.0f, 3.0f, 0.0f)), PxVec3(0.5f));
  PxSetGroup(*lander, 2);

  run(120, 1.0f / 60.0f);
  EXPECT_LT(ghost->getGlobalPose().p.y, -5.0f) << "through the box and the plane";
  EXPECT_NEAR(plain->getGlobalPose().p.y, 0.5f, 0.01f) << "the group-0 box never felt it";
  EXPECT_NEAR(lander->getGlobalPose().p.y, 1.5f, 0.01f) << "group 2 meets group 2";
}

TEST_F(GroupScene, AShapeMovedIntoAnotherGroupChangesItsPairsFromTheNextStep) {
  addGroundPlane();
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.0f, 0.5f, 0.0f)), PxVec3(0.5f));
  run(30, 1.0f / 60.0f);
  EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.01f);
  PxSetGroup(*box, 2);
  run(30, 1.0f / 60.0f);
  EXPECT_LT(box->getGlobalPose().p.y, 0.0f);
  errors_.codes.clear();
  PxSetGroup(*box, 32);
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER});
}

// A row of unit boxes along x, created in order, added to the scene in reverse.
class QueryScene : public BodyScene {
 protected:
  std::vector<PxRigidActor*> row(int count, bool dynamic) {
    std::vector<PxRigidActor*> actors;
    for (int i = 0; i < count; ++i) {
      const PxTransform pose(PxVec3(float(i), 0.0f, 0.0f));
      PxRigidActor* actor = dynamic ? static_cast<PxRigidActor*>(physics_->createRigidDynamic(pose))
                                    : static_cast<PxRigidActor*>(physics_->createRigidStatic(pose));
      actor->createShape(PxBoxGeometry(0.4f, 0.4f, 0.4f), *material_);
      actors.push_back(actor);
    }
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) scene_->addActor(**it);
    return actors;
  }
  static PxShape* shapeOf(PxRigidActor* actor) {
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1);
    return shape;
  }
  // A box over x from `from` to `to` (centres of the row), thin in y and z.
  static PxBoxGeometry span(float from, float to) {
    return PxBoxGeometry(0.5f * (to - from) + 0.1f, 0.1f, 0.1f);
  }
  static PxTransform spanPose(float from, float to) {
    return PxTransform(PxVec3(0.5f * (from + to), 0.0f, 0.0f));
  }
};

TEST_F(QueryScene, OverlapsStopAtTheBufferWithTheFirstShapesInCreationOrderAndMinusOne) {
  const std::vector<PxRigidActor*> boxes = row(20, true);
  const PxFilterData any(1, 0, 0, 0);
  for (PxRigidActor* box : boxes) shapeOf(box)->setQueryFilterData(any);
  PxShape* hits[16] = {};
  const PxSceneQueryFilterData filter(any,
                                      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  EXPECT_EQ(scene_->overlapMultiple(span(0, 19), spanPose(0, 19), hits, 16, filter), -1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(hits[i], shapeOf(boxes[i])) << i;

  std::fill(std::begin(hits), std::end(hits), nullptr);
  EXPECT_EQ(scene_->overlapMultiple(span(4, 19), spanPose(4, 19), hits, 16, filter), 16) << "exactly full";
  EXPECT_EQ(hits[0], shapeOf(boxes[4]));
  EXPECT_EQ(hits[15], shapeOf(boxes[19]));
  EXPECT_EQ(scene_->overlapMultiple(span(6, 8), spanPose(6, 8), hits, 16, filter), 3);
  EXPECT_EQ(scene_->overlapMultiple(span(6, 8), spanPose(6, 8), hits, 0, filter), -1);
  EXPECT_EQ(scene_->overlapMultiple(PxBoxGeometry(0.05f, 0.05f, 0.05f), PxTransform(PxVec3(0.5f, 0.0f, 0.0f)),
                                    hits, 16, filter),
            0)
      << "between two boxes";

  PxShape* first = nullptr;
  EXPECT_TRUE(scene_->overlapAny(span(3, 12), spanPose(3, 12), first, filter));
  EXPECT_EQ(first, shapeOf(boxes[3]));
  EXPECT_FALSE(scene_->overlapAny(span(30, 40), spanPose(30, 40), first, filter));
  EXPECT_EQ(first, nullptr);
}

TEST_F(QueryScene, OverlapsFilterByQueryWordsAndActorKind) {
  const std::vector<PxRigidActor*> statics = row(4, false);
  // Query words 0, 1, 2 and 3 on boxes 0 to 3.
  for (PxU32 i = 0; i < 4; ++i) shapeOf(statics[i])->setQueryFilterData(PxFilterData(i, 0, 0, 0));
  PxRigidDynamic* mover = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f, 0.5f, 0.0f)));
  mover->createShape(PxBoxGeometry(0.5f, 0.05f, 0.5f), *material_)
      ->setQueryFilterData(PxFilterData(1, 0, 0, 0));
  mover->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  scene_->addActor(*mover);

  struct Case {
    PxFilterData data;
    PxSceneQueryFilterFlags kinds;
    std::vector<PxShape*> expected;
  };
  const PxSceneQueryFilterFlags both = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
  const Case cases[] = {
      {PxFilterData(1, 0, 0, 0), both, {shapeOf(statics[1]), shapeOf(statics[3]), shapeOf(mover)}},
      {PxFilterData(2, 0, 0, 0), both, {shapeOf(statics[2]), shapeOf(statics[3])}},
      {PxFilterData(),
       both,
       {shapeOf(statics[0]), shapeOf(statics[1]), shapeOf(statics[2]), shapeOf(statics[3]), shapeOf(mover)}},
      {PxFilterData(1, 0, 0, 0), PxSceneQueryFilterFlag::eSTATIC, {shapeOf(statics[1]), shapeOf(statics[3])}},
      {PxFilterData(1, 0, 0, 0), PxSceneQueryFilterFlag::eDYNAMIC, {shapeOf(mover)}},
      {PxFilterData(0, 4, 0, 0), both, {}},
  };
  for (const Case& c : cases) {
    PxShape* hits[16] = {};
    const PxI32 n =
        scene_->overlapMultiple(PxBoxGeometry(2.0f, 0.45f, 0.45f), PxTransform(PxVec3(1.5f, 0.0f, 0.0f)),
                                hits, 16, PxSceneQueryFilterData(c.data, c.kinds));
    ASSERT_EQ(n, PxI32(c.expected.size())) << c.data.word0 << "/" << c.data.word1;
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(hits[i], c.expected[i]) << i;
  }
}

TEST_F(QueryScene, QueriesSeeBodiesWhereTheLastStepLeftThem) {
  PxRigidDynamic* faller = addBox(PxTransform(PxVec3(0.0f, 10.0f, 0.0f)), PxVec3(0.5f));
  const PxBoxGeometry probe(0.6f, 0.6f, 0.6f);
  PxShape* hit = nullptr;
  ASSERT_TRUE(scene_->overlapAny(probe, PxTransform(PxVec3(0.0f, 10.0f, 0.0f)), hit));
  run(10, 0.1f);
  const PxVec3 now = faller->getGlobalPose().p;
  EXPECT_FALSE(scene_->overlapAny(probe, PxTransform(PxVec3(0.0f, 10.0f, 0.0f)), hit));
  EXPECT_TRUE(scene_->overlapAny(probe, PxTransform(now), hit));
  faller->setGlobalPose(PxTransform(PxVec3(20.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(scene_->overlapAny(probe, PxTransform(PxVec3(20.0f, 0.0f, 0.0f)), hit))
      << "teleports are seen at once";
}

// One shape of each kind against query boxes that touch it, cross it or miss it.
TEST_F(QueryScene, TheQueryBoxIsTestedExactlyAgainstEachKindOfShape) {
  // A cooked tetrahedron and a single big triangle (as a mesh) for the mesh kinds.
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation_, PxCookingParams());
  ASSERT_NE(cooking, nullptr);
  const PxVec3 tetraPoints[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const PxU32 tetraFaces[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  PxConvexMesh* tetra = physxtest::cookMesh(
      *cooking, *physics_, physxtest::meshDesc<PxConvexMeshDesc>(tetraPoints, 4, tetraFaces, 4));
  const PxVec3 trianglePoints[] = {{-10, 0, -10}, {10, 0, -10}, {0, 0, 10}};
  const PxU32 triangle[] = {0, 2, 1};
  PxTriangleMesh* sheet = physxtest::cookMesh(
      *cooking, *physics_, physxtest::meshDesc<PxTriangleMeshDesc>(trianglePoints, 3, triangle, 1));
  cooking->release();
  ASSERT_TRUE(tetra && sheet);

  const PxReal s = std::sqrt(0.5f);
  const PxQuat quarterZ(0.0f, 0.0f, s, s);
  const PxQuat eighthZ(0.7853982f, PxVec3(0.0f, 0.0f, 1.0f));
  struct Case {
    const char* what;
    const PxGeometry* shape;
    PxTransform shapePose;
    PxVec3 half;
    PxTransform queryPose;
    bool overlaps;
  };
  PxBoxGeometry unitBox(1.0f, 1.0f, 1.0f);
  PxSphereGeometry ball(1.0f);
  PxPlaneGeometry plane;
  PxConvexMeshGeometry tetraGeometry(tetra);
  PxTriangleMeshGeometry sheetGeometry(sheet);
  const PxTransform origin;
  const Case cases[] = {
      {"box, faces touching", &unitBox, origin, PxVec3(0.5f), PxTransform(PxVec3(1.5f, 0, 0)), true},
      {"box, faces apart", &unitBox, origin, PxVec3(0.5f), PxTransform(PxVec3(1.51f, 0, 0)), false},
      // Turned 45 degrees, the query's corner reaches 0.71 towards the box, to x = 0.89.
      {"box, a turned query's corner in", &unitBox, origin, PxVec3(0.5f),
       PxTransform(PxVec3(1.6f, 0, 0), eighthZ), true},
      // Inside the bounds of the turned box, outside its face x + y = 1.41.
      {"turned box, query past its face", &unitBox, PxTransform(PxVec3(0.0f), eighthZ), PxVec3(0.5f),
       PxTransform(PxVec3(1.25f, 1.25f, 0)), false},
      {"turned box, query at its face", &unitBox, PxTransform(PxVec3(0.0f), eighthZ), PxVec3(0.5f),
       PxTransform(PxVec3(1.15f, 1.15f, 0)), true},
      {"sphere, box corner near", &ball, origin, PxVec3(0.5f), PxTransform(PxVec3(1.2f, 1.2f, 0.0f)), true},
      {"sphere, box corner past", &ball, origin, PxVec3(0.5f), PxTransform(PxVec3(1.3f, 1.3f, 0.0f)), false},
      {"ground plane, above", &plane, PxTransform(PxVec3(0.0f), quarterZ), PxVec3(0.5f),
       PxTransform(PxVec3(0, 0.51f, 0)), false},
      {"ground plane, resting", &plane, PxTransform(PxVec3(0.0f), quarterZ), PxVec3(0.5f),
       PxTransform(PxVec3(0, 0.5f, 0)), true},
      {"ground plane, deep below", &plane, PxTransform(PxVec3(0.0f), quarterZ), PxVec3(0.5f),
       PxTransform(PxVec3(0, -50.0f, 0)), true},
      {"tetrahedron, inside", &tetraGeometry, origin, PxVec3(0.1f), PxTransform(PxVec3(0.3f, 0.3f, 0.3f)),
       true},
      {"tetrahedron, beyond its slanted face", &tetraGeometry, origin, PxVec3(0.1f),
       PxTransform(PxVec3(0.9f, 0.9f, 0.9f)), false},
      {"triangle, crossing it", &sheetGeometry, origin, PxVec3(0.5f), PxTransform(PxVec3(0, 0.2f, 0)), true},
      {"triangle, above it", &sheetGeometry, origin, PxVec3(0.5f), PxTransform(PxVec3(0, 0.6f, 0)), false},
      {"triangle, beside its edge", &sheetGeometry, origin, PxVec3(0.5f), PxTransform(PxVec3(0, 0, 12.0f)),
       false},
  };
  for (const Case& c : cases) {
    PxRigidStatic* actor = physics_->createRigidStatic(c.shapePose);
    ASSERT_NE(actor->createShape(*c.shape, *material_), nullptr) << c.what;
    scene_->addActor(*actor);
    PxShape* hit = nullptr;
    EXPECT_EQ(scene_->overlapAny(PxBoxGeometry(c.half), c.queryPose, hit), c.overlaps) << c.what;
    actor->release();
  }
  tetra->release();
  sheet->release();
}

}  // namespace
