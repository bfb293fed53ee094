#pragma once
/// One piece of a rigid actor: a geometry at a local pose, with materials and filter data. Made by
/// PxRigidActor::createShape and owned by that actor, which releases it with itself.

#include <PxFiltering.h>
#include <foundation/PxTransform.h>
#include <geometry/PxGeometry.h>

namespace physx {

class PxBoxGeometry;
class PxConvexMeshGeometry;
class PxMaterial;
class PxPlaneGeometry;
class PxRigidActor;
class PxSphereGeometry;
class PxTriangleMeshGeometry;

class PxShape {
 public:
  /// Removes the shape from its actor and frees it. Refused (reported) while the actor's scene steps.
  virtual void release() = 0;

  virtual PxGeometryType::Enum getGeometryType() const = 0;
  /// Replaces the geometry by one of the same type. Refused (reported) for another type, an invalid
  /// geometry, or while the actor's scene steps.
  virtual void setGeometry(const PxGeometry& geometry) = 0;
  /// Copies the geometry out and answers true when the shape is of that type; otherwise leaves
  /// `geometry` as it was and answers false.
  virtual bool getBoxGeometry(PxBoxGeometry& geometry) const = 0;
  virtual bool getSphereGeometry(PxSphereGeometry& geometry) const = 0;
  virtual bool getPlaneGeometry(PxPlaneGeometry& geometry) const = 0;
  virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const = 0;
  virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const = 0;

  /// The actor that owns the shape.
  virtual PxRigidActor& getActor() const = 0;

  /// The shape's pose in its actor's frame. Refused (reported) when not a finite rigid transform
  /// or while the actor's scene steps.
  virtual void setLocalPose(const PxTransform& pose) = 0;
  virtual PxTransform getLocalPose() const = 0;

  /// What the scene's filter shader sees of the shape (word0: the collision group for the
  /// extensions' default shader). A change takes effect for the shape's pairs from the next step.
  virtual void setSimulationFilterData(const PxFilterData& data) = 0;
  virtual PxFilterData getSimulationFilterData() const = 0;
  /// What scene queries test against their own filter data.
  virtual void setQueryFilterData(const PxFilterData& data) = 0;
  virtual PxFilterData getQueryFilterData() const = 0;

  virtual PxU32 getNbMaterials() const = 0;
  /// Writes up to `bufferSize` materials; returns how many.
  virtual PxU32 getMaterials(PxMaterial** userBuffer, PxU32 bufferSize) const = 0;

  /// The application's own pointer; the SDK never reads it.
  void* userData;

 protected:
  PxShape() : userData(nullptr) {}
  virtual ~PxShape() = default;
};

}  // namespace physx
