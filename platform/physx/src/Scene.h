#pragma once
// A scene of the stand-in: a Bullet discrete dynamics world, stepped by a task on the scene's CPU
// dispatcher, with the scene's actors in the order they entered, its aggregates, the pair filter
// that asks the scene's filter shader, and the overlap queries.

#include "Internal.h"

#include <PxScene.h>
#include <PxSceneDesc.h>

#include <LinearMath/btTransform.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class btBroadphaseInterface;
class btRigidBody;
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

  /// Kinematic targets set since the last step: the step puts each body there before anything
  /// else. `add` answers the move's place, by which the actor changes or cancels it until the step.
  std::size_t addKinematicMove(btRigidBody& body, const btTransform& centre);
  void setKinematicMove(std::size_t move, const btTransform& centre);
  void cancelKinematicMove(std::size_t move) { kinematicMoves_[move].body = nullptr; }

  /// Finishes a step on its way and waits until the dispatcher has let go of every step task; for
  /// the scene's and the physics object's release.
  void waitForStep();

 private:
  // A step as the dispatcher sees it. Whoever claims it first runs it: the dispatcher's worker, or
  // the thread that waits for the results and finds it not yet begun (it would only wait). The
  // dispatcher keeps a task until it releases it, so a step whose task was claimed by the waiting
  // thread may still sit in the queue when the next step starts: each step takes a free task.
  class StepTask final : public PxBaseTask {
   public:
    explicit StepTask(SceneImpl& scene) : scene_(scene) {}
    void run() override {
      if (claim()) scene_.runClaimedStep();
    }
    const char* getName() const override { return "PxScene::simulate"; }
    void release() override { scene_.taskReleased(*this); }
    bool claim() { return !claimed_.exchange(true); }
    void reset() { claimed_.store(false); }

   private:
    SceneImpl& scene_;
    std::atomic<bool> claimed_{false};
  };

  void runStep();
  // Runs the step and marks it finished.
  void runClaimedStep();
  void taskReleased(StepTask& task);
  bool stepRunning() const;
  // The shapes overlapping a box, sorted by creation order, into hits_; false (reported) for a
  // query the scene does not answer.
  bool collectOverlaps(const PxGeometry& geometry, const PxTransform& pose,
                       const PxSceneQueryFilterData& filter, const char* call, bool firstOnly) const;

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

  std::vector<std::unique_ptr<StepTask>> tasks_;  // every task made; the free ones are in freeTasks_
  std::vector<StepTask*> freeTasks_;
  StepTask* currentTask_ = nullptr;
  mutable std::mutex stepMutex_;
  std::condition_variable stepDone_;
  bool started_ = false;   // simulate ran and fetchResults has not yet answered true
  bool finished_ = false;  // the step has run
  std::atomic<bool> simulating_{false};
  PxU64 stepCount_ = 0;
  PxReal stepTime_ = 0.0f;
  PxBaseTask* completionTask_ = nullptr;
  // Bullet updates moving bodies' bounds before it moves them; queries after a step update them.
  mutable bool boundsStale_ = false;
  mutable std::vector<std::pair<PxU64, ShapeImpl*>> hits_;
  // Kept in one array, so that the stepping thread reads the targets in one sweep.
  struct KinematicMove {
    btRigidBody* body;
    btTransform centre;
  };
  std::vector<KinematicMove> kinematicMoves_;
};

}  // namespace stub
}  // namespace physx
