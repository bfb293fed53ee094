#pragma once
/// Rotation quaternion (public x, y, z, w). A rotation of theta radians about a unit axis n is
/// (n sin(theta/2), cos(theta/2)). Products follow the row-vector matrices:
/// (a * b).asMatrix() == a.asMatrix() * b.asMatrix(), so in a * b the rotation a applies first.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MMatrix;
class MEulerRotation;
class MVector;

class MQuaternion {
 public:
  /// The identity rotation (0, 0, 0, 1).
  constexpr MQuaternion() : x(0.0), y(0.0), z(0.0), w(1.0) {}
  constexpr MQuaternion(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
  explicit MQuaternion(const double q[4]) : x(q[0]), y(q[1]), z(q[2]), w(q[3]) {}
  MQuaternion(const MQuaternion&) = default;
  /// The shortest rotation taking direction `a` onto direction `b` (half a turn about an axis
  /// perpendicular to `a` when they are opposite; the identity when either is zero).
  MQuaternion(const MVector& a, const MVector& b);
  /// The same rotation scaled by `angleFactor` (0 identity, 1 onto `b`).
  MQuaternion(const MVector& a, const MVector& b, double angleFactor);
  /// Rotation of `angle` radians about `axis` (right-hand rule; the axis need not be unit length).
  MQuaternion(double angle, const MVector& axis);
  MQuaternion& operator=(const MQuaternion&) = default;
  /// The rotation of the matrix (scale and shear removed first).
  MQuaternion& operator=(const MMatrix& matrix);
  MQuaternion& operator=(const MEulerRotation& rotation);

  /// Component i (0 x, 1 y, 2 z, 3 w); i must be below 4.
  double operator[](unsigned int i) const;
  double& operator[](unsigned int i);
  MStatus get(double dest[4]) const;

  MMatrix asMatrix() const;
  /// Angles in order kXYZ.
  MEulerRotation asEulerRotation() const;

  /// Sets a rotation of `theta` radians about `axis`.
  MQuaternion& setAxisAngle(const MVector& axis, double theta);
  /// Unit axis and angle in [0, 2 pi]. Returns false for the identity (no defined axis; the axis is
  /// then +z and the angle 0) and for a zero quaternion.
  bool getAxisAngle(MVector& axis, double& theta) const;
  MQuaternion& setToXAxis(double theta);
  MQuaternion& setToYAxis(double theta);
  MQuaternion& setToZAxis(double theta);

  /// Composition: this, then `other`.
  MQuaternion operator*(const MQuaternion& other) const;
  MQuaternion& operator*=(const MQuaternion& other);
  MQuaternion operator+(const MQuaternion& o) const {
    return MQuaternion(x + o.x, y + o.y, z + o.z, w + o.w);
  }
  MQuaternion operator-(const MQuaternion& o) const {
    return MQuaternion(x - o.x, y - o.y, z - o.z, w - o.w);
  }
  MQuaternion operator-() const { return MQuaternion(-x, -y, -z, -w); }
  /// Scales all four components (the result is then no longer a unit quaternion).
  MQuaternion operator*(double s) const { return MQuaternion(x * s, y * s, z * s, w * s); }

  /// Exact comparison of the four components (q and -q are the same rotation but differ here).
  bool operator==(const MQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const MQuaternion& o) const { return !(*this == o); }
  /// Every component within `tolerance` of the other's.
  bool isEquivalent(const MQuaternion& other, double tolerance = 1.0e-10) const;

  MQuaternion conjugate() const { return MQuaternion(-x, -y, -z, w); }
  MQuaternion& conjugateIt();
  /// conjugate / |q|^2; the zero quaternion stays zero.
  MQuaternion inverse() const;
  MQuaternion& invertIt();
  /// Unit length; the zero quaternion becomes the identity.
  MQuaternion normal() const;
  MQuaternion& normalizeIt();
  MQuaternion& negateIt();
  /// For a unit quaternion (n sin a, cos a): (n a, 0).
  MQuaternion log() const;
  /// For (v, 0): (v/|v| sin|v|, cos|v|).
  MQuaternion exp() const;

  static const MQuaternion identity;

  double x;
  double y;
  double z;
  double w;
};

template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MQuaternion operator*(S scale, const MQuaternion& q) {
  return q * static_cast<double>(scale);
}

/// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc (q is negated when
/// p . q < 0). `spin` adds that many complete turns along the way; t outside [0, 1] extrapolates
/// along the same arc. Nearly equal inputs are blended linearly and normalized.
MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin = 0);

std::ostream& operator<<(std::ostream& os, const MQuaternion& q);
