#pragma once
/// A joint between two rigid actors (or one actor and the world): each actor carries a local frame,
/// and the joint's motions are those of actor 1's frame relative to actor 0's. Jointed actors do
/// not collide with each other. Joints are made by the extensions' creation functions and owned by
/// the physics object until released. A joint acts while its actors are in one scene; releasing
/// one of its actors leaves the joint broken (that actor reads as null) until it is released.

#include <foundation/PxTransform.h>

namespace physx {

class PxRigidActor;

struct PxJointActorIndex {
  enum Enum { eACTOR0, eACTOR1, COUNT };
};

class PxJoint {
 public:
  /// Null for the world, or for an actor released since.
  virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
  /// An actor's frame of the joint, in that actor's frame (in world space for the world). Refused
  /// (reported) when not a finite rigid transform or while the scene steps.
  virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) = 0;
  virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
  /// Frees the joint. Refused (reported) while its scene steps.
  virtual void release() = 0;

  /// The application's own pointer; the SDK never reads it.
  void* userData;

 protected:
  PxJoint() : userData(nullptr) {}
  virtual ~PxJoint() = default;
};

}  // namespace physx
