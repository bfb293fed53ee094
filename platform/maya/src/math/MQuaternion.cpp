/*
 * Implements quaternion rotations stored as x, y, z and w, where w is the cosine of half the
 * angle. Constructors from vectors or an axis funnel into setAxisAngle(), and conversions to and
 * from matrices and Euler angles go through the 3x3 helpers of RotationMath.h. Products apply the
 * left factor first, matching the row-vector matrices. The ...It() methods assign the result of
 * their value-returning counterparts, and slerp() blends two rotations.
 */
#include <maya/MQuaternion.h>

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include "RotationMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <ostream>

using mhost::math::kPi;
using mhost::math::Mat3;

const MQuaternion MQuaternion::identity(0.0, 0.0, 0.0, 1.0);

MQuaternion::MQuaternion(const MVector& a, const MVector& b) : MQuaternion(a, b, 1.0) {}

// Builds the turn that carries a towards b, scaled by angleFactor: for vectors 90 degrees apart, a
// factor of 0.5 gives a 45 degree turn. Lengths do not matter. A zero vector leaves the default
// quaternion set by the delegated constructor.
MQuaternion::MQuaternion(const MVector& a, const MVector& b, double angleFactor) : MQuaternion() {
  const MVector na = a.normal();
  const MVector nb = b.normal();
  if (na == MVector::zero || nb == MVector::zero) return;
  MVector axis = na ^ nb;
  const double angle = na.angle(nb);
  // For unit vectors the cross product's length is the sine of the angle, so a tiny value means
  // parallel or opposite, with no usable axis.
  if (axis.length() < 1.0e-12) {
    if (na * nb > 0.0) return;  // same direction
    // Opposite: any axis perpendicular to a gives the half turn; take the one least aligned with a.
    const MVector helper = std::fabs(na.x) < 0.9 ? MVector::xAxis : MVector::yAxis;
    // With a = (1, 0, 0) and b = (-1, 0, 0), na.x is 1, the helper is the y axis, and the half
    // turn goes about z.
    axis = na ^ helper;
  }
  setAxisAngle(axis, angle * angleFactor);
}

MQuaternion::MQuaternion(double angle, const MVector& axis) : MQuaternion() {
  setAxisAngle(axis, angle);
}

MQuaternion& MQuaternion::operator=(const MMatrix& matrix) {
  const Mat3 rotation = mhost::math::orthonormalRotation(mhost::math::upper3(matrix));
  mhost::math::matrixToQuaternion(rotation, x, y, z, w);
  return *this;
}

MQuaternion& MQuaternion::operator=(const MEulerRotation& rotation) {
  return *this = rotation.asQuaternion();
}

