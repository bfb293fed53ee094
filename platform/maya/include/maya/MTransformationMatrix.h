#pragma once
/// A transform kept as components: translation, rotation (angles + order), scale, shear, scale and
/// rotate pivots with their translations, and the rotate axis (rotate orientation). The matrix is
///   SP^-1 x S x SH x SP x ST x RP^-1 x RA x R x RP x RT x T        (row vectors, left applies first)
/// with SH = [1 0 0; xy 1 0; xz yz 1]. Additions act on the components, not on the composed
/// matrix: under non-uniform scale "add in pre-transform space" differs from a matrix product.
///
/// Spaces: kTransform works on the components as they are; kPreTransform (= kObject) expresses
/// translations along the object's axes, i.e. through the linear part S x SH x RA x R, and
/// rotations about the rotation's own (local) axes. A standalone matrix has no parent, so
/// kPostTransform and kWorld behave as kTransform. Scale and shear read and write the same in
/// every space. All angles are radians.

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

class MTransformationMatrix {
 public:
  /// kXYZ = 1 … kZYX = 6: the rotateOrder attribute value + 1, and MEulerRotation's order + 1.
  enum RotationOrder { kInvalid = 0, kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX, kLast };

  /// The identity: no translation, zero rotation in kXYZ, unit scale, no shear, pivots at the origin.
  MTransformationMatrix() = default;
  MTransformationMatrix(const MTransformationMatrix&) = default;
  /// Decomposes: translation = row 3; rows 0-2 = S x SH x R by Gram-Schmidt (x row first), shear
  /// (xy, xz, yz); a mirrored matrix gets a negative z scale. Rotation in kXYZ; pivots and the
  /// rotate axis stay at their defaults.
  MTransformationMatrix(const MMatrix& matrix);  // NOLINT: implicit like the host's
  MTransformationMatrix& operator=(const MTransformationMatrix&) = default;

  /// The composed matrix (see the class comment).
  MMatrix asMatrix() const;
  /// The matrix part way from the identity: translations, shear and scale - 1 scaled by `percent`,
  /// rotation and rotate axis turned that fraction of the way; pivots kept.
  MMatrix asMatrix(double percent) const;
  MMatrix asMatrixInverse() const;
  /// SP^-1 x S x SH x SP.
  MMatrix asScaleMatrix() const;
  /// RP^-1 x RA x R x RP.
  MMatrix asRotateMatrix() const;

  /// Translation component (kTransform), or the same offset along the object's axes (kPreTransform).
  MVector getTranslation(MSpace::Space space, MStatus* status = nullptr) const;
  MStatus setTranslation(const MVector& vector, MSpace::Space space);
  /// kTransform: adds `vector` as it is. kPreTransform/kObject: adds vector x (S x SH x RA x R).
  MStatus addTranslation(const MVector& vector, MSpace::Space space);

  /// Angles (radians) as stored and the order they are in.
  MStatus getRotation(double rotation[3], RotationOrder& order) const;
  MStatus getRotation(double rotation[3], RotationOrder& order, MSpace::Space space) const;
  /// Replaces the rotation and its order. Fails with kInvalidParameter for kInvalid/kLast.
  MStatus setRotation(const double rotation[3], RotationOrder order);
  MStatus setRotation(const double rotation[3], RotationOrder order, MSpace::Space space);
  /// Adds the rotation given by `rotation` in `order`: kPreTransform/kObject R' = Radd x R (about
  /// the local axes), kTransform R' = R x Radd. The stored order is kept; the angles are read back
  /// from the product (middle angle in [-pi/2, pi/2]).
  MStatus addRotation(const double rotation[3], RotationOrder order,
                      MSpace::Space space = MSpace::kTransform);

