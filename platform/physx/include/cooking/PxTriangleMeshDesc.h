#pragma once
/// What PxCooking::cookTriangleMesh reads.

#include <geometry/PxSimpleTriangleMesh.h>

namespace physx {

typedef PxU16 PxMaterialTableIndex;

class PxTriangleMeshDesc : public PxSimpleTriangleMesh {
 public:
  PxTriangleMeshDesc() { setToDefault(); }
  void setToDefault() {
    PxSimpleTriangleMesh::setToDefault();
    materialIndices = PxTypedStridedData<PxMaterialTableIndex>();
    convexEdgeThreshold = 0.001f;
  }

  /// One material index per triangle, for shapes with several materials; accepted and not used.
  PxTypedStridedData<PxMaterialTableIndex> materialIndices;
  /// Accepted and not used.
  PxReal convexEdgeThreshold;
};

}  // namespace physx
