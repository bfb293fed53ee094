#pragma once
/// A shape that is a cooked convex mesh (PxPhysics::createConvexMesh).

#include <geometry/PxGeometry.h>
#include <geometry/PxMeshScale.h>

namespace physx {

class PxConvexMesh;

class PxConvexMeshGeometry : public PxGeometry {
 public:
  /// No mesh (not valid until set).
  PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH), scale(), convexMesh(nullptr) {}
  /// `mesh` is not owned; a shape made from the geometry keeps the mesh alive while it uses it.
  explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& scaling = PxMeshScale())
      : PxGeometry(PxGeometryType::eCONVEXMESH), scale(scaling), convexMesh(mesh) {}

  /// A mesh is set and the scale is finite and positive. (Shapes further need the identity scale.)
  bool isValid() const {
    return mType == PxGeometryType::eCONVEXMESH && convexMesh != nullptr && scale.scale.isFinite() &&
           scale.scale.x > 0.0f && scale.scale.y > 0.0f && scale.scale.z > 0.0f && scale.rotation.isUnit();
  }

  PxMeshScale scale;
  PxConvexMesh* convexMesh;
};

}  // namespace physx
