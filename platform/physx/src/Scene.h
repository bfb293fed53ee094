#pragma once
// A scene of the stand-in: a Bullet discrete dynamics world, stepped by a task on the scene's CPU
// dispatcher.

#include "Internal.h"

#include <PxScene.h>
#include <PxSceneDesc.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btDiscreteDynamicsWorld;

namespace physx {
namespace stub {

class PhysicsImpl;

class SceneImpl final : public PxScene {
 public:
  SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc);
  ~SceneImpl() override;

  void release() override;
  void setGravity(const PxVec3& gravity) override;
  PxVec3 getGravity() const override { return gravity_; }
  void simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* scratchMemBlock,
                PxU32 scratchMemBlockSize, bool controlSimulation) override;
  bool fetchResults(bool block, PxU32* errorState) override;
  PxSimulationFilterShader getFilterShader() const override { return filterShader_; }
  PxCpuDispatcher* getCpuDispatcher() const override { return cpuDispatcher_; }
  PxPhysics& getPhysics() override;

  btDiscreteDynamicsWorld& world() { return *world_; }

 private:
  // The step as the dispatcher sees it; one per scene, as a scene runs one step at a time.
  class StepTask final : public PxBaseTask {
   public:
    explicit StepTask(SceneImpl& scene) : scene_(scene) {}
    void run() override { scene_.runStep(); }
    const char* getName() const override { return "PxScene::simulate"; }
    void release() override { scene_.finishStep(); }

   private:
    SceneImpl& scene_;
  };

  void runStep();
  void finishStep();
  bool stepRunning() const;
  void waitForStep();

  PhysicsImpl& physics_;
  PxVec3 gravity_;
  PxSimulationFilterShader filterShader_;
  std::vector<unsigned char> filterShaderData_;
  PxCpuDispatcher* cpuDispatcher_;

  // Bullet's parts, in the order they depend on each other; the world goes first.
  std::unique_ptr<btCollisionConfiguration> collisionConfiguration_;
  std::unique_ptr<btCollisionDispatcher> collisionDispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  StepTask stepTask_{*this};
  mutable std::mutex stepMutex_;
  std::condition_variable stepDone_;
  bool started_ = false;   // simulate ran and fetchResults has not yet answered true
  bool finished_ = false;  // the dispatcher has run the step
  PxReal stepTime_ = 0.0f;
  PxBaseTask* completionTask_ = nullptr;
};

}  // namespace stub
}  // namespace physx
