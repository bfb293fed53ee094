#include "Scene.h"

#include "Aggregate.h"
#include "BulletMath.h"
#include "Overlap.h"
#include "Physics.h"
#include "Rigid.h"

#include <geometry/PxBoxGeometry.h>
#include <physxstub/Stub.h>

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace physx {
namespace stub {
namespace {

// Contacts between our actors combine their materials as the SDK does, by the average; Bullet's
// own rule (the product) stays for any other Bullet object in the process.
CalculateCombinedCallback gBulletFriction = nullptr;
CalculateCombinedCallback gBulletRestitution = nullptr;

btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  const RigidCore* ra = rigidOf(a);
  const RigidCore* rb = rigidOf(b);
  if (ra == nullptr || rb == nullptr) return gBulletFriction(a, b);
  const MaterialImpl* ma = ra->contactMaterial();
  const MaterialImpl* mb = rb->contactMaterial();
  if (ma == nullptr || mb == nullptr) return 0;
  return 0.5f * (ma->getDynamicFriction() + mb->getDynamicFriction());
}

btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  const RigidCore* ra = rigidOf(a);
  const RigidCore* rb = rigidOf(b);
  if (ra == nullptr || rb == nullptr) return gBulletRestitution(a, b);
  const MaterialImpl* ma = ra->contactMaterial();
  const MaterialImpl* mb = rb->contactMaterial();
  if (ma == nullptr || mb == nullptr) return 0;
  return 0.5f * (ma->getRestitution() + mb->getRestitution());
}

void installMaterialRules() {
  if (gCalculateCombinedFrictionCallback == &combinedFriction) return;
  gBulletFriction = gCalculateCombinedFrictionCallback;
  gBulletRestitution = gCalculateCombinedRestitutionCallback;
  gCalculateCombinedFrictionCallback = &combinedFriction;
  gCalculateCombinedRestitutionCallback = &combinedRestitution;
}

// Decides the broadphase pairs of the scene's world: ours by the scene's rules, any other Bullet
// object by Bullet's own group and mask test.
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(const SceneImpl& scene) : scene_(scene) {}
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const RigidCore* a = rigidOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const RigidCore* b = rigidOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (a != nullptr && b != nullptr) return scene_.pairCollides(*a, *b);
    return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
           (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
  }

 private:
  const SceneImpl& scene_;
};

PxActorType::Enum actorTypeOfSelection(int bit) {
  switch (1 << bit) {
    case PxActorTypeSelectionFlag::eRIGID_STATIC:
      return PxActorType::eRIGID_STATIC;
    case PxActorTypeSelectionFlag::eRIGID_DYNAMIC:
      return PxActorType::eRIGID_DYNAMIC;
    case PxActorTypeSelectionFlag::ePARTICLE_SYSTEM:
      return PxActorType::ePARTICLE_SYSTEM;
    case PxActorTypeSelectionFlag::ePARTICLE_FLUID:
      return PxActorType::ePARTICLE_FLUID;
    case PxActorTypeSelectionFlag::eCLOTH:
      return PxActorType::eCLOTH;
    default:
      return PxActorType::eACTOR_COUNT;
  }
}

bool selected(PxActorTypeSelectionFlags types, PxActorType::Enum type) {
  for (int bit = 0; bit < 16; ++bit) {
    if ((static_cast<PxU16>(types) & (1u << bit)) != 0 && actorTypeOfSelection(bit) == type) return true;
  }
  return false;
}

bool passesQueryFilter(const PxFilterData& query, const PxFilterData& shape) {
  if ((query.word0 | query.word1 | query.word2 | query.word3) == 0) return true;
  return ((query.word0 & shape.word0) | (query.word1 & shape.word1) | (query.word2 & shape.word2) |
          (query.word3 & shape.word3)) != 0;
}

}  // namespace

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
                                         collisionConfiguration_.get())),
      pairFilter_(new PairFilter(*this)) {
  if (desc.filterShaderData != nullptr) {
    const auto* data = static_cast<const unsigned char*>(desc.filterShaderData);
    filterShaderData_.assign(data, data + desc.filterShaderDataSize);
  }
  // A box landing flat on a plane needs its four corners at once, not one a step.
  static_cast<btDefaultCollisionConfiguration&>(*collisionConfiguration_)
      .setPlaneConvexMultipointIterations();
  world_->setGravity(btVector3(gravity_.x, gravity_.y, gravity_.z));
  world_->getPairCache()->setOverlapFilterCallback(pairFilter_.get());
  installMaterialRules();
}

SceneImpl::~SceneImpl() = default;

PxPhysics& SceneImpl::getPhysics() {
  return physics_;
}

