/*
 * Checks the life of the process's one physics manager against a stub SDK that counts live
 * objects, logs releases and fails chosen calls on demand. getPhysicsManager hands out an empty
 * manager, initPhysics fills it, stepScene needs a filled one, shutDown empties it, and
 * destroyPhysicsManager also drops the manager itself. The manager, the stub's state, the message
 * log and the group collision table are shared by the whole process, so the fixture resets them
 * around each test. Most checks then compare the object count, the release order or the logged
 * texts with what that step should leave.
 */
#include "physics/PhysicsManager.h"

#include <PxPhysicsAPI.h>
#include <mayahost/Log.h>
#include <physxstub/Stub.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using throng::PhysicsManager;
using Texts = std::vector<std::string>;

Texts errorTexts() {
  return mhost::loggedTexts(mhost::MessageKind::Error);
}
Texts infoTexts() {
  return mhost::loggedTexts(mhost::MessageKind::Info);
}

// All four pointers must be null, so a start that was only partly rolled back does not count as
// empty.
bool isEmpty(const PhysicsManager& m) {
  return !m.physics() && !m.scene() && !m.foundation() && !m.dispatcher();
}

// Each test starts with no manager and no SDK object, and leaves none behind.
class PhysicsWorld : public ::testing::Test {
 protected:
  // The old manager goes first, because destroying it can itself write to the release log and the
  // message log, which are emptied afterwards.
  void SetUp() override {
    throng::destroyPhysicsManager();
    physxstub::clearFailures();
    physxstub::takeReleaseLog();
    mhost::clearLog();
    ASSERT_EQ(physxstub::liveObjectCount(), 0);
  }
  void TearDown() override {
    throng::destroyPhysicsManager();
    // The count is taken after the manager is destroyed, so an object a test leaked is reported in
    // that test and not in the next.
    EXPECT_EQ(physxstub::liveObjectCount(), 0);
    physxstub::clearFailures();
    // The group table is the process's; leave it as a fresh process has it.
    physx::PxSetGroupCollisionFlag(2, 0, true);
    physx::PxSetGroupCollisionFlag(2, 1, true);
  }
};

TEST_F(PhysicsWorld, StartsTheWorldTheCrowdIsBuiltIn) {
  PhysicsManager* manager = throng::getPhysicsManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(throng::getPhysicsManager(), manager);
  EXPECT_TRUE(isEmpty(*manager));

  ASSERT_TRUE(manager->initPhysics());
  ASSERT_TRUE(manager->physics() && manager->scene() && manager->foundation() && manager->dispatcher());
  const physx::PxTolerancesScale& scale = manager->physics()->getTolerancesScale();
  EXPECT_EQ(scale.length, 5.0f);
  EXPECT_EQ(scale.mass, 1000.0f);
  EXPECT_EQ(scale.speed, 10.0f);
  EXPECT_EQ(&manager->physics()->getFoundation(), manager->foundation());
  physx::PxScene& scene = *manager->scene();
  EXPECT_EQ(scene.getGravity(), physx::PxVec3(0.0f, -9.81f, 0.0f));
  EXPECT_EQ(scene.getCpuDispatcher(), manager->dispatcher());
  EXPECT_EQ(manager->dispatcher()->getWorkerCount(), 1u);
  EXPECT_EQ(scene.getFilterShader(), &physx::PxDefaultSimulationFilterShader);
  // Emitted query-only bodies (group 2) pass through groups 0 and 1 but meet one another.
  EXPECT_FALSE(physx::PxGetGroupCollisionFlag(2, 0));
  // Asked with the groups the other way round from the line above, since a pair's flag holds in
  // both orders.
  EXPECT_FALSE(physx::PxGetGroupCollisionFlag(1, 2));
  EXPECT_TRUE(physx::PxGetGroupCollisionFlag(2, 2));
  EXPECT_TRUE(physx::PxGetGroupCollisionFlag(0, 1));

  // A second start keeps the world it has: the scene is never replaced while loaded.
  EXPECT_TRUE(manager->initPhysics());
  EXPECT_EQ(manager->scene(), &scene);
  // The four are the foundation, the physics object, the dispatcher and the scene; a second start
  // that made anything more would raise the count.
  EXPECT_EQ(physxstub::liveObjectCount(), 4);
  EXPECT_TRUE(errorTexts().empty());
}

TEST_F(PhysicsWorld, StepsOnlyALiveSceneByAValidTime) {
  PhysicsManager* manager = throng::getPhysicsManager();
  EXPECT_FALSE(manager->stepScene(0.1f)) << "no scene yet";
  ASSERT_TRUE(manager->initPhysics());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(manager->stepScene(0.025f));
  EXPECT_FALSE(manager->stepScene(0.0f)) << "a refused step is not reported as done";
  EXPECT_TRUE(manager->stepScene(0.025f)) << "and leaves the scene usable";
  manager->shutDown();
  EXPECT_FALSE(manager->stepScene(0.1f));
}

