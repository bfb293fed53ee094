#pragma once
/// What PxCooking::cookClothFabric reads: a cloth's points (the particles' rest positions) and its
/// triangles (three 32-bit indices per triangle unless e16_BIT_INDICES is set), as a simple
/// triangle mesh holds them.

#include <geometry/PxSimpleTriangleMesh.h>

namespace physx {

class PxClothMeshDesc : public PxSimpleTriangleMesh {};

}  // namespace physx
