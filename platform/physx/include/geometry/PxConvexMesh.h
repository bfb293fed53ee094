#pragma once
/// A cooked convex mesh, made by PxPhysics::createConvexMesh from a cooked stream, shared by the
/// shapes that use it.

#include <foundation/PxMat33.h>
#include <foundation/PxVec3.h>

namespace physx {

class PxConvexMesh {
 public:
  /// Gives up the caller's reference. The mesh is freed once no shape uses it either.
  virtual void release() = 0;

  virtual PxU32 getNbVertices() const = 0;
  /// The hull's vertices in the mesh's space; valid while the mesh lives.
  virtual const PxVec3* getVertices() const = 0;
  /// Mass (at density 1, so the volume), inertia tensor about the centre of mass, and the centre
  /// of mass, in the mesh's space.
  virtual void getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const = 0;
  /// How many references keep the mesh: the caller's, until released, and one per shape.
  virtual PxU32 getReferenceCount() const = 0;

 protected:
  virtual ~PxConvexMesh() = default;
};

}  // namespace physx