void SceneImpl::release() {
  // A step still on the dispatcher would touch the world after it is gone.
  waitForStep();
  // The actors and aggregates outlive the scene: they only leave it.
  while (!aggregates_.empty()) detachAggregate(*aggregates_.back());
  std::vector<ActorCore*> remaining;
  for (ActorCore* actor : actors_) {
    if (actor != nullptr) remaining.push_back(actor);
  }
  for (ActorCore* actor : remaining) detach(*actor);
  physics_.forgetScene(this);
  noteReleased("PxScene");
  destroyIn(physics_.getFoundation().getAllocatorCallback(), this);
}

bool SceneImpl::refusedDuringStep(const char* call) const {
  if (!isSimulating()) return false;
  PXSTUB_REFUSE(eINVALID_OPERATION, call, "not allowed while the scene steps");
  return true;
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

// ---------------------------------------------------------------------------------------------
// Membership

void SceneImpl::addActor(PxActor& actor) {
  const char* call = "PxScene::addActor";
  ActorCore* core = liveActor(&actor);
  if (core == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the actor is released or not of this SDK");
    return;
  }
  if (refusedDuringStep(call)) return;
  if (core->scene != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor is in a scene already");
    return;
  }
  if (core->aggregate != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor belongs to an aggregate; add the aggregate instead");
    return;
  }
  attach(*core);
}

void SceneImpl::removeActor(PxActor& actor) {
  const char* call = "PxScene::removeActor";
  ActorCore* core = liveActor(&actor);
  if (core == nullptr || core->scene != this) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the actor is not in this scene");
    return;
  }
  if (refusedDuringStep(call)) return;
  if (core->aggregate != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call,
                  "the actor belongs to an aggregate; remove it from the aggregate or remove the aggregate");
    return;
  }
  detach(*core);
}

void SceneImpl::addAggregate(PxAggregate& aggregate) {
  const char* call = "PxScene::addAggregate";
  AggregateImpl* impl = liveAggregate(&aggregate);
  if (impl == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the aggregate is released or not of this SDK");
    return;
  }
  if (refusedDuringStep(call)) return;
  if (impl->scene != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the aggregate is in a scene already");
    return;
  }
  attachAggregate(*impl);
}

void SceneImpl::removeAggregate(PxAggregate& aggregate) {
  const char* call = "PxScene::removeAggregate";
  AggregateImpl* impl = liveAggregate(&aggregate);
  if (impl == nullptr || impl->scene != this) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the aggregate is not in this scene");
    return;
  }
  if (refusedDuringStep(call)) return;
  detachAggregate(*impl);
}

void SceneImpl::attach(ActorCore& actor) {
  actor.scene = this;
  actor.sceneSlot = actors_.size();
  actors_.push_back(&actor);
  ++countByType_[actor.type()];
  if (actor.stepsItself()) selfStepping_.push_back(&actor);
  actor.enterWorld(*this);
}

void SceneImpl::detach(ActorCore& actor) {
  actors_[actor.sceneSlot] = nullptr;
  ++holes_;
  --countByType_[actor.type()];
  if (actor.stepsItself())
    selfStepping_.erase(std::remove(selfStepping_.begin(), selfStepping_.end(), &actor), selfStepping_.end());
  actor.scene = nullptr;
  actor.leaveWorld(*this);
  // Compacts once most of the list is holes, keeping the order.
  if (holes_ > 64 && holes_ * 2 > actors_.size()) {
    std::size_t kept = 0;
    for (ActorCore* entry : actors_) {
      if (entry == nullptr) continue;
      entry->sceneSlot = kept;
      actors_[kept++] = entry;
    }
    actors_.resize(kept);
    holes_ = 0;
  }
}

void SceneImpl::attachAggregate(AggregateImpl& aggregate) {
  aggregate.scene = this;
  aggregates_.push_back(&aggregate);
  for (ActorCore* actor : aggregate.actors()) attach(*actor);
}

void SceneImpl::detachAggregate(AggregateImpl& aggregate) {
  for (ActorCore* actor : aggregate.actors()) detach(*actor);
  aggregates_.erase(std::remove(aggregates_.begin(), aggregates_.end(), &aggregate), aggregates_.end());
  aggregate.scene = nullptr;
}

PxU32 SceneImpl::getNbActors(PxActorTypeSelectionFlags types) const {
  PxU32 count = 0;
  for (int type = 0; type < PxActorType::eACTOR_COUNT; ++type) {
    if (selected(types, static_cast<PxActorType::Enum>(type))) count += countByType_[type];
  }
  return count;
}

PxU32 SceneImpl::getActors(PxActorTypeSelectionFlags types, PxActor** userBuffer, PxU32 bufferSize,
                           PxU32 startIndex) const {
  if (userBuffer == nullptr) return 0;
  bool wanted[PxActorType::eACTOR_COUNT];
  for (int type = 0; type < PxActorType::eACTOR_COUNT; ++type)
    wanted[type] = selected(types, static_cast<PxActorType::Enum>(type));
  PxU32 seen = 0, written = 0;
  for (ActorCore* actor : actors_) {
    if (written == bufferSize) break;
    if (actor == nullptr || !wanted[actor->type()]) continue;
    if (seen++ < startIndex) continue;
    userBuffer[written++] = &actor->face();
  }
  return written;
}

