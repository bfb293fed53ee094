#pragma once
// What the physics stand-in's tests share: an error callback that keeps every report, an allocator
// that counts blocks, and a fixture with a world built as the plug-in builds it (foundation, physics
// object at length scale 5, one-thread dispatcher, scene with gravity and the default filter
// shader) that checks nothing is left when it goes.

#include <PxPhysicsAPI.h>
#include <physxstub/Stub.h>

#include <gtest/gtest.h>

#include <ProgramRuns.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace physxtest {

using namespace physx;

// Keeps every report, so tests can tell a refused call from a silent one.
class RecordingErrorCallback : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override {
    codes.push_back(code);
    messages.emplace_back(message);
  }
  std::vector<PxErrorCode::Enum> codes;
  std::vector<std::string> messages;
};

// The default allocator, counting blocks and checking the alignment the SDK promises.
class CountingAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char* typeName, const char* file, int line) override {
    void* block = inner_.allocate(size, typeName, file, line);
    if (block != nullptr) ++outstanding;
    misaligned += reinterpret_cast<std::uintptr_t>(block) % 16 != 0;
    return block;
  }
  void deallocate(void* ptr) override {
    if (ptr != nullptr) --outstanding;
    inner_.deallocate(ptr);
  }
  int outstanding = 0;
  int misaligned = 0;

 private:
  PxDefaultAllocator inner_;
};

// A foundation, a physics object at the plug-in's scale, a one-thread dispatcher and a scene with
// gravity, built as the plug-in builds them; everything is gone again after each test.
class SdkWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    physxstub::clearFailures();
    physxstub::takeReleaseLog();
    ASSERT_EQ(physxstub::liveObjectCount(), 0);
    foundation_ = PxCreateFoundation(PX_PHYSICS_VERSION, allocator_, errors_);
    ASSERT_NE(foundation_, nullptr);
    scale_.length = 5.0f;
    physics_ = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation_, scale_);
    ASSERT_NE(physics_, nullptr);
    dispatcher_ = PxDefaultCpuDispatcherCreate(1);
    ASSERT_NE(dispatcher_, nullptr);
    scene_ = physics_->createScene(sceneDesc(dispatcher_));
    ASSERT_NE(scene_, nullptr);
  }

  void TearDown() override {
    if (scene_ != nullptr) scene_->release();
    if (dispatcher_ != nullptr) dispatcher_->release();
    if (physics_ != nullptr) physics_->release();
    if (foundation_ != nullptr) foundation_->release();
    EXPECT_EQ(physxstub::liveObjectCount(), 0);
    EXPECT_EQ(allocator_.outstanding, 0);
    EXPECT_EQ(allocator_.misaligned, 0);
    physxstub::clearFailures();
  }

  PxSceneDesc sceneDesc(PxCpuDispatcher* dispatcher) const {
    PxSceneDesc desc(physics_->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
    desc.cpuDispatcher = dispatcher;
    desc.filterShader = PxDefaultSimulationFilterShader;
    return desc;
  }

  bool step(PxScene& scene, PxReal dt) {
    scene.simulate(dt);
    return scene.fetchResults(true);
  }

  CountingAllocator allocator_;
  RecordingErrorCallback errors_;
  PxTolerancesScale scale_;
  PxFoundation* foundation_ = nullptr;
  PxPhysics* physics_ = nullptr;
  PxDefaultCpuDispatcher* dispatcher_ = nullptr;
  PxScene* scene_ = nullptr;
};

// Holds submitted tasks until the test runs them, so a step can be caught half way.
class HeldDispatcher : public PxCpuDispatcher {
 public:
  void submitTask(PxBaseTask& task) override {
    names.emplace_back(task.getName());
    held_.push_back(&task);
  }
  PxU32 getWorkerCount() const override { return 1; }
  void runAll() {
    while (!held_.empty()) {
      PxBaseTask* task = held_.front();
      held_.pop_front();
      task->run();
      task->release();
    }
  }
  std::vector<std::string> names;

 private:
  std::deque<PxBaseTask*> held_;
};

// Descriptors over the caller's arrays of points and 32-bit triangles.
template <class Desc>
Desc meshDesc(const PxVec3* points, PxU32 pointCount, const PxU32* triangles, PxU32 triangleCount) {
  Desc desc;
  desc.points.count = pointCount;
  desc.points.stride = sizeof(PxVec3);
  desc.points.data = points;
  desc.triangles.count = triangleCount;
  desc.triangles.stride = 3 * sizeof(PxU32);
  desc.triangles.data = triangles;
  return desc;
}

// Cooks into memory and makes the mesh from it; null when either refuses.
inline PxTriangleMesh* cookMesh(PxCooking& cooking, PxPhysics& physics, const PxTriangleMeshDesc& desc) {
  PxDefaultMemoryOutputStream out;
  if (!cooking.cookTriangleMesh(desc, out)) return nullptr;
  PxDefaultMemoryInputData in(out.getData(), out.getSize());
  return physics.createTriangleMesh(in);
}
inline PxConvexMesh* cookMesh(PxCooking& cooking, PxPhysics& physics, const PxConvexMeshDesc& desc) {
  PxDefaultMemoryOutputStream out;
  if (!cooking.cookConvexMesh(desc, out)) return nullptr;
  PxDefaultMemoryInputData in(out.getData(), out.getSize());
  return physics.createConvexMesh(in);
}

// A world with the bodies most tests need: boxes at a pose, and the ground plane made as the
// plug-in makes it (a static actor turned 90 degrees about z, so the SDK's plane x = 0 becomes
// y = 0 with its normal up).
class BodyScene : public SdkWorld {
 protected:
  void SetUp() override {
    SdkWorld::SetUp();
    if (HasFatalFailure()) return;
    material_ = physics_->createMaterial(0.5f, 0.5f, 0.1f);
    ASSERT_NE(material_, nullptr);
  }

  PxRigidDynamic* addBox(const PxTransform& pose, const PxVec3& halfExtents, PxReal density = 1.0f,
                         bool inScene = true) {
    PxRigidDynamic* body = physics_->createRigidDynamic(pose);
    EXPECT_NE(body, nullptr);
    if (body == nullptr) return nullptr;
    EXPECT_NE(body->createShape(PxBoxGeometry(halfExtents), *material_), nullptr);
    EXPECT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, density));
    if (inScene) scene_->addActor(*body);
    return body;
  }

  PxRigidStatic* addGroundPlane() {
    const PxReal s = std::sqrt(0.5f);
    PxRigidStatic* ground = physics_->createRigidStatic(PxTransform(PxVec3(0.0f), PxQuat(0.0f, 0.0f, s, s)));
    EXPECT_NE(ground, nullptr);
    if (ground == nullptr) return nullptr;
    EXPECT_NE(ground->createShape(PxPlaneGeometry(), *material_), nullptr);
    scene_->addActor(*ground);
    return ground;
  }

  void run(int steps, PxReal dt) {
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(step(*scene_, dt)) << "step " << i;
  }

  PxMaterial* material_ = nullptr;
};

// Runs the host program with `arguments` (after the program's path), collecting what it prints
// (both streams) into `output`; answers its exit status, -1 when it did not run or end normally.
inline int runHostProgram(const std::string& arguments, std::string* output) {
  return throngtest::runCommand(throngtest::buildProgram("throng-host") + " " + arguments, output);
}

}  // namespace physxtest
