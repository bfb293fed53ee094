#include "SdkTestSupport.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace physx;
using physxtest::CountingAllocator;
using physxtest::HeldDispatcher;
using physxtest::RecordingErrorCallback;
using physxtest::SdkWorld;

namespace {

TEST_F(SdkWorld, KeepsWhatItWasMadeWith) {
  EXPECT_EQ(&physics_->getFoundation(), foundation_);
  EXPECT_EQ(&foundation_->getErrorCallback(), &errors_);
  EXPECT_EQ(physics_->getTolerancesScale().length, 5.0f);
  EXPECT_EQ(physics_->getTolerancesScale().mass, 1000.0f);
  EXPECT_EQ(physics_->getTolerancesScale().speed, 10.0f);
  EXPECT_EQ(scene_->getGravity(), PxVec3(0.0f, -9.81f, 0.0f));
  EXPECT_EQ(scene_->getFilterShader(), &PxDefaultSimulationFilterShader);
  EXPECT_EQ(scene_->getCpuDispatcher(), dispatcher_);
  EXPECT_EQ(&scene_->getPhysics(), physics_);
  EXPECT_EQ(dispatcher_->getWorkerCount(), 1u);
  EXPECT_EQ(physxstub::liveObjectCount(), 4);
  // Every SDK object took its memory from the application's allocator.
  EXPECT_EQ(allocator_.outstanding, 4);
}

TEST_F(SdkWorld, AnEmptySceneStepsAndKeepsItsSettings) {
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(step(*scene_, 1.0f / 30.0f)) << "step " << i;
  EXPECT_EQ(scene_->getGravity(), PxVec3(0.0f, -9.81f, 0.0f));
  EXPECT_EQ(physxstub::bulletWorldOf(*scene_)->getGravity(), btVector3(0.0f, -9.81f, 0.0f));
  EXPECT_EQ(physxstub::bulletWorldOf(*scene_)->getNumCollisionObjects(), 0);
  EXPECT_TRUE(errors_.codes.empty());
}

// A free body under the scene's gravity. Each simulate is one step of exactly dt with
// semi-implicit Euler (v += g dt, then y += v dt), so after n steps from rest
// y = y0 - g dt^2 n (n + 1) / 2, within g t dt / 2 of the continuous 1/2 g t^2.
class FallingBody : public SdkWorld {
 protected:
  void SetUp() override {
    SdkWorld::SetUp();
    if (HasFatalFailure()) return;
    shape_ = std::make_unique<btSphereShape>(1.0f);
    btVector3 inertia(0, 0, 0);
    shape_->calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape_.get(), inertia);
    info.m_startWorldTransform.setOrigin(btVector3(0.0f, kStartHeight, 0.0f));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setActivationState(DISABLE_DEACTIVATION);
    physxstub::bulletWorldOf(*scene_)->addRigidBody(body_.get());
  }
  void TearDown() override {
    if (body_) physxstub::bulletWorldOf(*scene_)->removeRigidBody(body_.get());
    SdkWorld::TearDown();
  }
  float height() const { return body_->getCenterOfMassPosition().y(); }
  float fallSpeed() const { return -body_->getLinearVelocity().y(); }

  static constexpr float kStartHeight = 100.0f;
  std::unique_ptr<btSphereShape> shape_;
  std::unique_ptr<btRigidBody> body_;
};

TEST_F(FallingBody, FallsHalfGTSquared) {
  const float g = 9.81f;
  const float dt = 0.01f;
  const int n = 100;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(step(*scene_, dt));
  const float t = n * dt;
  EXPECT_NEAR(height(), kStartHeight - g * dt * dt * n * (n + 1) / 2.0f, 1e-3f);
  EXPECT_NEAR(height(), kStartHeight - 0.5f * g * t * t, 0.5f * g * t * dt + 1e-3f);
  EXPECT_NEAR(fallSpeed(), g * t, 1e-3f);
}

TEST_F(FallingBody, AGravityChangeReachesBodiesAlreadyInTheScene) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(step(*scene_, 0.1f));
  scene_->setGravity(PxVec3(0.0f, -20.0f, 0.0f));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(step(*scene_, 0.1f));
  EXPECT_NEAR(fallSpeed(), 9.81f * 1.0f + 20.0f * 1.0f, 1e-3f);
  EXPECT_EQ(scene_->getGravity(), PxVec3(0.0f, -20.0f, 0.0f));
}

