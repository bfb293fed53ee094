#pragma once
/// A scale applied to a mesh along the axes of a rotated frame. This SDK accepts only the identity
/// (scale 1, no rotation) on shapes.

#include <foundation/PxQuat.h>
#include <foundation/PxVec3.h>

namespace physx {

class PxMeshScale {
 public:
  /// The identity.
  PxMeshScale() : scale(1.0f), rotation() {}
  /// The same scale on every axis.
  explicit PxMeshScale(PxReal r) : scale(r), rotation() {}
  PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}

  bool isIdentity() const { return scale == PxVec3(1.0f) && rotation == PxQuat(); }

  PxVec3 scale;
  PxQuat rotation;
};

}  // namespace physx
