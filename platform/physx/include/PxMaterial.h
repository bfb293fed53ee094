#pragma once
/// Surface properties of shapes: friction and restitution. Made by PxPhysics::createMaterial and
/// shared by the shapes that use it. When two shapes touch, each value is the average of theirs.
/// A body takes its contact values from its first shape's material.

#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxMaterial {
 public:
  /// Gives up the caller's reference. The material is freed once no shape uses it either.
  virtual void release() = 0;

  /// Each setter refuses (reports) a value that is negative or not finite; restitution also one
  /// above 1. Changes reach every shape using the material at once; not while a scene steps.
  virtual void setDynamicFriction(PxReal coefficient) = 0;
  virtual PxReal getDynamicFriction() const = 0;
  virtual void setStaticFriction(PxReal coefficient) = 0;
  virtual PxReal getStaticFriction() const = 0;
  virtual void setRestitution(PxReal restitution) = 0;
  virtual PxReal getRestitution() const = 0;
  /// How many references keep the material: the caller's, until released, and one per shape.
  virtual PxU32 getReferenceCount() const = 0;

  /// The application's own pointer; the SDK never reads it.
  void* userData;

 protected:
  PxMaterial() : userData(nullptr) {}
  virtual ~PxMaterial() = default;
};

}  // namespace physx
