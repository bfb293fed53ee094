#pragma once
/// Function set over a joint: a transform with a joint orientation applied after its rotation,
/// and an inverse scale that undoes its parent's scale. Angles are radians.

#include <maya/MFnTransform.h>

class MFnIkJoint : public MFnTransform {
 public:
  MFnIkJoint() = default;
  explicit MFnIkJoint(const MObject& object, MStatus* status = nullptr);
  explicit MFnIkJoint(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kJoint; }
  using MFnTransform::create;
  /// Creates a "joint" under `parent` (null: the world). The parent's scale is not connected to
  /// its inverse scale; callers that want segment scale compensation connect it.
  MObject create(const MObject& parent = MObject::kNullObj, MStatus* status = nullptr);

  /// The joint orientation (jointOrient, xyz order).
  MStatus getOrientation(MEulerRotation& orientation) const;
  MStatus getOrientation(MQuaternion& orientation) const;
  /// Sets jointOrient; a rotation in another order is first turned into xyz angles.
  MStatus setOrientation(const MEulerRotation& orientation);
  MStatus setOrientation(const MQuaternion& orientation);
};
