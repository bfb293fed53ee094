#pragma once
/// What a cloth is made of: particles with their inverse weights, and the flags a cloth is made
/// with.

#include <foundation/PxFlags.h>
#include <foundation/PxVec3.h>

namespace physx {

/// One particle of a cloth: its position in the cloth's frame and its inverse weight. An inverse
/// weight of 0 pins the particle: the simulation never moves it (setParticles does).
struct PxClothParticle {
  PxClothParticle() : pos(0.0f), invWeight(0.0f) {}
  PxClothParticle(const PxVec3& position, PxReal inverseWeight) : pos(position), invWeight(inverseWeight) {}

  PxVec3 pos;
  PxReal invWeight;
};

struct PxClothFlag {
  enum Enum {
    /// Simulate on the GPU. There is no GPU here: the cloth runs on the CPU, as the SDK does when
    /// none is found.
    eGPU = (1 << 0),
    /// Collide the particles' paths, not only their positions. Accepted: each solver iteration
    /// already tests the positions it reaches against the spheres and capsules.
    eSWEPT_CONTACT = (1 << 1),
    /// Collide with the scene's rigid shapes. Not supported here: a cloth asked for it is refused.
    eSCENE_COLLISION = (1 << 2)
  };
};
typedef PxFlags<PxClothFlag::Enum, PxU16> PxClothFlags;
PX_FLAGS_OPERATORS(PxClothFlag::Enum, PxU16)

}  // namespace physx
