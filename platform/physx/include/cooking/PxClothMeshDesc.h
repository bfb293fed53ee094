#pragma once
/// What PxCooking::cookClothFabric reads: a cloth's points and triangles (three 32-bit indices per
/// triangle unless e16_BIT_INDICES is set).

#include <geometry/PxSimpleTriangleMesh.h>

namespace physx {

class PxClothMeshDesc {
 public:
  PxClothMeshDesc() { setToDefault(); }
  void setToDefault() {
    points = PxBoundedData();
    triangles = PxBoundedData();
    flags = PxMeshFlags();
  }
  /// Points and triangles are given, with strides large enough for their elements. (The cooker
  /// checks the contents.)
  bool isValid() const {
    const PxU32 indexSize = flags.isSet(PxMeshFlag::e16_BIT_INDICES) ? 2u : 4u;
    return points.count >= 3 && points.data != nullptr && points.stride >= sizeof(PxVec3) &&
           triangles.count >= 1 && triangles.data != nullptr && triangles.stride >= 3 * indexSize;
  }

  /// PxVec3 elements: the particles' rest positions.
  PxBoundedData points;
  /// Three indices into `points` per element.
  PxBoundedData triangles;
  PxMeshFlags flags;
};

}  // namespace physx
