#include "Aggregate.h"

#include "Physics.h"
#include "Scene.h"

#include <algorithm>
#include <cstdio>

namespace physx {
namespace stub {
AggregateImpl::AggregateImpl(PhysicsImpl& physics, PxU32 maxSize, bool selfCollision)
    : Owned(physics, kAggregate), maxSize_(maxSize), selfCollision_(selfCollision) {
  actors_.reserve(maxSize);
  registerOwned(static_cast<const PxAggregate*>(this), *this);
}

bool AggregateImpl::refusedDuringStep(const char* call) const {
  return scene != nullptr && scene->refusedDuringStep(call);
}

void AggregateImpl::release() {
  if (refusedDuringStep("PxAggregate::release")) return;
  destroyWithPhysics();
}

void AggregateImpl::destroyWithPhysics() {
  // The actors stay in the scene on their own, and meet one another again.
  for (ActorCore* actor : actors_) {
    actor->aggregate = nullptr;
    if (actor->scene != nullptr) actor->refilter();
  }
  actors_.clear();
  if (scene != nullptr) scene->detachAggregate(*this);
  destroyRegistered(static_cast<const PxAggregate*>(this));
}

bool AggregateImpl::addActor(PxActor& actor) {
  const char* call = "PxAggregate::addActor";
  ActorCore* core = liveActor(&actor);
  if (core == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the actor is released or not of this SDK");
    return false;
  }
  if (refusedDuringStep(call) || core->refusedDuringStep(call)) return false;
  if (core->type() != PxActorType::eRIGID_STATIC && core->type() != PxActorType::eRIGID_DYNAMIC) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "only rigid actors join aggregates");
    return false;
  }
  if (core->aggregate != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor belongs to an aggregate already");
    return false;
  }
  if (core->scene != nullptr) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor is in a scene; remove it from the scene first");
    return false;
  }
  if (actors_.size() >= maxSize_) {
    char text[160];
    std::snprintf(text, sizeof text, "the aggregate is full (%u actors)", static_cast<unsigned>(maxSize_));
    PXSTUB_REFUSE(eINVALID_OPERATION, call, text);
    return false;
  }
  actors_.push_back(core);
  core->aggregate = this;
  if (scene != nullptr) scene->attach(*core);
  return true;
}

bool AggregateImpl::removeActor(PxActor& actor) {
  const char* call = "PxAggregate::removeActor";
  ActorCore* core = liveActor(&actor);
  if (core == nullptr || core->aggregate != this) {
    PXSTUB_REFUSE(eDEBUG_WARNING, call, "the actor does not belong to this aggregate");
    return false;
  }
  if (refusedDuringStep(call)) return false;
  actors_.erase(std::remove(actors_.begin(), actors_.end(), core), actors_.end());
  core->aggregate = nullptr;
  if (core->scene != nullptr) core->refilter();
  return true;
}

void AggregateImpl::forget(ActorCore& actor) {
  actors_.erase(std::remove(actors_.begin(), actors_.end(), &actor), actors_.end());
  actor.aggregate = nullptr;
}

PxU32 AggregateImpl::getActors(PxActor** userBuffer, PxU32 bufferSize, PxU32 startIndex) const {
  if (userBuffer == nullptr) return 0;
  PxU32 written = 0;
  for (std::size_t i = startIndex; i < actors_.size() && written < bufferSize; ++i)
    userBuffer[written++] = &actors_[i]->face();
  return written;
}

PxScene* AggregateImpl::getScene() {
  return scene;
}

}  // namespace stub
}  // namespace physx