TEST_F(SdkWorld, TheStepRunsOnTheDispatcherAndFetchWaitsForIt) {
  HeldDispatcher held;
  PxScene* scene = physics_->createScene(sceneDesc(&held));
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(scene->fetchResults(false)) << "no step started";
  scene->simulate(0.1f);
  EXPECT_EQ(held.names, std::vector<std::string>{"PxScene::simulate"});
  EXPECT_FALSE(scene->fetchResults(false)) << "the step has not run";
  // The scene is not to be changed while its step runs.
  scene->setGravity(PxVec3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(scene->getGravity(), PxVec3(0.0f, -9.81f, 0.0f));
  held.runAll();
  EXPECT_TRUE(scene->fetchResults(false));
  EXPECT_FALSE(scene->fetchResults(false)) << "results are fetched once";
  scene->release();
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
}

TEST_F(SdkWorld, AWaitingFetchRunsAStepTheDispatcherHasNotBegunAndTheStepRunsOnce) {
  struct Counter : PxBaseTask {
    void run() override { ++runs; }
    const char* getName() const override { return "count"; }
    void release() override {}
    int runs = 0;
  };
  HeldDispatcher held;
  PxScene* scene = physics_->createScene(sceneDesc(&held));
  Counter completion;
  scene->simulate(0.1f, &completion);
  EXPECT_TRUE(scene->fetchResults(true)) << "the waiting thread ran it";
  EXPECT_EQ(completion.runs, 1);
  // The dispatcher still holds the first task while the next step starts.
  scene->simulate(0.1f, &completion);
  EXPECT_EQ(held.names.size(), 2u);
  held.runAll();
  EXPECT_EQ(completion.runs, 2) << "the first task found its step taken; the second ran";
  EXPECT_TRUE(scene->fetchResults(false));
  scene->release();
  EXPECT_TRUE(errors_.codes.empty());
}

TEST_F(SdkWorld, TheDefaultDispatcherRunsTasksOnItsWorker) {
  struct ThreadProbe : PxBaseTask {
    void run() override { ranOn = std::this_thread::get_id(); }
    const char* getName() const override { return "probe"; }
    void release() override { released = true; }
    std::thread::id ranOn;
    bool released = false;
  };
  ThreadProbe onWorker, inline0;
  dispatcher_->submitTask(onWorker);
  // Releasing the dispatcher runs what it was given before its worker stops.
  dispatcher_->release();
  dispatcher_ = nullptr;
  EXPECT_TRUE(onWorker.released);
  EXPECT_NE(onWorker.ranOn, std::this_thread::get_id());

  PxDefaultCpuDispatcher* noWorkers = PxDefaultCpuDispatcherCreate(0);
  ASSERT_NE(noWorkers, nullptr);
  noWorkers->submitTask(inline0);
  EXPECT_TRUE(inline0.released);
  EXPECT_EQ(inline0.ranOn, std::this_thread::get_id());
  noWorkers->release();
  scene_->release();
  scene_ = nullptr;
}

TEST_F(SdkWorld, SimulateRefusesBadTimesAndOverlappingSteps) {
  const float badTimes[] = {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
  for (float dt : badTimes) {
    errors_.codes.clear();
    scene_->simulate(dt);
    EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER}) << dt;
    EXPECT_FALSE(scene_->fetchResults(true)) << "nothing started for " << dt;
  }
  errors_.codes.clear();
  scene_->simulate(0.1f);
  scene_->simulate(0.1f);
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
  EXPECT_TRUE(scene_->fetchResults(true));
  EXPECT_FALSE(scene_->fetchResults(true));
  // Releasing a scene whose step is on its way waits for the step.
  scene_->simulate(0.1f);
  scene_->release();
  scene_ = nullptr;
}