// Pairs the SDK call made to fail with the error texts the manager is expected to log for it, in
// order.
struct StartFailure {
  const char* call;
  Texts errors;
};

class PhysicsStartFailure : public PhysicsWorld, public ::testing::WithParamInterface<StartFailure> {};

// Every step of the start can fail; the load then adds its own error after these.
TEST_P(PhysicsStartFailure, ShowsTheStepsTextAndLeavesNothingBehind) {
  // If the failure can't be set up the test stops, since a start that succeeds would prove nothing
  // about rolling back.
  ASSERT_TRUE(physxstub::failNext(GetParam().call));
  PhysicsManager* manager = throng::getPhysicsManager();
  EXPECT_FALSE(manager->initPhysics());
  EXPECT_EQ(errorTexts(), GetParam().errors);
  EXPECT_TRUE(isEmpty(*manager));
  EXPECT_EQ(physxstub::liveObjectCount(), 0) << "what the failed start made is released";
  EXPECT_FALSE(manager->stepScene(0.1f));
  // A later start begins afresh (a kept foundation would refuse a second one).
  EXPECT_TRUE(manager->initPhysics());
  EXPECT_TRUE(manager->stepScene(0.1f));
  EXPECT_TRUE(infoTexts().empty()) << "rolling back is not a shutdown";
}

// The first two calls expect no text from the manager itself; the other three each log one.
INSTANTIATE_TEST_SUITE_P(
    EachStep, PhysicsStartFailure,
    ::testing::Values(StartFailure{"PxCreateFoundation", {}}, StartFailure{"PxCreateBasePhysics", {}},
                      StartFailure{"PxInitExtensions", {"PxInitExtensions() failed."}},
                      StartFailure{"PxDefaultCpuDispatcherCreate",
                                   {"PxDefaultCpuDispatcherCreate() failed."}},
                      StartFailure{"PxPhysics::createScene", {"SDK->createScene() failed."}}),
    [](const ::testing::TestParamInfo<StartFailure>& info) {
      // Test names may not hold punctuation, so only letters and digits are kept:
      // PxPhysics::createScene becomes PxPhysicscreateScene.
      std::string name;
      for (const char* c = info.param.call; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST_F(PhysicsWorld, ShutDownReleasesInOrderAndCanRunTwice) {
  PhysicsManager* manager = throng::getPhysicsManager();
  ASSERT_TRUE(manager->initPhysics());
  manager->shutDown();
  // The scene goes before the dispatcher it runs on, and the foundation last because the other
  // objects are built on it. Taking the log also empties it, so the later check sees only what the
  // second shutDown released.
  EXPECT_EQ(physxstub::takeReleaseLog(),
            (Texts{"PxScene", "PxDefaultCpuDispatcher", "PxPhysics", "PxFoundation"}));
  EXPECT_EQ(infoTexts(), Texts{"Shutdown PhysX."});
  EXPECT_TRUE(isEmpty(*manager));
  EXPECT_EQ(physxstub::liveObjectCount(), 0);

  manager->shutDown();
  EXPECT_TRUE(physxstub::takeReleaseLog().empty());
  // Users that still reach the manager (a plug-in left loaded by a failed unload) find it empty.
  EXPECT_EQ(throng::getPhysicsManager(), manager);
  EXPECT_FALSE(manager->stepScene(0.1f));
  EXPECT_TRUE(errorTexts().empty());
}

TEST_F(PhysicsWorld, DestroyShutsDownOnceAndTheNextManagerStartsEmpty) {
  // SetUp has already destroyed any manager, so this call runs with none and must stay silent.
  throng::destroyPhysicsManager();
  EXPECT_TRUE(infoTexts().empty()) << "no manager, nothing to shut down";

  ASSERT_TRUE(throng::getPhysicsManager()->initPhysics());
  throng::destroyPhysicsManager();
  throng::destroyPhysicsManager();
  // One message for two calls: the second destroy finds no manager.
  EXPECT_EQ(infoTexts(), Texts{"Shutdown PhysX."});
  EXPECT_EQ(physxstub::liveObjectCount(), 0);

  PhysicsManager* next = throng::getPhysicsManager();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(isEmpty(*next));
  EXPECT_FALSE(next->stepScene(0.1f));
  EXPECT_TRUE(next->initPhysics()) << "a reload starts a new world";
}

}  // namespace