bool SceneImpl::pairCollides(const RigidCore& a, const RigidCore& b) const {
  if (&a == &b || (a.isImmovable() && b.isImmovable())) return false;
  if (a.aggregate != nullptr && a.aggregate == b.aggregate && !a.aggregate->getSelfCollision()) return false;
  const void* data = filterShaderData_.empty() ? nullptr : filterShaderData_.data();
  const PxU32 size = static_cast<PxU32>(filterShaderData_.size());
  const PxFilterObjectAttributes attributesA = a.filterAttributes();
  const PxFilterObjectAttributes attributesB = b.filterAttributes();
  for (const ShapeImpl* shapeA : a.shapes()) {
    for (const ShapeImpl* shapeB : b.shapes()) {
      PxPairFlags pairFlags;
      const PxFilterFlags verdict = filterShader_(attributesA, shapeA->simulationFilter(), attributesB,
                                                  shapeB->simulationFilter(), pairFlags, data, size);
      if (!(verdict & (PxFilterFlags(PxFilterFlag::eKILL) | PxFilterFlags(PxFilterFlag::eSUPPRESS))) &&
          pairFlags.isSet(PxPairFlag::eRESOLVE_CONTACTS)) {
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool SceneImpl::collectOverlaps(const PxGeometry& geometry, const PxTransform& pose,
                                const PxSceneQueryFilterData& filter, const char* call,
                                bool firstOnly) const {
  if (isSimulating()) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "not allowed while the scene steps");
    return false;
  }
  if (geometry.getType() != PxGeometryType::eBOX) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "only box overlaps are supported");
    return false;
  }
  const auto& box = static_cast<const PxBoxGeometry&>(geometry);
  if (!box.isValid() || !validPose(pose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                  "the box needs positive, finite half extents and a finite pose with a unit quaternion");
    return false;
  }
  if (boundsStale_) {
    world_->updateAabbs();
    boundsStale_ = false;
  }
  const QueryBox query(box.halfExtents, pose);
  const bool wantStatic = filter.flags.isSet(PxSceneQueryFilterFlag::eSTATIC);
  const bool wantDynamic = filter.flags.isSet(PxSceneQueryFilterFlag::eDYNAMIC);

  struct Visitor final : btBroadphaseAabbCallback {
    const QueryBox& query;
    const PxFilterData& data;
    bool wantStatic, wantDynamic, firstOnly;
    std::vector<std::pair<PxU64, ShapeImpl*>>& hits;
    Visitor(const QueryBox& q, const PxFilterData& d, bool s, bool dy, bool f,
            std::vector<std::pair<PxU64, ShapeImpl*>>& h)
        : query(q), data(d), wantStatic(s), wantDynamic(dy), firstOnly(f), hits(h) {}
    bool process(const btBroadphaseProxy* proxy) override {
      const RigidCore* actor = rigidOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (actor == nullptr || !(actor->isDynamic() ? wantDynamic : wantStatic)) return true;
      const btTransform& centre = actor->body().getWorldTransform();
      const PxTransform fromCentre = actor->cMassLocalPose().getInverse();
      for (ShapeImpl* shape : actor->shapes()) {
        if (!passesQueryFilter(data, shape->queryFilter())) continue;
        // The first hit so far can only be beaten by an older shape.
        if (firstOnly && !hits.empty() && shape->serial() > hits.front().first) continue;
        const btTransform shapePose = shape->localPose() == actor->cMassLocalPose()
                                          ? centre
                                          : centre * toBt(fromCentre * shape->localPose());
        if (!boxOverlapsShape(query, *shape, shapePose)) continue;
        if (firstOnly) {
          hits.assign(1, {shape->serial(), shape});
        } else {
          hits.emplace_back(shape->serial(), shape);
        }
      }
      return true;
    }
  } visitor(query, filter.data, wantStatic, wantDynamic, firstOnly, hits_);

  hits_.clear();
  broadphase_->aabbTest(query.boundsMin, query.boundsMax, visitor);
  std::sort(hits_.begin(), hits_.end(),
            [](const std::pair<PxU64, ShapeImpl*>& a, const std::pair<PxU64, ShapeImpl*>& b) {
              return a.first < b.first;
            });
  return true;
}

