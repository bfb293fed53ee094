#pragma once
/// What happens to a rigid-body emitter's bodies after they were thrown. Contact is not taken from
/// the simulation: each step asks the scene for one shape that overlaps a body's box among the
/// shapes whose query word 0 has bit 0 set (terrain, ground, primitives, agent parts, dynamics and
/// ignore bodies). Hold bodies freeze on what they touch and ride along with it, delete bodies
/// vanish, bomb bodies go off on terrain or the ground and leave an active bomb; missiles steer
/// towards body parts marked `rbdTarget`. A held or deleted body that touches a part of an agent
/// whose bone feels collisions tells the agent (channel code 8, hitBodyRecord = the touched actor).
///
/// Actors of other owners are remembered as ForeignActorRef and looked up again at each use.
/// Main thread only, while the scene is not stepping.

#include "physics/RigidBodyEmitter.h"

#include <vector>

namespace physx {
class PxActor;
class PxRigidActor;
class PxScene;
}  // namespace physx

namespace throng {

/// The rigid dynamic actors of the scene, for looking remembered actors up again.
class LiveActorIndex {
 public:
  explicit LiveActorIndex(physx::PxScene& scene);
  /// The actor when the scene still holds it with the tag it had; else null.
  physx::PxRigidDynamic* resolve(const ForeignActorRef& ref) const;
  /// The rigid dynamic actors in the scene's order.
  const std::vector<physx::PxRigidDynamic*>& inSceneOrder() const { return ordered_; }

 private:
  std::vector<physx::PxRigidDynamic*> sorted_;   // by address, for look-ups
  std::vector<physx::PxRigidDynamic*> ordered_;  // scene order
};

/// The one shape overlapping the body's box at its pose (query word 0 bit 0), or null.
physx::PxShape* emitterContactQuery(physx::PxScene& scene, physx::PxRigidDynamic& body);

/// A reference to the actor of `shape` when that is a rigid dynamic actor (kinematic included).
ForeignActorRef foreignRefOf(physx::PxShape& shape);

void runHoldStep(EmitterRuntime& state, physx::PxScene& scene, bool missile);
void runDeleteStep(EmitterRuntime& state, physx::PxScene& scene);
/// Ages the active bombs, then lets every body that touches terrain or the ground go off with
/// life `life`, radius `radius` and force `force` (its whole part).
void runBombStep(EmitterRuntime& state, physx::PxScene& scene, short life, float radius, float force);
/// Steers every body that is not stuck: `step` along its y axis, then towards its target.
void guideMissiles(EmitterRuntime& state, physx::PxScene& scene, float step);

}  // namespace throng