  /// Rotation component as a quaternion (the rotate axis is not included).
  MQuaternion rotation() const;
  MStatus getRotationQuaternion(double& x, double& y, double& z, double& w) const;
  MStatus getRotationQuaternion(double& x, double& y, double& z, double& w, MSpace::Space space) const;
  /// Replaces the rotation; the order is kept and the angles read back in it.
  MStatus setRotationQuaternion(double x, double y, double z, double w);
  MStatus setRotationQuaternion(double x, double y, double z, double w, MSpace::Space space);
  /// As addRotation, with the added rotation given as a quaternion.
  MStatus addRotationQuaternion(double x, double y, double z, double w,
                                MSpace::Space space = MSpace::kTransform);
  /// The rotation with its angles and order.
  MEulerRotation eulerRotation() const;
  /// Replaces the rotation; the order becomes the rotation's.
  MTransformationMatrix& rotateTo(const MEulerRotation& rotation);
  /// Replaces the rotation, keeping the order.
  MTransformationMatrix& rotateTo(const MQuaternion& rotation);
  /// As addRotation.
  MTransformationMatrix& rotateBy(const MEulerRotation& rotation, MSpace::Space space,
                                  MStatus* status = nullptr);
  MTransformationMatrix& rotateBy(const MQuaternion& rotation, MSpace::Space space,
                                  MStatus* status = nullptr);
  /// Replaces the rotation by `rotation` radians about `axis`, keeping the order.
  MStatus setToRotationAxis(const MVector& axis, double rotation);

  RotationOrder rotationOrder(MStatus* status = nullptr) const;
  /// Changes the order and rewrites the angles so that the orientation (and asMatrix) is kept.
  /// Fails with kInvalidParameter for kInvalid/kLast.
  MStatus reorderRotation(const RotationOrder& order);

  MStatus getScale(double scale[3], MSpace::Space space) const;
  MStatus setScale(const double scale[3], MSpace::Space space);
  /// Multiplies the scale component-wise.
  MStatus addScale(const double scale[3], MSpace::Space space);
  /// Shear (xy, xz, yz).
  MStatus getShear(double shear[3], MSpace::Space space) const;
  MStatus setShear(const double shear[3], MSpace::Space space);
  /// Adds to the shear component-wise.
  MStatus addShear(const double shear[3], MSpace::Space space);

  /// Pivots and pivot translations are components in every space.
  MPoint scalePivot(MSpace::Space space, MStatus* status = nullptr) const;
  /// With `balance`, the scale pivot translation changes so that asMatrix() stays the same.
  MStatus setScalePivot(const MPoint& point, MSpace::Space space, bool balance);
  MVector scalePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
  MStatus setScalePivotTranslation(const MVector& vector, MSpace::Space space);
  MPoint rotatePivot(MSpace::Space space, MStatus* status = nullptr) const;
  /// With `balance`, the rotate pivot translation changes so that asMatrix() stays the same.
  MStatus setRotatePivot(const MPoint& point, MSpace::Space space, bool balance);
  MVector rotatePivotTranslation(MSpace::Space space, MStatus* status = nullptr) const;
  MStatus setRotatePivotTranslation(const MVector& vector, MSpace::Space space);
  /// The rotate axis RA, applied before the rotation.
  MQuaternion rotationOrientation() const;
  /// With `balance`, the rotation changes so that RA x R (and asMatrix()) stays the same.
  MStatus setRotationOrientation(const MQuaternion& orientation, bool balance = true);

  /// Exact comparison of the composed matrices.
  bool operator==(const MTransformationMatrix& other) const;
  bool operator!=(const MTransformationMatrix& other) const { return !(*this == other); }
  /// The composed matrices agree within `tolerance` element by element.
  bool isEquivalent(const MTransformationMatrix& other, double tolerance = 1.0e-10) const;

  static const MTransformationMatrix identity;

 private:
  /// S x SH x RA x R: the object's axes, used by kPreTransform translations.
  MMatrix linearPart() const;
  /// The rotation's angles: as set, or read from the rotation matrix in the rotation's order.
  MEulerRotation angles() const;
  /// Takes the rotation from rotation_'s angles.
  void rotationFromAngles();
  /// Takes the rotation from a product of rotations; the angles are read from it when asked.
  void rotationFromMatrix(const double (&rotation)[3][3]);

  MVector translation_;
  MEulerRotation rotation_;  ///< the order always; the angles while anglesCurrent_
  /// R, kept current: compositions use it directly, with no read-back of angles between steps.
  double rotationMatrix_[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  bool anglesCurrent_ = true;
  double scale_[3] = {1.0, 1.0, 1.0};
  double shear_[3] = {0.0, 0.0, 0.0};
  MPoint scalePivot_;
  MVector scalePivotTranslation_;
  MPoint rotatePivot_;
  MVector rotatePivotTranslation_;
  MQuaternion rotateAxis_;
};
