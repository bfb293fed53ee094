#pragma once
/// Function set over a dynamics field: a field node (a transform of the field kind, such as
/// "uniformField").
///
/// This host has one field type, the uniform field ("uniformField", MFn::kUniform): a constant
/// push of `magnitude` along its `direction` (directionX/Y/Z, made unit length; no push when all
/// three are 0), the same for every position, velocity and mass, with no attenuation. While
/// `useMaxDistance` is on it pushes only points within `maxDistance` of the field node's world
/// position. The direction is in world space: turning the field's transform does not turn it.
///
/// getForceAtPoint answers one force per point in `force` (resized to the point count,
/// overwriting what it held); velocity and mass, when given, must have one entry per point.
/// Queries only read the node and are safe from several threads at once while nothing changes the
/// scene.

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

class MFnField : public MFnDagNode {
 public:
  MFnField() = default;
  explicit MFnField(const MObject& object, MStatus* ReturnStatus = nullptr);
  explicit MFnField(const MDagPath& object, MStatus* ret = nullptr);
  MFn::Type type() const override { return MFn::kField; }
  /// Fails (kInvalidParameter) for anything but a field node.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// The force on each point (world space). Fails (kInvalidParameter, force untouched) when
  /// velocity or mass has another count than point, or (kFailure) without a field.
  MStatus getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                          MVectorArray& force, double deltaTime = 1.0 / 24.0);
  MStatus getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                          MVectorArray& force, double deltaTime = 1.0 / 24.0);

  double magnitude(MStatus* ReturnStatus = nullptr) const;
  MStatus setMagnitude(double mag);
  double attenuation(MStatus* ReturnStatus = nullptr) const;
  MStatus setAttenuation(double atten);
  double maxDistance(MStatus* ReturnStatus = nullptr) const;
  MStatus setMaxDistance(double maxDist);
  bool useMaxDistance(MStatus* ReturnStatus = nullptr) const;
  MStatus setUseMaxDistance(bool enable);
};
