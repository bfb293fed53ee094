#pragma once
/// The half space x <= 0 of its shape's space: the plane x = 0 with its normal along +x. Turn the
/// shape (or its static actor) to place the plane; planes belong on static actors only.

#include <geometry/PxGeometry.h>

namespace physx {

class PxPlaneGeometry : public PxGeometry {
 public:
  PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
  bool isValid() const { return mType == PxGeometryType::ePLANE; }
};

}  // namespace physx
