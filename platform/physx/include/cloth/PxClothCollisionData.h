#pragma once
/// The spheres and capsules a cloth collides with, in the cloth's frame.

#include <foundation/PxVec3.h>

namespace physx {

struct PxClothCollisionSphere {
  PxClothCollisionSphere() : pos(0.0f), radius(0.0f) {}
  PxClothCollisionSphere(const PxVec3& centre, PxReal r) : pos(centre), radius(r) {}

  PxVec3 pos;
  PxReal radius;
};

/// What a cloth is created with: `numSpheres` spheres, and `numPairs` capsules, each joining the two
/// spheres whose indices stand at 2k and 2k + 1 of `pairIndexBuffer`. A capsule's radius runs
/// linearly from one end sphere's radius to the other's. Every sphere collides, paired or not. The
/// arrays are copied; the caller keeps them.
struct PxClothCollisionData {
  PxClothCollisionData() : numSpheres(0), spheres(nullptr), numPairs(0), pairIndexBuffer(nullptr) {}

  /// The arrays are there for the counts, and every pair index names a sphere.
  bool isValid() const {
    if ((numSpheres > 0 && spheres == nullptr) || (numPairs > 0 && pairIndexBuffer == nullptr)) return false;
    for (PxU32 i = 0; i < 2 * numPairs; ++i) {
      if (pairIndexBuffer[i] >= numSpheres) return false;
    }
    return true;
  }

  PxU32 numSpheres;
  const PxClothCollisionSphere* spheres;
  PxU32 numPairs;
  const PxU32* pairIndexBuffer;
};

}  // namespace physx
