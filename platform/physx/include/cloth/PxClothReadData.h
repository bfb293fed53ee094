#pragma once
/// Read access to a cloth's particles, between a lock and its unlock.

#include <cloth/PxClothTypes.h>

namespace physx {

struct PxDataAccessFlag {
  enum Enum { eREADABLE = (1 << 0), eWRITABLE = (1 << 1), eDEVICE = (1 << 2) };
};
typedef PxFlags<PxDataAccessFlag::Enum, PxU8> PxDataAccessFlags;

/// Data the SDK lends until unlock is called.
class PxLockedData {
 public:
  virtual PxDataAccessFlags getDataAccessFlags() = 0;
  /// Gives the data back; its pointers are not to be used afterwards.
  virtual void unlock() = 0;

 protected:
  virtual ~PxLockedData() = default;
};

/// The cloth's particles (current positions and inverse weights) and where they were before the
/// last solver iteration, as they stood when the data was locked, `getNbParticles()` each.
class PxClothParticleData : public PxLockedData {
 public:
  const PxClothParticle* particles = nullptr;
  const PxClothParticle* previousParticles = nullptr;
};

/// The name the read lock's data goes by in the SDK's older interface.
typedef PxClothParticleData PxClothReadData;

}  // namespace physx
