#pragma once
// What a scene and an aggregate need of every kind of actor. Rigid actors implement it (Rigid.h);
// another kind (cloth) implements it beside them: the scene keeps every kind in one list, in the
// order they entered, and steps the kinds that Bullet's rigid world does not step through
// stepsItself() and stepSelf().

#include "Internal.h"

#include <PxActor.h>

#include <cstddef>

namespace physx {
namespace stub {

class AggregateImpl;
class SceneImpl;

class ActorCore : public Owned {
 public:
  ActorCore(PhysicsImpl& physics, PxActor& face, PxActorType::Enum type)
      : Owned(physics, kActor), face_(face), type_(type) {}

  /// The actor as the application sees it (the registry's key).
  PxActor& face() const { return face_; }
  PxActorType::Enum type() const { return type_; }

  /// Called by the scene once `scene` is set: the actor's simulation objects join the scene's world.
  virtual void enterWorld(SceneImpl& scene) = 0;
  /// Called by the scene once `scene` is cleared: they leave the world of `former`.
  virtual void leaveWorld(SceneImpl& former) = 0;
  /// The actor's aggregate changed while it is in a scene: its pairs must be decided again.
  virtual void refilter() {}
  /// Whether the scene must step this actor itself (kinds Bullet's rigid world does not step).
  virtual bool stepsItself() const { return false; }
  /// One step of `dt` seconds, after the rigid bodies' step, on the thread that steps the scene.
  virtual void stepSelf(PxReal dt) { (void)dt; }

  /// True, and reported as `call` refused, while the actor's scene steps.
  bool refusedDuringStep(const char* call) const;
  /// Leaves the actor's aggregate (without going back into the scene) and its scene.
  void leaveSceneAndAggregate();

  // Membership, written only by SceneImpl and AggregateImpl.
  SceneImpl* scene = nullptr;
  std::size_t sceneSlot = 0;
  AggregateImpl* aggregate = nullptr;

 private:
  PxActor& face_;
  const PxActorType::Enum type_;
};

/// The live actor of ours behind `actor`, or null.
inline ActorCore* liveActor(const PxActor* actor) {
  return static_cast<ActorCore*>(findOwned(actor, Owned::kActor));
}

}  // namespace stub
}  // namespace physx
