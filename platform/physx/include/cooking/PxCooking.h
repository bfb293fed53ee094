#pragma once
/// The cooker: turns application meshes into the streams from which the physics object makes
/// triangle meshes, convex meshes and cloth fabrics. Made by PxCreateCooking on the foundation; release it
/// before the foundation.

#include <cooking/PxClothMeshDesc.h>
#include <cooking/PxConvexMeshDesc.h>
#include <cooking/PxTriangleMeshDesc.h>
#include <foundation/PxFoundation.h>
#include <foundation/PxIO.h>

namespace physx {

struct PxPlatform {
  enum Enum { ePC, eXENON, ePLAYSTATION3, eARM };
};

struct PxCookingParams {
  PxCookingParams()
      : targetPlatform(PxPlatform::ePC),
        skinWidth(0.025f),
        suppressTriangleMeshRemapTable(false),
        buildTriangleAdjacencies(false) {}

  /// The platform the streams are for; this SDK reads only ePC streams.
  PxPlatform::Enum targetPlatform;
  /// Accepted and kept; collision margins are the simulation's own.
  PxReal skinWidth;
  /// Accepted; the cooked meshes keep no remap table either way.
  bool suppressTriangleMeshRemapTable;
  bool buildTriangleAdjacencies;
};

class PxCooking {
 public:
  virtual void release() = 0;
  virtual void setParams(const PxCookingParams& params) = 0;
  virtual const PxCookingParams& getParams() = 0;
  /// Whether streams cooked here cannot be read on this platform (true unless the target is ePC).
  virtual bool platformMismatch() = 0;

  /// Writes a triangle mesh stream. Triangles with repeated indices or no area are dropped. False
  /// (reported), with nothing written, for an invalid descriptor, an index out of range, a point
  /// that is not finite, or no triangle left.
  virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;
  /// Writes a convex mesh stream from the given points and faces as they are (or their computed
  /// hull with eCOMPUTE_CONVEX). False (reported), with nothing written, for an invalid descriptor,
  /// more than 256 points, an index out of range, a point that is not finite, or a hull without
  /// volume.
  virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) = 0;
  /// Writes a cloth fabric stream: one particle per point, and distance constraints with the mesh's
  /// lengths as rest lengths, in phases by type (PxClothFabricPhaseType): each mesh edge stretches
  /// along `gravityDir` (within 45 degrees of it) or across it; both diagonals of each quad that two
  /// triangles form (their shared edge is the longest edge of both) shear; the far corners of two
  /// triangles sharing any other edge bend. Triangles with repeated indices or no area are dropped.
  /// False (reported), with nothing written, for an invalid descriptor, an index out of range, a
  /// point or gravity direction that is not finite, a zero gravity direction, or no triangle left.
  virtual bool cookClothFabric(const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                               PxOutputStream& stream) = 0;

 protected:
  virtual ~PxCooking() = default;
};

}  // namespace physx

/// A cooker on `foundation`. `version` must be PX_PHYSICS_VERSION. Null (reported) on a version
/// mismatch, a foundation that is not the live one, or no memory.
physx::PxCooking* PxCreateCooking(physx::PxU32 version, physx::PxFoundation& foundation,
                                  const physx::PxCookingParams& params);
