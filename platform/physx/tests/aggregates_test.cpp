// Aggregates: their capacity, membership with scenes, the self-collision switch, and releases of a
// whole world in any order.

#include "SdkTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace physx;
using physxtest::BodyScene;

namespace {

class Aggregates : public BodyScene {
 protected:
  void SetUp() override {
    BodyScene::SetUp();
    if (HasFatalFailure()) return;
    scene_->setGravity(PxVec3(0.0f));
  }
  // Two unit boxes overlapping by half their width, out of any scene.
  std::pair<PxRigidDynamic*, PxRigidDynamic*> overlappingPair(float x = 0.0f) {
    return {addBox(PxTransform(PxVec3(x, 0.0f, 0.0f)), PxVec3(0.5f), 1.0f, false),
            addBox(PxTransform(PxVec3(x + 0.5f, 0.0f, 0.0f)), PxVec3(0.5f), 1.0f, false)};
  }
  static float gapOf(const std::pair<PxRigidDynamic*, PxRigidDynamic*>& pair) {
    return pair.second->getGlobalPose().p.x - pair.first->getGlobalPose().p.x;
  }
};

TEST_F(Aggregates, MembersCollideWithOneAnotherOnlyWhenSelfCollisionIsOn) {
  struct Case {
    const char* what;
    bool oneAggregate;
    bool selfCollision;
    bool separate;
  };
  const Case cases[] = {
      {"one aggregate without self-collision", true, false, false},
      {"one aggregate with self-collision", true, true, true},
      {"two aggregates without self-collision", false, false, true},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    const auto pair = overlappingPair(x += 10.0f);
    PxAggregate* first = physics_->createAggregate(4, c.selfCollision);
    PxAggregate* second = c.oneAggregate ? first : physics_->createAggregate(4, c.selfCollision);
    EXPECT_TRUE(first->addActor(*pair.first));
    EXPECT_TRUE(second->addActor(*pair.second));
    scene_->addAggregate(*first);
    if (second != first) scene_->addAggregate(*second);
    run(30, 1.0f / 60.0f);
    if (c.separate) {
      EXPECT_GT(gapOf(pair), 0.95f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(gapOf(pair), 0.5f) << c.what << ": they stay put";
    }
  }
}

TEST_F(Aggregates, ReleasingAnAggregateLeavesItsActorsInTheSceneMeetingOneAnother) {
  const auto pair = overlappingPair();
  PxAggregate* aggregate = physics_->createAggregate(2, false);
  aggregate->addActor(*pair.first);
  aggregate->addActor(*pair.second);
  scene_->addAggregate(*aggregate);
  run(10, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(gapOf(pair), 0.5f);
  aggregate->release();
  EXPECT_EQ(pair.first->getScene(), scene_);
  EXPECT_EQ(pair.first->getAggregate(), nullptr);
  run(30, 1.0f / 60.0f);
  EXPECT_GT(gapOf(pair), 0.95f);
}

TEST_F(Aggregates, AnAggregateOfCapacity120RefusesThe121stActor) {
  PxAggregate* aggregate = physics_->createAggregate(120, false);
  ASSERT_NE(aggregate, nullptr);
  EXPECT_EQ(aggregate->getMaxNbActors(), 120u);
  EXPECT_FALSE(aggregate->getSelfCollision());
  std::vector<PxRigidDynamic*> bodies;
  for (int i = 0; i < 121; ++i)
    bodies.push_back(addBox(PxTransform(PxVec3(float(i), 0.0f, 0.0f)), PxVec3(0.4f), 1.0f, false));
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(aggregate->addActor(*bodies[i])) << i;
  errors_.codes.clear();
  EXPECT_FALSE(aggregate->addActor(*bodies[120]));
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
  EXPECT_EQ(aggregate->getNbActors(), 120u);
  EXPECT_EQ(bodies[120]->getAggregate(), nullptr);
  PxActor* listed[3] = {};
  EXPECT_EQ(aggregate->getActors(listed, 3, 118), 2u);
  EXPECT_EQ(listed[0], bodies[118]);
  EXPECT_EQ(listed[1], bodies[119]);
  // Once one leaves, the 121st fits.
  EXPECT_TRUE(aggregate->removeActor(*bodies[0]));
  EXPECT_TRUE(aggregate->addActor(*bodies[120]));
}

TEST_F(Aggregates, AnAggregateBringsItsActorsIntoAndOutOfAScene) {
  PxRigidDynamic* early = addBox(PxTransform(PxVec3(0.0f)), PxVec3(0.5f), 1.0f, false);
  PxRigidDynamic* late = addBox(PxTransform(PxVec3(5.0f, 0.0f, 0.0f)), PxVec3(0.5f), 1.0f, false);
  PxRigidDynamic* loose = addBox(PxTransform(PxVec3(10.0f, 0.0f, 0.0f)), PxVec3(0.5f));
  PxAggregate* aggregate = physics_->createAggregate(4, false);
  ASSERT_TRUE(aggregate->addActor(*early));
  scene_->addAggregate(*aggregate);
  EXPECT_EQ(aggregate->getScene(), scene_);
  EXPECT_EQ(early->getScene(), scene_);
  ASSERT_TRUE(aggregate->addActor(*late)) << "joining an aggregate in a scene enters the scene";
  EXPECT_EQ(late->getScene(), scene_);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 3u);

  errors_.codes.clear();
  EXPECT_FALSE(aggregate->addActor(*loose)) << "an actor in a scene on its own";
  scene_->removeActor(*early);
  EXPECT_EQ(early->getScene(), scene_) << "members leave with their aggregate";
  scene_->addAggregate(*aggregate);
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(3, PxErrorCode::eINVALID_OPERATION));

  ASSERT_TRUE(aggregate->removeActor(*late));
  EXPECT_EQ(late->getScene(), scene_) << "it stays in the scene on its own";
  EXPECT_FALSE(aggregate->removeActor(*late));
  scene_->removeAggregate(*aggregate);
  EXPECT_EQ(early->getScene(), nullptr);
  EXPECT_EQ(aggregate->getScene(), nullptr);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 2u);
  // A released member leaves its aggregate.
  early->release();
  EXPECT_EQ(aggregate->getNbActors(), 0u);
}