TEST_F(SdkWorld, ReleaseGoesChildrenFirst) {
  PxScene* second = physics_->createScene(sceneDesc(dispatcher_));
  ASSERT_NE(second, nullptr);
  physxstub::takeReleaseLog();
  // The foundation stays while objects built on it are alive.
  foundation_->release();
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
  EXPECT_EQ(physxstub::liveObjectCount(), 5);
  // The physics object takes its remaining scenes with it, newest first.
  physics_->release();
  physics_ = nullptr;
  scene_ = nullptr;
  EXPECT_EQ(physxstub::takeReleaseLog(), (std::vector<std::string>{"PxScene", "PxScene", "PxPhysics"}));
  foundation_->release();
  EXPECT_EQ(physxstub::liveObjectCount(), 2) << "the dispatcher still holds the foundation";
  dispatcher_->release();
  dispatcher_ = nullptr;
  foundation_->release();
  foundation_ = nullptr;
  EXPECT_EQ(physxstub::takeReleaseLog(),
            (std::vector<std::string>{"PxDefaultCpuDispatcher", "PxFoundation"}));
}

TEST_F(SdkWorld, CreationRefusesWhatTheSdkRefuses) {
  RecordingErrorCallback otherErrors;
  EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator_, otherErrors), nullptr) << "one per process";
  EXPECT_EQ(PxCreateBasePhysics(0x03010000, *foundation_, scale_), nullptr);
  PxTolerancesScale flat;
  flat.length = 0.0f;
  EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation_, flat), nullptr);
  EXPECT_EQ(otherErrors.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>(2, PxErrorCode::eINVALID_PARAMETER));

  // Each thing a scene needs, missing or wrong in turn.
  static const int kWord = 7;
  const std::vector<void (*)(PxSceneDesc&)> breakages = {
      [](PxSceneDesc& d) { d.filterShader = nullptr; },
      [](PxSceneDesc& d) { d.cpuDispatcher = nullptr; },
      [](PxSceneDesc& d) { d.gravity.y = std::numeric_limits<float>::quiet_NaN(); },
      [](PxSceneDesc& d) { d.filterShaderData = &kWord; },
      [](PxSceneDesc& d) { d.filterShaderDataSize = 4; },
  };
  for (std::size_t i = 0; i < breakages.size(); ++i) {
    PxSceneDesc desc = sceneDesc(dispatcher_);
    ASSERT_TRUE(desc.isValid());
    breakages[i](desc);
    EXPECT_FALSE(desc.isValid()) << i;
    errors_.codes.clear();
    EXPECT_EQ(physics_->createScene(desc), nullptr) << i;
    EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER}) << i;
  }
  EXPECT_EQ(physxstub::liveObjectCount(), 4);
}

TEST(SdkFoundation, AVersionMismatchFailsAndIsReported) {
  PxDefaultAllocator allocator;
  RecordingErrorCallback errors;
  EXPECT_EQ(PxCreateFoundation(0x03030000, allocator, errors), nullptr);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_EQ(errors.codes[0], PxErrorCode::eINVALID_PARAMETER);
  EXPECT_NE(errors.messages[0].find("0x03020000"), std::string::npos) << errors.messages[0];
  EXPECT_EQ(physxstub::liveObjectCount(), 0);
  // Nothing else can start without a foundation.
  EXPECT_EQ(PxDefaultCpuDispatcherCreate(1), nullptr);
}

// Each creation the harness can make fail, as the start of the world meets it.
TEST(SdkFailureInjection, EachArmedCallFailsOnceAndCreatesNothing) {
  const std::vector<std::string> calls = {
      "PxCreateFoundation", "PxCreateBasePhysics",          "PxCreatePhysics",
      "PxInitExtensions",   "PxDefaultCpuDispatcherCreate", "PxPhysics::createScene"};
  PxDefaultAllocator allocator;
  RecordingErrorCallback errors;
  for (const std::string& call : calls) {
    ASSERT_TRUE(physxstub::failNext(call)) << call;
    std::string failedAt;
    for (int attempt = 0; attempt < 2; ++attempt) {
      PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
      PxPhysics* physics =
          foundation ? PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale()) : nullptr;
      if (physics && call == "PxCreatePhysics") {
        physics->release();
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
      }
      const bool extensions = physics && PxInitExtensions(*physics);
      PxDefaultCpuDispatcher* dispatcher = extensions ? PxDefaultCpuDispatcherCreate(1) : nullptr;
      PxScene* scene = nullptr;
      if (dispatcher) {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.cpuDispatcher = dispatcher;
        desc.filterShader = PxDefaultSimulationFilterShader;
        scene = physics->createScene(desc);
      }
      if (attempt == 0) {
        EXPECT_EQ(scene, nullptr) << call;
        EXPECT_EQ(physxstub::liveObjectCount(),
                  (foundation != nullptr) + (physics != nullptr) + (dispatcher != nullptr))
            << call;
      } else {
        EXPECT_NE(scene, nullptr) << call << " fails once only";
      }
      if (scene) scene->release();
      if (dispatcher) dispatcher->release();
      if (extensions) PxCloseExtensions();
      if (physics) physics->release();
      if (foundation) foundation->release();
      ASSERT_EQ(physxstub::liveObjectCount(), 0);
    }
  }
  EXPECT_TRUE(errors.codes.empty()) << "an injected failure is silent, as a missing library is";
  EXPECT_FALSE(physxstub::failNext("PxCreateCooking")) << "unknown names arm nothing";
}

