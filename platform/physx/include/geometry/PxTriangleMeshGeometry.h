#pragma once
/// A shape that is a cooked triangle mesh (PxPhysics::createTriangleMesh). Triangle meshes belong on
/// static or kinematic actors only.

#include <geometry/PxGeometry.h>
#include <geometry/PxMeshScale.h>

namespace physx {

class PxTriangleMesh;

class PxTriangleMeshGeometry : public PxGeometry {
 public:
  /// No mesh (not valid until set).
  PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(), triangleMesh(nullptr) {}
  /// `mesh` is not owned; a shape made from the geometry keeps the mesh alive while it uses it.
  explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& scaling = PxMeshScale())
      : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(scaling), triangleMesh(mesh) {}

  /// A mesh is set and the scale is finite and positive. (Shapes further need the identity scale.)
  bool isValid() const {
    return mType == PxGeometryType::eTRIANGLEMESH && triangleMesh != nullptr && scale.scale.isFinite() &&
           scale.scale.x > 0.0f && scale.scale.y > 0.0f && scale.scale.z > 0.0f && scale.rotation.isUnit();
  }

  PxMeshScale scale;
  PxTriangleMesh* triangleMesh;
};

}  // namespace physx
