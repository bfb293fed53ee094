#pragma once
/// A box centred on its shape's origin, given by half its size along each axis.

#include <foundation/PxVec3.h>
#include <geometry/PxGeometry.h>

namespace physx {

class PxBoxGeometry : public PxGeometry {
 public:
  /// Half extents 0 (not valid until set).
  PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX), halfExtents(0.0f) {}
  PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz)
      : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
  explicit PxBoxGeometry(const PxVec3& halfExtents_)
      : PxGeometry(PxGeometryType::eBOX), halfExtents(halfExtents_) {}

  /// Every half extent positive and finite.
  bool isValid() const {
    return mType == PxGeometryType::eBOX && halfExtents.isFinite() && halfExtents.x > 0.0f &&
           halfExtents.y > 0.0f && halfExtents.z > 0.0f;
  }

  PxVec3 halfExtents;
};

}  // namespace physx
