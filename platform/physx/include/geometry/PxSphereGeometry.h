#pragma once
/// A sphere centred on its shape's origin.

#include <geometry/PxGeometry.h>
#include <cmath>

namespace physx {

class PxSphereGeometry : public PxGeometry {
 public:
  /// Radius 0 (not valid until set).
  PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE), radius(0.0f) {}
  explicit PxSphereGeometry(PxReal radius_) : PxGeometry(PxGeometryType::eSPHERE), radius(radius_) {}

  /// The radius positive and finite.
  bool isValid() const { return mType == PxGeometryType::eSPHERE && std::isfinite(radius) && radius > 0.0f; }

  PxReal radius;
};

}  // namespace physx