PxI32 SceneImpl::overlapMultiple(const PxGeometry& geometry, const PxTransform& pose, PxShape** hitBuffer,
                                 PxU32 hitBufferSize, const PxSceneQueryFilterData& filterData) const {
  const char* call = "PxScene::overlapMultiple";
  if (hitBuffer == nullptr && hitBufferSize > 0) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the hit buffer is missing");
    return 0;
  }
  if (!collectOverlaps(geometry, pose, filterData, call, false)) return 0;
  const PxU32 count = static_cast<PxU32>(hits_.size());
  const PxU32 written = std::min(count, hitBufferSize);
  for (PxU32 i = 0; i < written; ++i) hitBuffer[i] = hits_[i].second;
  return count > hitBufferSize ? -1 : static_cast<PxI32>(count);
}

bool SceneImpl::overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxShape*& hit,
                           const PxSceneQueryFilterData& filterData) const {
  hit = nullptr;
  if (!collectOverlaps(geometry, pose, filterData, "PxScene::overlapAny", true) || hits_.empty())
    return false;
  hit = hits_.front().second;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Steps

void SceneImpl::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void* /*scratchMemBlock*/,
                         PxU32 /*scratchMemBlockSize*/, bool /*controlSimulation*/) {
  if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime)) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the elapsed time must be positive and finite");
    return;
  }
  StepTask* task = nullptr;
  {
    std::lock_guard<std::mutex> lock(stepMutex_);
    if (started_) {
      PXSTUB_REPORT(eINVALID_OPERATION,
                    "PxScene::simulate: the last step is still open; call fetchResults before the next one");
      return;
    }
    if (freeTasks_.empty()) {
      tasks_.push_back(std::make_unique<StepTask>(*this));
      freeTasks_.push_back(tasks_.back().get());
    }
    task = freeTasks_.back();
    freeTasks_.pop_back();
    task->reset();
    currentTask_ = task;
    started_ = true;
    finished_ = false;
    stepTime_ = elapsedTime;
    completionTask_ = completionTask;
  }
  ++stepCount_;
  simulating_.store(true, std::memory_order_release);
  cpuDispatcher_->submitTask(*task);
}

std::size_t SceneImpl::addKinematicMove(btRigidBody& body, const btTransform& centre) {
  kinematicMoves_.push_back({&body, centre});
  return kinematicMoves_.size() - 1;
}

void SceneImpl::setKinematicMove(std::size_t move, const btTransform& centre) {
  kinematicMoves_[move].centre = centre;
}

void SceneImpl::runStep() {
  // Kinematic bodies first go where their targets are; Bullet then derives their velocities from
  // where the last step left them (their interpolation transforms).
  for (const KinematicMove& move : kinematicMoves_) {
    if (move.body != nullptr) move.body->setWorldTransform(move.centre);
  }
  kinematicMoves_.clear();
  // One step of exactly the elapsed time: Bullet's variable-step form (no fixed substeps).
  world_->stepSimulation(stepTime_, 0);
  for (ActorCore* actor : selfStepping_) actor->stepSelf(stepTime_);
  if (completionTask_ != nullptr) {
    completionTask_->run();
    completionTask_->release();
  }
}

void SceneImpl::runClaimedStep() {
  runStep();
  std::lock_guard<std::mutex> lock(stepMutex_);
  finished_ = true;
  stepDone_.notify_all();
}

void SceneImpl::taskReleased(StepTask& task) {
  std::lock_guard<std::mutex> lock(stepMutex_);
  freeTasks_.push_back(&task);
  stepDone_.notify_all();
}

bool SceneImpl::fetchResults(bool block, PxU32* errorState) {
  if (errorState != nullptr) *errorState = 0;
  std::unique_lock<std::mutex> lock(stepMutex_);
  if (!started_) return false;
  if (block && !finished_) {
    if (currentTask_->claim()) {
      // Not begun on the dispatcher: this thread would only wait, so it runs the step itself.
      lock.unlock();
      runClaimedStep();
      lock.lock();
    }
    stepDone_.wait(lock, [this] { return finished_; });
  }
  if (!finished_) return false;
  started_ = false;
  boundsStale_ = true;
  simulating_.store(false, std::memory_order_release);
  return true;
}

bool SceneImpl::stepRunning() const {
  std::lock_guard<std::mutex> lock(stepMutex_);
  return started_ && !finished_;
}

void SceneImpl::waitForStep() {
  std::unique_lock<std::mutex> lock(stepMutex_);
  if (started_ && !finished_ && currentTask_->claim()) {
    lock.unlock();
    runClaimedStep();
    lock.lock();
  }
  // The dispatcher must be done with every task before they go.
  stepDone_.wait(lock, [this] { return (!started_ || finished_) && freeTasks_.size() == tasks_.size(); });
  started_ = false;
  simulating_.store(false, std::memory_order_release);
}

}  // namespace stub
}  // namespace physx

btDiscreteDynamicsWorld* physxstub::bulletWorldOf(physx::PxScene& scene) {
  return &static_cast<physx::stub::SceneImpl&>(scene).world();
}
