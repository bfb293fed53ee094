/*
 * Keeps a transform as separate parts (scale, shear, rotation, rotate axis, pivots and
 * translations) and multiplies them out on request. The rotation is held twice: rotationMatrix_ is
 * what the matrix products use, and the angles in rotation_ count only while anglesCurrent_ is
 * true, though its order stays meaningful. Setters given angles go through rotationFromAngles(),
 * those given a matrix or quaternion through rotationFromMatrix(), which keep the two in step. The
 * space argument changes the result for translations and added rotations; elsewhere it is just
 * validated.
 */
#include <maya/MTransformationMatrix.h>
#include <mayahost/StatusOut.h>

#include "RotationMath.h"

using mhost::math::Mat3;

const MTransformationMatrix MTransformationMatrix::identity;

namespace {

// A range test on enum values: whatever lies numerically between kTransform and kWorld is
// accepted.
bool validSpace(MSpace::Space space) {
  return space >= MSpace::kTransform && space <= MSpace::kWorld;
}

bool validOrder(MTransformationMatrix::RotationOrder order) {
  return order >= MTransformationMatrix::kXYZ && order <= MTransformationMatrix::kZYX;
}

MEulerRotation::RotationOrder toEulerOrder(MTransformationMatrix::RotationOrder order) {
  // The two enums list the orders alike but start one apart, so converting to Euler subtracts 1
  // and converting back adds 1. Check with validOrder() first.
  return static_cast<MEulerRotation::RotationOrder>(static_cast<int>(order) - 1);
}

// Row vector times 3x3.
MVector times(const MVector& v, const Mat3& m) {
  return MVector(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// S x SH with SH = [1 0 0; xy 1 0; xz yz 1].
Mat3 scaleShear(const double s[3], const double sh[3]) {
  // Each shear term is multiplied by the scale of its own row: scale (2, 3, 4) with xy = 0.5 makes
  // row 1 equal to (1.5, 3, 0).
  return Mat3{{{s[0], 0.0, 0.0}, {s[1] * sh[0], s[1], 0.0}, {s[2] * sh[1], s[2] * sh[2], s[2]}}};
}

Mat3 rotationOf(const MEulerRotation& r) {
  return mhost::math::eulerToMatrix(r.x, r.y, r.z, static_cast<int>(r.order));
}

Mat3 asMat3(const double (&m)[3][3]) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j];
  return r;
}

Mat3 rotationOf(const MQuaternion& q) {
  return mhost::math::quaternionToMatrix(q.x, q.y, q.z, q.w);
}

MEulerRotation eulerOf(const Mat3& rotation, MEulerRotation::RotationOrder order) {
  MEulerRotation r(0.0, 0.0, 0.0, order);
  mhost::math::matrixToEuler(rotation, static_cast<int>(order), r.x, r.y, r.z);
  return r;
}

// Drops w without dividing by it. The pivot setters copy just x, y and z into the stored points,
// so nothing is lost there.
MVector asVector(const MPoint& p) {
  return MVector(p.x, p.y, p.z);
}

// Places the translation in row 3, where row-vector products pick it up.
MMatrix affine(const Mat3& linear, const MVector& translation) {
  MMatrix m = mhost::math::toMatrix(linear);
  m.matrix[3][0] = translation.x;
  m.matrix[3][1] = translation.y;
  m.matrix[3][2] = translation.z;
  return m;
}

}  // namespace

// Returns the stored angles as they were given when they are valid; a matrix cannot hold the
// difference between 0 and a full turn, so they are worth keeping. Otherwise the angles are
// extracted in the stored order on each call, without caching.
MEulerRotation MTransformationMatrix::angles() const {
  return anglesCurrent_ ? rotation_ : eulerOf(asMat3(rotationMatrix_), rotation_.order);
}

// Call this after writing rotation_; until then the matrix still describes the previous
// orientation.
void MTransformationMatrix::rotationFromAngles() {
  const Mat3 r = rotationOf(rotation_);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotationMatrix_[i][j] = r.m[i][j];
  anglesCurrent_ = true;
}

