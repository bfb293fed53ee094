#pragma once
/// A flat copy of a host mesh for cooking (terrain and mesh primitives): points, the host's
/// triangulation as 32-bit vertex indices, and smooth vertex normals. Also the cooking of such a
/// record into the physics SDK's triangle and convex meshes. Main thread only.

#include <foundation/PxSimpleTypes.h>
#include <foundation/PxVec3.h>
#include <maya/MObject.h>

#include <vector>

namespace physx {
class PxConvexMesh;
class PxPhysics;
class PxTriangleMesh;
}  // namespace physx

namespace throng {

struct PhysicsMeshRecord {
  std::vector<physx::PxVec3> points;
  std::vector<physx::PxU32> triangles;  ///< three vertex indices a triangle
  std::vector<physx::PxVec3> normals;   ///< one a point

  physx::PxU32 vertexCount() const { return static_cast<physx::PxU32>(points.size()); }
  physx::PxU32 triangleCount() const { return static_cast<physx::PxU32>(triangles.size() / 3); }

  /// Refills the record from `mesh` (a mesh shape) with its points in world space (object-space
  /// points times the mesh's world matrix, in single precision). False, leaving the record empty,
  /// for anything that is no mesh.
  bool fillWorld(const MObject& mesh);
  /// The same with the object-space points.
  bool fillLocal(const MObject& mesh);
  /// Frees the arrays.
  void clear();
};

/// Cooks the record into a triangle mesh (skin width 0.1, no remap table) and creates it on
/// `physics`. Null when the record is empty or the SDK refuses it.
physx::PxTriangleMesh* cookTriangleMesh(physx::PxPhysics& physics, const PhysicsMeshRecord& record);
/// Cooks the record's points and triangles, as given (no hull computed), into a convex mesh and
/// creates it. Null when the SDK refuses it.
physx::PxConvexMesh* cookConvexMesh(physx::PxPhysics& physics, const PhysicsMeshRecord& record);

}  // namespace throng
