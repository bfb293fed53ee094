#pragma once
/// A cooked triangle mesh, made by PxPhysics::createTriangleMesh from a cooked stream, shared by the
/// shapes that use it.

#include <foundation/PxVec3.h>

namespace physx {

class PxTriangleMesh {
 public:
  /// Gives up the caller's reference. The mesh is freed once no shape uses it either.
  virtual void release() = 0;

  virtual PxU32 getNbVertices() const = 0;
  /// The vertices in the mesh's space; valid while the mesh lives.
  virtual const PxVec3* getVertices() const = 0;
  virtual PxU32 getNbTriangles() const = 0;
  /// Three vertex indices per triangle, 16-bit when has16BitTriangleIndices(), else 32-bit.
  virtual const void* getTriangles() const = 0;
  virtual bool has16BitTriangleIndices() const = 0;
  /// How many references keep the mesh: the caller's, until released, and one per shape.
  virtual PxU32 getReferenceCount() const = 0;

 protected:
  virtual ~PxTriangleMesh() = default;
};

}  // namespace physx
