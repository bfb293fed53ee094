#pragma once
/// The physics object: the factory of scenes (and later of actors, shapes and materials), built on
/// the foundation.

#include <PxPhysicsVersion.h>
#include <PxScene.h>
#include <PxSceneDesc.h>
#include <common/PxTolerancesScale.h>
#include <foundation/PxFoundation.h>

namespace physx {

class PxProfileZoneManager;

class PxPhysics {
 public:
  /// Releases the scenes still alive (newest first), closes the extensions if they were opened on
  /// this object, and destroys it. Nothing made by it may be used afterwards.
  virtual void release() = 0;

  /// A new scene, owned by this object. Null (reported) when the description is not valid or there
  /// is no memory.
  virtual PxScene* createScene(const PxSceneDesc& desc) = 0;

  virtual const PxTolerancesScale& getTolerancesScale() const = 0;
  virtual PxFoundation& getFoundation() = 0;

 protected:
  virtual ~PxPhysics() = default;
};

}  // namespace physx

/// A physics object on `foundation` without optional modules. `version` must be PX_PHYSICS_VERSION.
/// Allocation tracking and the profile zone manager are accepted and not used. Returns null
/// (reported) on a version mismatch, an invalid scale, or no memory.
physx::PxPhysics* PxCreateBasePhysics(physx::PxU32 version, physx::PxFoundation& foundation,
                                      const physx::PxTolerancesScale& scale,
                                      bool trackOutstandingAllocations = false,
                                      physx::PxProfileZoneManager* profileZoneManager = nullptr);

/// PxCreateBasePhysics, then articulations and height fields registered.
physx::PxPhysics* PxCreatePhysics(physx::PxU32 version, physx::PxFoundation& foundation,
                                  const physx::PxTolerancesScale& scale,
                                  bool trackOutstandingAllocations = false,
                                  physx::PxProfileZoneManager* profileZoneManager = nullptr);

/// Optional modules of a base physics object. What they stand for is always built in here, so
/// registering succeeds and changes nothing.
void PxRegisterArticulations(physx::PxPhysics& physics);
void PxRegisterHeightFields(physx::PxPhysics& physics);
void PxRegisterPCM(physx::PxPhysics& physics);
