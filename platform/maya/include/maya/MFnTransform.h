#pragma once
/// Function set over a transform: its components read and written through its attributes.
///
/// Spaces: kTransform (and kPostTransform) work on the components as they are; kPreTransform
/// (= kObject) translates along the object's own axes (through scale, shear, rotate axis and
/// rotation) and rotates about the rotation's own axes (R' = Radd x R, where kTransform gives
/// R' = R x Radd); kWorld translates in world space (through the parent's world matrix). Rotation
/// reads, rotation writes, scale and shear act on the components in every space. Angles are
/// radians, distances centimetres.

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

class MFnTransform : public MFnDagNode {
 public:
  MFnTransform() = default;
  explicit MFnTransform(const MObject& object, MStatus* status = nullptr);
  explicit MFnTransform(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kTransform; }
  using MFnDagNode::create;
  /// Creates a "transform" under `parent` (null: the world).
  MObject create(const MObject& parent = MObject::kNullObj, MStatus* status = nullptr);

  /// The components (for a joint its orientation is folded into the rotation, see mhost's
  /// transformationOf).
  MTransformationMatrix transformation(MStatus* status = nullptr) const;
  /// Writes every component of `transform` to the node.
  MStatus set(const MTransformationMatrix& transform);

  MVector getTranslation(MSpace::Space space, MStatus* status = nullptr) const;
  MStatus setTranslation(const MVector& vector, MSpace::Space space);
  MStatus translateBy(const MVector& vector, MSpace::Space space);

  /// The rotate attribute in the node's rotate order.
  MStatus getRotation(MEulerRotation& rotation) const;
  MStatus getRotation(MEulerRotation& rotation, MSpace::Space space) const;
  MStatus getRotation(MQuaternion& rotation, MSpace::Space space = MSpace::kTransform) const;
  MStatus getRotation(double rotation[3], MTransformationMatrix::RotationOrder& order) const;
  /// Sets the orientation; the node keeps its rotate order (angles are read back in it).
  MStatus setRotation(const MEulerRotation& rotation);
  MStatus setRotation(const MEulerRotation& rotation, MSpace::Space space);
  MStatus setRotation(const MQuaternion& rotation, MSpace::Space space = MSpace::kTransform);
  /// Sets the angles as given and the node's rotate order to `order`.
  MStatus setRotation(const double rotation[3], MTransformationMatrix::RotationOrder order);
  MStatus rotateBy(const MEulerRotation& rotation, MSpace::Space space = MSpace::kTransform);
  MStatus rotateBy(const MQuaternion& rotation, MSpace::Space space = MSpace::kTransform);
  MTransformationMatrix::RotationOrder rotationOrder(MStatus* status = nullptr) const;
  /// The rotate axis (`rotateAxis`, xyz angles) as the quaternion the transformation's rotation
  /// orientation holds.
  MQuaternion rotateOrientation(MSpace::Space space = MSpace::kTransform, MStatus* status = nullptr) const;
  /// With `reorder` the angles change so that the orientation stays.
  MStatus setRotationOrder(MTransformationMatrix::RotationOrder order, bool reorder);

  MStatus getScale(double scale[3]) const;
  MStatus setScale(const double scale[3]);
  /// Multiplies the scale component-wise.
  MStatus scaleBy(const double scale[3]);
  /// Shear (xy, xz, yz).
  MStatus getShear(double shear[3]) const;
  MStatus setShear(const double shear[3]);
  MStatus shearBy(const double shear[3]);

 protected:
  /// The transform held, or null.
  mhost::Node* transformNode() const;
  /// Writes the component groups of `tm` named by `mask` (bits of MFnTransform.cpp's Write).
  MStatus write(const MTransformationMatrix& tm, unsigned int mask);
};