TEST(SdkExtensions, OpenOnOnePhysicsObjectAndClosedWithIt) {
  PxDefaultAllocator allocator;
  RecordingErrorCallback errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  ASSERT_NE(foundation, nullptr);
  PxPhysics* first = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  PxPhysics* second = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(PxInitExtensions(*first));
  EXPECT_TRUE(PxInitExtensions(*first));
  EXPECT_FALSE(PxInitExtensions(*second));
  first->release();
  EXPECT_TRUE(PxInitExtensions(*second)) << "releasing the physics object closed them";
  PxCloseExtensions();
  PxCloseExtensions();
  second->release();
  foundation->release();
  EXPECT_EQ(errors.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION});
}

class GroupTable : public ::testing::Test {
 protected:
  void TearDown() override {
    for (PxU16 a = 0; a < 32; ++a)
      for (PxU16 b = 0; b < 32; ++b) PxSetGroupCollisionFlag(a, b, true);
  }
  static PxFilterFlags filter(PxU32 group0, PxU32 group1, PxPairFlags* pairFlags) {
    return PxDefaultSimulationFilterShader(0, PxFilterData(group0, 0, 0, 0), 0, PxFilterData(group1, 0, 0, 0),
                                           *pairFlags, nullptr, 0);
  }
};

TEST_F(GroupTable, SwitchedOffPairsAreSuppressedInBothOrders) {
  for (PxU16 a = 0; a < 32; ++a)
    for (PxU16 b = 0; b < 32; ++b) ASSERT_TRUE(PxGetGroupCollisionFlag(a, b)) << a << "," << b;
  PxSetGroupCollisionFlag(2, 0, false);
  PxSetGroupCollisionFlag(2, 1, false);
  struct Case {
    PxU32 group0, group1;
    bool collides;
  };
  const Case cases[] = {{2, 0, false}, {0, 2, false}, {1, 2, false}, {2, 2, true},
                        {0, 1, true},  {0, 0, true},  {31, 2, true}, {2, 40, true}};
  for (const Case& c : cases) {
    PxPairFlags pairFlags;
    const PxFilterFlags verdict = filter(c.group0, c.group1, &pairFlags);
    if (c.collides) {
      EXPECT_EQ(verdict, PxFilterFlags(PxFilterFlag::eDEFAULT)) << c.group0 << "," << c.group1;
      EXPECT_TRUE(pairFlags.isSet(PxPairFlag::eRESOLVE_CONTACTS));
    } else {
      EXPECT_TRUE(verdict.isSet(PxFilterFlag::eSUPPRESS)) << c.group0 << "," << c.group1;
    }
    if (c.group0 < 32 && c.group1 < 32) {
      EXPECT_EQ(PxGetGroupCollisionFlag(PxU16(c.group0), PxU16(c.group1)), c.collides);
    }
  }
  PxSetGroupCollisionFlag(0, 2, true);
  EXPECT_TRUE(PxGetGroupCollisionFlag(2, 0));
}

TEST_F(GroupTable, GroupsOutsideTheTableChangeNothing) {
  PxSetGroupCollisionFlag(32, 0, false);
  PxSetGroupCollisionFlag(0, 300, false);
  EXPECT_FALSE(PxGetGroupCollisionFlag(0, 32));
  for (PxU16 a = 0; a < 32; ++a) EXPECT_TRUE(PxGetGroupCollisionFlag(a, 0));
}

}  // namespace
