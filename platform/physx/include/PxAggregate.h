#pragma once
/// A group of actors that enters and leaves a scene together, and whose members may be kept from
/// colliding with one another (a ragdoll's bones). Made by PxPhysics::createAggregate.

#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxActor;
class PxScene;

class PxAggregate {
 public:
  /// Frees the aggregate, not its actors: when it is in a scene, they stay in that scene on their
  /// own (and collide with one another again). Refused (reported) while its scene steps.
  virtual void release() = 0;

  /// Adds `actor`; when the aggregate is in a scene the actor enters that scene too. False
  /// (reported) when the aggregate is full, the actor belongs to an aggregate or is in a scene of
  /// its own, or it is released or foreign, or while the scene steps.
  virtual bool addActor(PxActor& actor) = 0;
  /// Takes `actor` out; when the aggregate is in a scene the actor stays there on its own. False
  /// (reported) when it does not belong to this aggregate.
  virtual bool removeActor(PxActor& actor) = 0;

  virtual PxU32 getNbActors() const = 0;
  virtual PxU32 getMaxNbActors() const = 0;
  /// Writes up to `bufferSize` actors, in the order they were added, from the `startIndex`-th on.
  virtual PxU32 getActors(PxActor** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
  /// The scene the aggregate is in, or null.
  virtual PxScene* getScene() = 0;
  /// Whether members collide with one another.
  virtual bool getSelfCollision() const = 0;

 protected:
  virtual ~PxAggregate() = default;
};

}  // namespace physx
