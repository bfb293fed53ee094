#pragma once
/// Points and triangles given to the cooker.

#include <common/PxCoreUtilityTypes.h>
#include <foundation/PxFlags.h>
#include <foundation/PxVec3.h>

namespace physx {

struct PxMeshFlag {
  enum Enum {
    eFLIPNORMALS = (1 << 0),    ///< the triangles wind the other way (their normals are flipped)
    e16_BIT_INDICES = (1 << 1)  ///< the triangles hold 16-bit indices, not 32-bit ones
  };
};
typedef PxFlags<PxMeshFlag::Enum, PxU16> PxMeshFlags;
PX_FLAGS_OPERATORS(PxMeshFlag::Enum, PxU16)

class PxSimpleTriangleMesh {
 public:
  PxSimpleTriangleMesh() { setToDefault(); }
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

  /// PxVec3 elements.
  PxBoundedData points;
  /// Three indices into `points` per element.
  PxBoundedData triangles;
  PxMeshFlags flags;
};

}  // namespace physx
