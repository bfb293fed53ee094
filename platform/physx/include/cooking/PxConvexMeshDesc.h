#pragma once
/// What PxCooking::cookConvexMesh reads: the points of a convex hull and its faces as triangles, or
/// only points with eCOMPUTE_CONVEX.

#include <common/PxCoreUtilityTypes.h>
#include <foundation/PxFlags.h>
#include <foundation/PxVec3.h>

namespace physx {

struct PxConvexFlag {
  enum Enum {
    eFLIPNORMALS = (1 << 0),     ///< the triangles wind the other way
    e16_BIT_INDICES = (1 << 1),  ///< the triangles hold 16-bit indices
    eCOMPUTE_CONVEX = (1 << 2)   ///< ignore `triangles` and compute the hull of the points
  };
};
typedef PxFlags<PxConvexFlag::Enum, PxU16> PxConvexFlags;
PX_FLAGS_OPERATORS(PxConvexFlag::Enum, PxU16)

class PxConvexMeshDesc {
 public:
  PxConvexMeshDesc() { setToDefault(); }
  void setToDefault() {
    points = PxBoundedData();
    triangles = PxBoundedData();
    flags = PxConvexFlags();
  }
  /// At least four points with a large enough stride, and, unless eCOMPUTE_CONVEX, triangles.
  bool isValid() const {
    if (points.count < 4 || points.data == nullptr || points.stride < sizeof(PxVec3)) return false;
    if (flags.isSet(PxConvexFlag::eCOMPUTE_CONVEX)) return true;
    const PxU32 indexSize = flags.isSet(PxConvexFlag::e16_BIT_INDICES) ? 2u : 4u;
    return triangles.count >= 4 && triangles.data != nullptr && triangles.stride >= 3 * indexSize;
  }

  /// PxVec3 elements; at most 256.
  PxBoundedData points;
  /// Three indices into `points` per element: the hull's faces, wound outwards (or inwards with
  /// eFLIPNORMALS).
  PxBoundedData triangles;
  PxConvexFlags flags;
};

}  // namespace physx
