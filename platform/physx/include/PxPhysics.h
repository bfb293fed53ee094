#pragma once
/// The physics object: the factory of scenes, actors (rigid and cloth), materials, meshes, cloth
/// fabrics and aggregates, built on the foundation. It owns what it makes: objects still alive when it is
/// released go with it.

#include <PxAggregate.h>
#include <PxMaterial.h>
#include <PxPhysicsVersion.h>
#include <PxRigidDynamic.h>
#include <PxRigidStatic.h>
#include <PxScene.h>
#include <PxSceneDesc.h>
#include <cloth/PxCloth.h>
#include <cloth/PxClothFabric.h>
#include <common/PxTolerancesScale.h>
#include <foundation/PxFoundation.h>
#include <foundation/PxIO.h>
#include <geometry/PxConvexMesh.h>
#include <geometry/PxTriangleMesh.h>

namespace physx {

class PxProfileZoneManager;

class PxPhysics {
 public:
  /// Releases what it made that is still alive (joints, actors, aggregates, fabrics, meshes,
  /// materials, then the scenes, newest first), closes the extensions if they were opened on this object, and
  /// destroys it. Nothing made by it may be used afterwards.
  virtual void release() = 0;

  /// A new scene, owned by this object. Null (reported) when the description is not valid or there
  /// is no memory.
  virtual PxScene* createScene(const PxSceneDesc& desc) = 0;

  /// Actors at `pose`, in no scene, without shapes. A new dynamic actor has mass 1, inertia
  /// (1, 1, 1) and its centre of mass at its origin. Null (reported) when `pose` is not a finite
  /// rigid transform with a unit quaternion.
  virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
  virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;

  /// A material with one reference, the caller's. Null (reported) for a friction below zero, a
  /// restitution outside 0 to 1, or a value that is not finite.
  virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;

  /// Meshes from the streams that PxCooking writes, with one reference each, the caller's. Null
  /// (reported) when the stream is short, damaged or of another kind.
  virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
  virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;

  /// A fabric from the stream that PxCooking::cookClothFabric writes, held by the caller until
  /// released. Null (reported) when the stream is short, damaged or of another kind.
  virtual PxClothFabric* createClothFabric(PxInputStream& stream) = 0;
  /// A cloth of `fabric` at `globalPose`, in no scene, with `fabric.getNbParticles()` particles (in
  /// the cloth's frame) at rest, and the spheres and capsules of `collisionData`. Null (reported)
  /// when the pose is not a finite rigid transform with a unit quaternion, the fabric is released
  /// or foreign, the particles are missing, a position or sphere is not finite, an inverse weight or
  /// radius is below zero, a pair index names no sphere, or `flags` ask for scene collision.
  virtual PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric,
                               const PxClothParticle* particles, const PxClothCollisionData& collisionData,
                               PxClothFlags flags) = 0;

  /// An empty aggregate for up to `maxSize` actors (1 to 128); `enableSelfCollision` says whether
  /// its actors collide with one another. Null (reported) for a size outside that range.
  virtual PxAggregate* createAggregate(PxU32 maxSize, bool enableSelfCollision) = 0;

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
