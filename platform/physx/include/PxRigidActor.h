#pragma once
/// An actor with a rigid pose and shapes: static or dynamic.

#include <PxActor.h>
#include <foundation/PxTransform.h>

namespace physx {

class PxGeometry;
class PxMaterial;
class PxShape;

class PxRigidActor : public PxActor {
 public:
  /// The actor's frame in world space (not the centre of mass frame of a body). Like every read of
  /// an actor, valid only outside a step (before simulate or after fetchResults).
  virtual PxTransform getGlobalPose() const = 0;
  /// Teleports the actor: no velocity is derived from the move, and a dynamic actor in a scene is
  /// woken when `autowake`. Refused (reported) when `pose` is not a finite rigid transform with a
  /// unit quaternion, or while the actor's scene steps.
  virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;

  /// A new shape of `geometry` at `localPose` in the actor's frame, with `material`, owned by the
  /// actor and listed after its other shapes. Its simulation and query filter data start at zero.
  /// Null (reported) for an invalid geometry or pose, a released or foreign material or mesh, a mesh
  /// scale other than the identity, a plane or triangle mesh on a dynamic actor that is not
  /// kinematic, or while the actor's scene steps.
  virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                               const PxTransform& localPose = PxTransform()) = 0;
  virtual PxU32 getNbShapes() const = 0;
  /// Writes up to `bufferSize` shapes, in creation order, from the `startIndex`-th on; returns how many.
  virtual PxU32 getShapes(PxShape** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;

 protected:
  PxRigidActor() = default;
};

}  // namespace physx
