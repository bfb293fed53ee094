#include "Scene.h"

#include "Physics.h"

#include <physxstub/Stub.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace physx {
namespace stub {

SceneImpl::SceneImpl(PhysicsImpl& physics, const PxSceneDesc& desc)
    : physics_(physics),
      gravity_(desc.gravity),
      filterShader_(desc.filterShader),
      cpuDispatcher_(desc.cpuDispatcher),
      collisionConfiguration_(new btDefaultCollisionConfiguration()),
      collisionDispatcher_(new btCollisionDispatcher(collisionConfiguration_.get())),
      broadphase_(new btDbvtBroadphase()),
      solver_(new btSequentialImpulseConstraintSolver()),
      world_(new btDiscreteDynamicsWorld(collisionDispatcher_.get(), broadphase_.get(), solver_.get(),
                                         collisionConfiguration_.get())) {
  if (desc.filterShaderData != nullptr) {
    const auto* data = static_cast<const unsigned char*>(desc.filterShaderData);
    filterShaderData_.assign(data, data + desc.filterShaderDataSize);
  }
  world_->setGravity(btVector3(gravity_.x, gravity_.y, gravity_.z));
}

SceneImpl::~SceneImpl() = default;

PxPhysics& SceneImpl::getPhysics() {
  return physics_;
}

void SceneImpl::release() {
  // A step still on the dispatcher would touch the world after it is gone.
  waitForStep();
  physics_.forgetScene(this);
  noteReleased("PxScene");
  destroyIn(physics_.getFoundation().getAllocatorCallback(), this);
}

void SceneImpl::setGravity(const PxVec3& gravity) {
  if (stepRunning()) {
    PXSTUB_REPORT(eINVALID_OPERATION, "PxScene::setGravity: not allowed while a step runs");
    return;
  }
  if (!gravity.isFinite()) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxScene::setGravity: gravity is not finite");
    return;
  }
  gravity_ = gravity;
  world_->setGravity(btVector3(gravity.x, gravity.y, gravity.z));
}

void SceneImpl::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* /*scratchMemBlock*/,
                         PxU32 /*scratchMemBlockSize*/, bool /*controlSimulation*/) {
  if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime)) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be positive and finite");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(stepMutex_);
    if (started_) {
      PXSTUB_REPORT(eINVALID_OPERATION,
                    "PxScene::simulate: the last step is still open; call fetchResults before the next one");
      return;
    }
    started_ = true;
    finished_ = false;
    stepTime_ = elapsedTime;
    completionTask_ = completionTask;
  }
  cpuDispatcher_->submitTask(stepTask_);
}

void SceneImpl::runStep() {
  // One step of exactly the elapsed time: Bullet's variable-step form (no fixed substeps).
  world_->stepSimulation(stepTime_, 0);
  if (completionTask_ != nullptr) {
    completionTask_->run();
    completionTask_->release();
  }
}

void SceneImpl::finishStep() {
  std::lock_guard<std::mutex> lock(stepMutex_);
  finished_ = true;
  stepDone_.notify_all();
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState) {
  if (errorState != nullptr) *errorState = 0;
  std::unique_lock<std::mutex> lock(stepMutex_);
  if (!started_) return false;
  if (block) stepDone_.wait(lock, [this] { return finished_; });
  if (!finished_) return false;
  started_ = false;
  return true;
}

bool SceneImpl::stepRunning() const {
  std::lock_guard<std::mutex> lock(stepMutex_);
  return started_ && !finished_;
}

void SceneImpl::waitForStep() {
  std::unique_lock<std::mutex> lock(stepMutex_);
  if (started_) stepDone_.wait(lock, [this] { return finished_; });
}

}  // namespace stub
}  // namespace physx

btDiscreteDynamicsWorld* physxstub::bulletWorldOf(physx::PxScene& scene) {
  return &static_cast<physx::stub::SceneImpl&>(scene).world();
}