void MTransformationMatrix::rotationFromMatrix(const double (&rotation)[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotationMatrix_[i][j] = rotation[i][j];
  // The angles in rotation_ are now stale, but its order still decides how angles() reads the
  // matrix.
  anglesCurrent_ = false;
}

// Splits the linear part into scale, shear and rotation and takes the translation from row 3.
// Pivots, pivot translations and the rotate axis are not set here: a single matrix cannot tell
// them apart from translation and rotation, so a round trip preserves the matrix and not the
// original parts.
MTransformationMatrix::MTransformationMatrix(const MMatrix& matrix) {
  Mat3 rotation;
  mhost::math::decomposeLinear(mhost::math::upper3(matrix), scale_, shear_, rotation);
  rotation_.order = MEulerRotation::kXYZ;
  rotationFromMatrix(rotation.m);
  translation_ = MVector(matrix.matrix[3][0], matrix.matrix[3][1], matrix.matrix[3][2]);
}

MMatrix MTransformationMatrix::asMatrix() const {
  // Same product as SP^-1 S SH SP ST RP^-1 RA R RP RT T, multiplied out: the pivots only move the
  // translation row.
  const Mat3 ls = scaleShear(scale_, shear_);
  const Mat3 lr = mhost::math::multiply3(rotationOf(rotateAxis_), asMat3(rotationMatrix_));
  const MVector sp = asVector(scalePivot_);
  const MVector rp = asVector(rotatePivot_);
  // Follows the origin through the chain. With scale 2 about a scale pivot at x = 1 and nothing
  // else set, t.x is -1 * 2 + 1 = -1, so x maps to 2x - 1 and the pivot stays at 1.
  const MVector t = times(times(-sp, ls) + sp + scalePivotTranslation_ - rp, lr) + rp +
                    rotatePivotTranslation_ + translation_;
  return affine(mhost::math::multiply3(ls, lr), t);
}

// Applies a fraction of the transform, where 1.0 is the whole of it, by blending each part from
// its neutral value and composing the result. Pivots are not blended, since they say where the
// turn and scale happen and not how much.
MMatrix MTransformationMatrix::asMatrix(double percent) const {
  MTransformationMatrix part(*this);
  part.translation_ *= percent;
  part.rotatePivotTranslation_ *= percent;
  part.scalePivotTranslation_ *= percent;
  for (int i = 0; i < 3; ++i) {
    // Scale is neutral at 1, not 0: a scale of 3 at percent 0.5 gives 1 + 2 * 0.5 = 2.
    part.scale_[i] = 1.0 + (scale_[i] - 1.0) * percent;
    part.shear_[i] = shear_[i] * percent;
  }
  const MQuaternion r = slerp(MQuaternion::identity, rotation(), percent);
  part.rotationFromMatrix(rotationOf(r).m);
  part.rotateAxis_ = slerp(MQuaternion::identity, rotateAxis_, percent);
  return part.asMatrix();
}

MMatrix MTransformationMatrix::asMatrixInverse() const {
  // A scale of zero makes the matrix singular, and MMatrix::inverse() then returns its default
  // matrix without an error.
  return asMatrix().inverse();
}

// Scale and shear about the scale pivot, which therefore maps to itself. The scale pivot
// translation is left out.
MMatrix MTransformationMatrix::asScaleMatrix() const {
  const Mat3 ls = scaleShear(scale_, shear_);
  const MVector sp = asVector(scalePivot_);
  return affine(ls, times(-sp, ls) + sp);
}

// Rotate axis and rotation about the rotate pivot, which stays fixed; both pivot translations and
// the main translation are left out.
MMatrix MTransformationMatrix::asRotateMatrix() const {
  const Mat3 lr = mhost::math::multiply3(rotationOf(rotateAxis_), asMat3(rotationMatrix_));
  const MVector rp = asVector(rotatePivot_);
  return affine(lr, times(-rp, lr) + rp);
}

// S SH RA R without a translation row. It maps directions from the object's own axes to the
// parent's, which is what pre-transform translations need.
MMatrix MTransformationMatrix::linearPart() const {
  const Mat3 lr = mhost::math::multiply3(rotationOf(rotateAxis_), asMat3(rotationMatrix_));
  return mhost::math::toMatrix(mhost::math::multiply3(scaleShear(scale_, shear_), lr));
}

// ---- translation

MVector MTransformationMatrix::getTranslation(MSpace::Space space, MStatus* status) const {
  if (!validSpace(space)) {
    setStatus(status, MS::kInvalidParameter);
    return MVector::zero;
  }
  setStatus(status, MS::kSuccess);
  // translation_ is stored along the parent's axes, so the other spaces need no conversion.
  if (space != MSpace::kPreTransform) return translation_;
  Mat3 inverse;
  // With a linear part that has no inverse, such as one with a zero scale, the stored translation
  // is returned as it is and the status stays success.
  if (!mhost::math::inverse3(mhost::math::upper3(linearPart()), inverse)) return translation_;
  return times(translation_, inverse);
}

MStatus MTransformationMatrix::setTranslation(const MVector& vector, MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  // With a uniform scale of 2 and no rotation, (1, 0, 0) in pre-transform space is stored as (2,
  // 0, 0). The conversion uses the scale, shear and rotation of this moment, so set those first;
  // changing them later does not update the translation.
  translation_ = space == MSpace::kPreTransform ? vector * linearPart() : vector;
  return MS::kSuccess;
}

MStatus MTransformationMatrix::addTranslation(const MVector& vector, MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  // The step is converted by the current linear part before it is added, so in pre-transform space
  // it moves along the object's own turned and scaled axes.
  translation_ += space == MSpace::kPreTransform ? vector * linearPart() : vector;
  return MS::kSuccess;
}

// ---- rotation

MStatus MTransformationMatrix::getRotation(double rotation[3], RotationOrder& order) const {
  const MEulerRotation r = angles();
  rotation[0] = r.x;
  rotation[1] = r.y;
  rotation[2] = r.z;
  order = static_cast<RotationOrder>(static_cast<int>(r.order) + 1);
  return MS::kSuccess;
}

MStatus MTransformationMatrix::getRotation(double rotation[3], RotationOrder& order,
                                           MSpace::Space space) const {
  // The space is just checked; the angles are the same for each valid one. On failure the outputs
  // stay unwritten.
  if (!validSpace(space)) return MS::kInvalidParameter;
  return getRotation(rotation, order);
}

MStatus MTransformationMatrix::setRotation(const double rotation[3], RotationOrder order) {
  if (!validOrder(order)) return MS::kInvalidParameter;
  // The given order replaces the stored one, and the angles are kept exactly as passed.
  rotation_ = MEulerRotation(rotation[0], rotation[1], rotation[2], toEulerOrder(order));
  rotationFromAngles();
  return MS::kSuccess;
}

MStatus MTransformationMatrix::setRotation(const double rotation[3], RotationOrder order,
                                           MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  return setRotation(rotation, order);
}

namespace {

// Pre-transform turns about the rotation's own axes (the added rotation applies first); the other
// spaces turn about the parent's axes (it applies last).
Mat3 combine(const Mat3& current, const Mat3& added, MSpace::Space space) {
  return space == MSpace::kPreTransform ? mhost::math::multiply3(added, current)
                                        : mhost::math::multiply3(current, added);
}

}  // namespace

MStatus MTransformationMatrix::addRotation(const double rotation[3], RotationOrder order,
                                           MSpace::Space space) {
  if (!validOrder(order) || !validSpace(space)) return MS::kInvalidParameter;
  // The order argument says how to read the incoming angles and does not change the stored
  // rotation order. Angles of two turns cannot simply be summed, hence the matrix product.
  const Mat3 added = rotationOf(MEulerRotation(rotation[0], rotation[1], rotation[2], toEulerOrder(order)));
  rotationFromMatrix(combine(asMat3(rotationMatrix_), added, space).m);
  return MS::kSuccess;
}

// Covers the rotation without the rotate axis, which rotationOrientation() returns separately.
MQuaternion MTransformationMatrix::rotation() const {
  return angles().asQuaternion();
}

MStatus MTransformationMatrix::getRotationQuaternion(double& x, double& y, double& z, double& w) const {
  const MQuaternion q = rotation();
  x = q.x;
  y = q.y;
  z = q.z;
  w = q.w;
  return MS::kSuccess;
}

MStatus MTransformationMatrix::getRotationQuaternion(double& x, double& y, double& z, double& w,
                                                     MSpace::Space space) const {
  if (!validSpace(space)) return MS::kInvalidParameter;
  return getRotationQuaternion(x, y, z, w);
}

MStatus MTransformationMatrix::setRotationQuaternion(double x, double y, double z, double w) {
  // Goes in as a matrix, so later angle queries extract their values in the rotation order already
  // stored.
  rotationFromMatrix(rotationOf(MQuaternion(x, y, z, w)).m);
  return MS::kSuccess;
}

MStatus MTransformationMatrix::setRotationQuaternion(double x, double y, double z, double w,
                                                     MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  return setRotationQuaternion(x, y, z, w);
}

MStatus MTransformationMatrix::addRotationQuaternion(double x, double y, double z, double w,
                                                     MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  rotationFromMatrix(combine(asMat3(rotationMatrix_), rotationOf(MQuaternion(x, y, z, w)), space).m);
  return MS::kSuccess;
}

MEulerRotation MTransformationMatrix::eulerRotation() const {
  return angles();
}

// Takes over the rotation order of the argument as well as its angles, unlike the quaternion
// overload, which keeps the order in place.
MTransformationMatrix& MTransformationMatrix::rotateTo(const MEulerRotation& rotation) {
  rotation_ = rotation;
  rotationFromAngles();
  return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateTo(const MQuaternion& rotation) {
  setRotationQuaternion(rotation.x, rotation.y, rotation.z, rotation.w);
  return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateBy(const MEulerRotation& rotation, MSpace::Space space,
                                                       MStatus* status) {
  if (!validSpace(space)) {
    setStatus(status, MS::kInvalidParameter);
    return *this;
  }
  rotationFromMatrix(combine(asMat3(rotationMatrix_), rotationOf(rotation), space).m);
  setStatus(status, MS::kSuccess);
  return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateBy(const MQuaternion& rotation, MSpace::Space space,
                                                       MStatus* status) {
  // An invalid space is reported through status, and the rotation is then left unchanged.
  setStatus(status, addRotationQuaternion(rotation.x, rotation.y, rotation.z, rotation.w, space));
  return *this;
}

MStatus MTransformationMatrix::setToRotationAxis(const MVector& axis, double rotation) {
  // Rejected here because the quaternion constructor would quietly turn a zero axis into its
  // default value.
  if (axis.length() == 0.0) return MS::kInvalidParameter;
  rotationFromMatrix(rotationOf(MQuaternion(rotation, axis)).m);
  return MS::kSuccess;
}

MTransformationMatrix::RotationOrder MTransformationMatrix::rotationOrder(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return static_cast<RotationOrder>(static_cast<int>(rotation_.order) + 1);
}

MStatus MTransformationMatrix::reorderRotation(const RotationOrder& order) {
  if (!validOrder(order)) return MS::kInvalidParameter;
  if (anglesCurrent_) {
    rotation_ = rotation_.reorder(toEulerOrder(order));
    // Rebuilds the matrix from the converted angles, so that both forms describe the same
    // orientation and the angles remain valid.
    rotationFromAngles();
  } else {
    // The matrix already is the orientation; the angles are read from it in the new order.
    rotation_.order = toEulerOrder(order);
  }
  return MS::kSuccess;
}

// ---- scale and shear

MStatus MTransformationMatrix::getScale(double scale[3], MSpace::Space space) const {
  if (!validSpace(space)) return MS::kInvalidParameter;
  for (int i = 0; i < 3; ++i) scale[i] = scale_[i];
  return MS::kSuccess;
}

MStatus MTransformationMatrix::setScale(const double scale[3], MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  for (int i = 0; i < 3; ++i) scale_[i] = scale[i];
  return MS::kSuccess;
}

MStatus MTransformationMatrix::addScale(const double scale[3], MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  // Scales combine by multiplying: adding 3 to a scale of 2 gives 6, and adding 1 changes nothing.
  for (int i = 0; i < 3; ++i) scale_[i] *= scale[i];
  return MS::kSuccess;
}

MStatus MTransformationMatrix::getShear(double shear[3], MSpace::Space space) const {
  if (!validSpace(space)) return MS::kInvalidParameter;
  for (int i = 0; i < 3; ++i) shear[i] = shear_[i];
  return MS::kSuccess;
}

MStatus MTransformationMatrix::setShear(const double shear[3], MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  for (int i = 0; i < 3; ++i) shear_[i] = shear[i];
  return MS::kSuccess;
}

MStatus MTransformationMatrix::addShear(const double shear[3], MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  // Shears are summed, unlike scales, so 0 is the value that changes nothing.
  for (int i = 0; i < 3; ++i) shear_[i] += shear[i];
  return MS::kSuccess;
}

// ---- pivots

MPoint MTransformationMatrix::scalePivot(MSpace::Space space, MStatus* status) const {
  // The pivot is returned even for an invalid space, so the status is the sole sign of the error.
  setStatus(status, validSpace(space) ? MS::kSuccess : MS::kInvalidParameter);
  return scalePivot_;
}

// Moves the scale pivot. With balance the overall matrix is preserved by adjusting the scale pivot
// translation; without it the object may shift.
MStatus MTransformationMatrix::setScalePivot(const MPoint& point, MSpace::Space space, bool balance) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  const MPoint pivot(point.x, point.y, point.z);
  if (balance) {
    // Keep SP^-1 S SH SP ST fixed: the pivot moved by -e needs ST + e - e (S SH).
    const MVector e = asVector(scalePivot_) - asVector(pivot);
    // At scale 2, moving the pivot from x = 0 to x = 1 gives e = -1 and adds -1 + 2 = 1. The
    // translation is then -2 + 1 + 1 = 0, as before. This must run before scalePivot_ is
    // overwritten.
    scalePivotTranslation_ += e - times(e, scaleShear(scale_, shear_));
  }
  scalePivot_ = pivot;
  return MS::kSuccess;
}

MVector MTransformationMatrix::scalePivotTranslation(MSpace::Space space, MStatus* status) const {
  setStatus(status, validSpace(space) ? MS::kSuccess : MS::kInvalidParameter);
  return scalePivotTranslation_;
}

MStatus MTransformationMatrix::setScalePivotTranslation(const MVector& vector, MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  scalePivotTranslation_ = vector;
  return MS::kSuccess;
}

MPoint MTransformationMatrix::rotatePivot(MSpace::Space space, MStatus* status) const {
  setStatus(status, validSpace(space) ? MS::kSuccess : MS::kInvalidParameter);
  return rotatePivot_;
}

MStatus MTransformationMatrix::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  const MPoint pivot(point.x, point.y, point.z);
  if (balance) {
    const MVector d = asVector(rotatePivot_) - asVector(pivot);
    const Mat3 lr = mhost::math::multiply3(rotationOf(rotateAxis_), asMat3(rotationMatrix_));
    // The same compensation for the rotation: if a quarter turn carries x onto y, moving the pivot
    // from the origin to (1, 0, 0) adds (-1, 0, 0) - (0, -1, 0) = (-1, 1, 0), which cancels the
    // shift exactly.
    rotatePivotTranslation_ += d - times(d, lr);
  }
  rotatePivot_ = pivot;
  return MS::kSuccess;
}

MVector MTransformationMatrix::rotatePivotTranslation(MSpace::Space space, MStatus* status) const {
  setStatus(status, validSpace(space) ? MS::kSuccess : MS::kInvalidParameter);
  return rotatePivotTranslation_;
}

MStatus MTransformationMatrix::setRotatePivotTranslation(const MVector& vector, MSpace::Space space) {
  if (!validSpace(space)) return MS::kInvalidParameter;
  rotatePivotTranslation_ = vector;
  return MS::kSuccess;
}

MQuaternion MTransformationMatrix::rotationOrientation() const {
  return rotateAxis_;
}

// Replaces the rotate axis. With balance, the rotation is recomputed so that the combined
// orientation stays put, which makes the stored angles stale; without it, the object turns.
MStatus MTransformationMatrix::setRotationOrientation(const MQuaternion& orientation, bool balance) {
  // Unit length matters for the step below, where the transpose stands in for the inverse.
  const MQuaternion unit = orientation.normal();
  if (balance) {
    // RA' R' = RA R  =>  R' = RA'^-1 RA R.
    const Mat3 keep = mhost::math::multiply3(rotationOf(rotateAxis_), asMat3(rotationMatrix_));
    const Mat3 r = mhost::math::multiply3(mhost::math::transpose3(rotationOf(unit)), keep);
    rotationFromMatrix(r.m);
  }
  rotateAxis_ = unit;
  return MS::kSuccess;
}

bool MTransformationMatrix::operator==(const MTransformationMatrix& other) const {
  // Compares the composed matrices exactly, not the parts: with unit scale and no shear or
  // rotation, a scale pivot at (1, 0, 0) equals one at the origin, although scalePivot() differs.
  return asMatrix() == other.asMatrix();
}

bool MTransformationMatrix::isEquivalent(const MTransformationMatrix& other, double tolerance) const {
  return asMatrix().isEquivalent(other.asMatrix(), tolerance);
}