double MQuaternion::operator[](unsigned int i) const {
  assert(i < 4 && "MQuaternion index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

double& MQuaternion::operator[](unsigned int i) {
  assert(i < 4 && "MQuaternion index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

MStatus MQuaternion::get(double dest[4]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  dest[3] = w;
  return MS::kSuccess;
}

MMatrix MQuaternion::asMatrix() const {
  return mhost::math::toMatrix(mhost::math::quaternionToMatrix(x, y, z, w));
}

MEulerRotation MQuaternion::asEulerRotation() const {
  MEulerRotation result;
  mhost::math::matrixToEuler(mhost::math::quaternionToMatrix(x, y, z, w), MEulerRotation::kXYZ, result.x,
                             result.y, result.z);
  return result;
}

MQuaternion& MQuaternion::setAxisAngle(const MVector& axis, double theta) {
  const double len = axis.length();
  if (len == 0.0) return *this = MQuaternion();
  // Dividing by the length here lets callers pass an axis that is not normalized: axis (0, 0, 2)
  // with a half turn gives s = 0.5, z = 1 and w = 0.
  const double s = std::sin(0.5 * theta) / len;
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
  w = std::cos(0.5 * theta);
  return *this;
}

// Returns false, with the z axis and angle 0, when there is no vector part to read an axis from.
bool MQuaternion::getAxisAngle(MVector& axis, double& theta) const {
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  const double s = std::sqrt(x * x + y * y + z * z);
  if (n == 0.0 || s == 0.0) {
    axis = MVector::zAxis;
    theta = 0.0;
    return false;
  }
  axis = MVector(x / s, y / s, z / s);
  // Using atan2 keeps the angle right for quaternions that are not unit length, since a common
  // factor cancels. The result lies between 0 and 2 pi; a negative w gives more than half a turn.
  theta = 2.0 * std::atan2(s, w);
  return true;
}

MQuaternion& MQuaternion::setToXAxis(double theta) {
  return *this = MQuaternion(std::sin(0.5 * theta), 0, 0, std::cos(0.5 * theta));
}
MQuaternion& MQuaternion::setToYAxis(double theta) {
  return *this = MQuaternion(0, std::sin(0.5 * theta), 0, std::cos(0.5 * theta));
}
MQuaternion& MQuaternion::setToZAxis(double theta) {
  return *this = MQuaternion(0, 0, std::sin(0.5 * theta), std::cos(0.5 * theta));
}

MQuaternion MQuaternion::operator*(const MQuaternion& b) const {
  // Row vectors apply the left factor first, which is the Hamilton product taken the other way
  // round: this * b == Hamilton(b, this).
  const MQuaternion& a = *this;
  return MQuaternion(
      b.w * a.x + a.w * b.x + (b.y * a.z - b.z * a.y), b.w * a.y + a.w * b.y + (b.z * a.x - b.x * a.z),
      b.w * a.z + a.w * b.z + (b.x * a.y - b.y * a.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

MQuaternion& MQuaternion::operator*=(const MQuaternion& other) {
  return *this = *this * other;
}

// Compares components, so q and -q are reported as different although they are the same rotation.
bool MQuaternion::isEquivalent(const MQuaternion& o, double tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
         std::fabs(z - o.z) <= tolerance && std::fabs(w - o.w) <= tolerance;
}

MQuaternion& MQuaternion::conjugateIt() {
  return *this = conjugate();
}

// Divides by the squared length, so non-unit input works too: (0, 0, 0, 2) inverts to (0, 0, 0,
// 0.5). A zero quaternion yields zero here, while normal() yields the default one.
MQuaternion MQuaternion::inverse() const {
  const double n = x * x + y * y + z * z + w * w;
  if (n == 0.0) return MQuaternion(0.0, 0.0, 0.0, 0.0);
  return conjugate() * (1.0 / n);
}

MQuaternion& MQuaternion::invertIt() {
  return *this = inverse();
}

MQuaternion MQuaternion::normal() const {
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  if (n == 0.0) return MQuaternion();
  return MQuaternion(x / n, y / n, z / n, w / n);
}

MQuaternion& MQuaternion::normalizeIt() {
  return *this = normal();
}

MQuaternion& MQuaternion::negateIt() {
  return *this = -*this;
}

// Gives the axis times half the angle, with w = 0. The length of the quaternion is not
// represented, so this is the logarithm for unit input; without a vector part the result is zero.
MQuaternion MQuaternion::log() const {
  const double s = std::sqrt(x * x + y * y + z * z);
  if (s == 0.0) return MQuaternion(0.0, 0.0, 0.0, 0.0);
  const double a = std::atan2(s, w) / s;
  return MQuaternion(x * a, y * a, z * a, 0.0);
}

// Reverses log() and ignores w. A half turn about z has the logarithm (0, 0, pi/2, 0), and exp()
// takes that back to (0, 0, 1, 0).
MQuaternion MQuaternion::exp() const {
  const double a = std::sqrt(x * x + y * y + z * z);
  if (a == 0.0) return MQuaternion();
  const double s = std::sin(a) / a;
  return MQuaternion(x * s, y * s, z * s, std::cos(a));
}

MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin) {
  double cosTheta = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  MQuaternion target = q;
  if (cosTheta < 0.0) {
    // q and -q are one rotation; the other sign is the shorter way round.
    cosTheta = -cosTheta;
    target = -q;
  }
  // Rounding can push the dot product of two unit quaternions slightly above 1, where acos would
  // return NaN.
  cosTheta = std::min(cosTheta, 1.0);
  const double theta = std::acos(cosTheta);
  const double sinTheta = std::sin(theta);
  double a;
  double b;
  // After the sign flip theta is at most a quarter circle, so a tiny sine means the two nearly
  // coincide and the division below would blow up.
  if (sinTheta < 1.0e-9) {
    // Too close for the arc: blend linearly (extra turns have no defined plane here).
    a = 1.0 - t;
    b = t;
    const MQuaternion r(a * p.x + b * target.x, a * p.y + b * target.y, a * p.z + b * target.z,
                        a * p.w + b * target.w);
    return r.normal();
  }
  // Each extra half circle of the 4-D arc is one complete turn of the rotation.
  const double phi = theta + spin * kPi;
  // At t = 0 the weights are 1 and 0; at t = 1 they are 0 and plus or minus 1, where an odd spin
  // ends on -target, the same rotation. Halfway from the identity to 90 degrees about z, without
  // spin, both weights are about 0.541, giving 45 degrees.
  a = std::sin(theta - t * phi) / sinTheta;
  b = std::sin(t * phi) / sinTheta;
  return MQuaternion(a * p.x + b * target.x, a * p.y + b * target.y, a * p.z + b * target.z,
                     a * p.w + b * target.w);
}

std::ostream& operator<<(std::ostream& os, const MQuaternion& q) {
  return os << '[' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ']';
}
