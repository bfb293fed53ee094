#pragma once
// A scene of the stand-in: a Bullet discrete dynamics world, stepped by a task on the scene's CPU
// dispatcher, with the scene's actors in the order they entered, its aggregates, the pair filter
// that asks the scene's filter shader, and the overlap queries.

#include "Internal.h"

#include <PxScene.h>
#include <PxSceneDesc.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
struct btOverlapFilterCallback;

namespace physx {
namespace stub {

class ActorCore;
class AggregateImpl;
class PhysicsImpl;
class RigidCore;
class ShapeImpl;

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

  void addActor(PxActor& actor) override;
  void removeActor(PxActor& actor) override;
  void addAggregate(PxAggregate& aggregate) override;
  void removeAggregate(PxAggregate& aggregate) override;
  PxU32 getNbActors(PxActorTypeSelectionFlags types) const override;
  PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** userBuffer, PxU32 bufferSize,
                  PxU32 startIndex) const override;
  PxI32 overlapMultiple(const PxGeometry& geometry, const PxTransform& pose, PxShape** hitBuffer,
                        PxU32 hitBufferSize, const PxSceneQueryFilterData& filterData) const override;
  bool overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxShape*& hit,
                  const PxSceneQueryFilterData& filterData) const override;

  PxSimulationFilterShader getFilterShader() const override { return filterShader_; }
  PxCpuDispatcher* getCpuDispatcher() const override { return cpuDispatcher_; }
  PxPhysics& getPhysics() override;

  btDiscreteDynamicsWorld& world() { return *world_; }

  /// Between simulate and the fetchResults that answers true: the scene must not be changed.
  bool isSimulating() const { return simulating_.load(std::memory_order_acquire); }
  /// True, and reported as `call` refused, while the scene steps.
  bool refusedDuringStep(const char* call) const;
  /// How many steps have started.
  PxU64 stepCount() const { return stepCount_; }

  /// Membership: an actor or aggregate enters or leaves (no checks; the callers check).
  void attach(ActorCore& actor);
  void detach(ActorCore& actor);
  void attachAggregate(AggregateImpl& aggregate);
  void detachAggregate(AggregateImpl& aggregate);

  /// Whether two rigid actors of the scene make a colliding pair: not both static or kinematic, not
  /// in one aggregate without self-collision, and kept by the filter shader for some pair of their
  /// shapes.
  bool pairCollides(const RigidCore& a, const RigidCore& b) const;

  /// Waits for a step on its way; for the physics object's release.
  void waitForStep();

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
  // The shapes overlapping a box, sorted by creation order, into hits_; false (reported) for a
  // query the scene does not answer.
  bool collectOverlaps(const PxGeometry& geometry, const PxTransform& pose, const PxSceneQueryFilterData& filter,
                       const char* call, bool firstOnly) const;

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
  std::unique_ptr<btOverlapFilterCallback> pairFilter_;

  // Actors in the order they entered; released places are null until the list is compacted.
  std::vector<ActorCore*> actors_;
  std::size_t holes_ = 0;
  PxU32 countByType_[PxActorType::eACTOR_COUNT] = {};
  std::vector<AggregateImpl*> aggregates_;
  std::vector<ActorCore*> selfStepping_;

  StepTask stepTask_{*this};
  mutable std::mutex stepMutex_;
  std::condition_variable stepDone_;
  bool started_ = false;   // simulate ran and fetchResults has not yet answered true
  bool finished_ = false;  // the dispatcher has run the step
  std::atomic<bool> simulating_{false};
  PxU64 stepCount_ = 0;
  PxReal stepTime_ = 0.0f;
  PxBaseTask* completionTask_ = nullptr;
  // Bullet updates moving bodies' bounds before it moves them; queries after a step update them.
  mutable bool boundsStale_ = false;
  mutable std::vector<std::pair<PxU64, ShapeImpl*>> hits_;
};

}  // namespace stub
}  // namespace physx