// A ragdoll-like world: meshes and materials shared by shapes, bodies in an aggregate, a joint
// between two of them, a terrain. Whatever order it is released in, nothing is left (the fixture
// counts the SDK's blocks; the sanitizer, Bullet's).
TEST_F(Aggregates, AnyReleaseOrderLeavesNothingBehind) {
  struct World {
    PxTriangleMesh* mesh = nullptr;
    PxMaterial* material = nullptr;
    PxRigidStatic* terrain = nullptr;
    PxRigidDynamic* root = nullptr;
    PxRigidDynamic* limb = nullptr;
    PxAggregate* aggregate = nullptr;
    PxD6Joint* joint = nullptr;
  };
  using Step = std::function<void(World&, PxScene*&)>;
  const std::vector<std::pair<std::string, Step>> steps = {
      {"mesh", [](World& w, PxScene*&) { w.mesh->release(); }},
      {"material", [](World& w, PxScene*&) { w.material->release(); }},
      {"terrain", [](World& w, PxScene*&) { w.terrain->release(); }},
      {"root", [](World& w, PxScene*&) { w.root->release(); }},
      {"limb", [](World& w, PxScene*&) { w.limb->release(); }},
      {"aggregate", [](World& w, PxScene*&) { w.aggregate->release(); }},
      {"joint", [](World& w, PxScene*&) { w.joint->release(); }},
      {"scene",
       [](World&, PxScene*& s) {
         s->release();
         s = nullptr;
       }},
  };
  const std::vector<std::vector<int>> orders = {
      {6, 3, 4, 5, 2, 0, 1, 7},  // joint, bodies, aggregate, terrain, mesh, material, scene
      {0, 1, 5, 3, 6, 4, 2, 7},  // shared things first, the aggregate before its bodies
      {7, 3, 5, 2, 0},           // the scene first; the physics object takes the rest
      {5, 7},                    // the aggregate, the scene; the physics object takes the rest
      {},                        // the physics object takes everything
  };
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation_, PxCookingParams());
  const PxVec3 points[] = {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}};
  const PxU32 triangle[] = {0, 2, 1};
  PxDefaultMemoryOutputStream cooked;
  ASSERT_TRUE(
      cooking->cookTriangleMesh(physxtest::meshDesc<PxTriangleMeshDesc>(points, 3, triangle, 1), cooked));
  cooking->release();

  for (const std::vector<int>& order : orders) {
    if (physics_ == nullptr) {
      physics_ = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation_, scale_);
      scene_ = physics_->createScene(sceneDesc(dispatcher_));
    }
    World w;
    PxDefaultMemoryInputData in(cooked.getData(), cooked.getSize());
    w.mesh = physics_->createTriangleMesh(in);
    w.material = physics_->createMaterial(0.5f, 0.5f, 0.1f);
    w.terrain = physics_->createRigidStatic(PxTransform(PxVec3(0.0f)));
    w.terrain->createShape(PxTriangleMeshGeometry(w.mesh), *w.material);
    scene_->addActor(*w.terrain);
    w.root = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f, 2.0f, 0.0f)));
    w.root->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *w.material);
    w.limb = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f, 3.0f, 0.0f)));
    w.limb->createShape(PxBoxGeometry(0.2f, 0.5f, 0.2f), *w.material);
    w.aggregate = physics_->createAggregate(12, false);
    w.aggregate->addActor(*w.root);
    w.aggregate->addActor(*w.limb);
    scene_->addAggregate(*w.aggregate);
    w.joint = PxD6JointCreate(*physics_, w.root, PxTransform(PxVec3(0, 0.5f, 0)), w.limb,
                              PxTransform(PxVec3(0, -0.5f, 0)));
    ASSERT_TRUE(w.mesh && w.joint);
    run(20, 1.0f / 60.0f);
    std::string done;
    for (int index : order) {
      steps[index].second(w, scene_);
      done += steps[index].first + " ";
      if (scene_ != nullptr) {
        ASSERT_TRUE(step(*scene_, 1.0f / 60.0f)) << done;
      }
    }
    if (scene_ != nullptr) scene_->release();
    scene_ = nullptr;
    physics_->release();
    physics_ = nullptr;
    EXPECT_EQ(physxstub::liveObjectCount(), 2) << "only the foundation and the dispatcher after: " << done;
  }
}

}  // namespace
