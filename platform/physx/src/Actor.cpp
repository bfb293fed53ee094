#include "Actor.h"

#include "Aggregate.h"
#include "Scene.h"

#include <PxRigidDynamic.h>
#include <cloth/PxCloth.h>
#include <PxRigidStatic.h>

namespace physx {
namespace stub {

bool ActorCore::refusedDuringStep(const char* call) const {
  return scene != nullptr && scene->refusedDuringStep(call);
}

void ActorCore::leaveSceneAndAggregate() {
  if (aggregate != nullptr) aggregate->forget(*this);
  if (scene != nullptr) scene->detach(*this);
}

}  // namespace stub

// The kind tests: each actor class derives from its kind's class alone, so the casts are exact.

PxRigidActor* PxActor::isRigidActor() {
  const PxActorType::Enum type = getType();
  return type == PxActorType::eRIGID_STATIC || type == PxActorType::eRIGID_DYNAMIC
             ? static_cast<PxRigidActor*>(this)
             : nullptr;
}

const PxRigidActor* PxActor::isRigidActor() const {
  return const_cast<PxActor*>(this)->isRigidActor();
}

PxRigidBody* PxActor::isRigidBody() {
  return getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidBody*>(this) : nullptr;
}

const PxRigidBody* PxActor::isRigidBody() const {
  return const_cast<PxActor*>(this)->isRigidBody();
}

PxRigidStatic* PxActor::isRigidStatic() {
  return getType() == PxActorType::eRIGID_STATIC ? static_cast<PxRigidStatic*>(this) : nullptr;
}

const PxRigidStatic* PxActor::isRigidStatic() const {
  return const_cast<PxActor*>(this)->isRigidStatic();
}

PxRigidDynamic* PxActor::isRigidDynamic() {
  return getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<PxRigidDynamic*>(this) : nullptr;
}

const PxRigidDynamic* PxActor::isRigidDynamic() const {
  return const_cast<PxActor*>(this)->isRigidDynamic();
}

PxCloth* PxActor::isCloth() {
  return getType() == PxActorType::eCLOTH ? static_cast<PxCloth*>(this) : nullptr;
}

const PxCloth* PxActor::isCloth() const {
  return const_cast<PxActor*>(this)->isCloth();
}

}  // namespace physx
