#pragma once
/// Double-precision 3-D vector (a direction or offset). Public x, y, z as in the host API; a plain
/// value, cheap to copy. Transforming by a matrix uses the row-vector convention: v x M, where only
/// the upper 3x3 (rotation, scale, shear) applies.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MFloatVector;
class MPoint;
class MFloatPoint;
class MMatrix;
class MQuaternion;
class MEulerRotation;

class MVector {
 public:
  /// Axis choice for rotateBy (right-hand rule about the axis).
  enum Axis { kXaxis = 0, kYaxis, kZaxis, kWaxis };

  constexpr MVector() : x(0.0), y(0.0), z(0.0) {}
  constexpr MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
  MVector(const MVector&) = default;
  MVector(const MFloatVector& src);  // NOLINT: implicit like the host's
  /// Drops w without dividing by it.
  MVector(const MPoint& src);       // NOLINT
  MVector(const MFloatPoint& src);  // NOLINT
  explicit MVector(const double d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
  explicit MVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}
  MVector& operator=(const MVector&) = default;

  /// Component i (0 x, 1 y, 2 z); i must be below 3.
  double operator[](unsigned int i) const;
  double& operator[](unsigned int i);
  double operator()(unsigned int i) const { return (*this)[i]; }
  double& operator()(unsigned int i) { return (*this)[i]; }
  MStatus get(double dest[3]) const;

  MVector operator+(const MVector& other) const { return MVector(x + other.x, y + other.y, z + other.z); }
  MVector operator-(const MVector& other) const { return MVector(x - other.x, y - other.y, z - other.z); }
  MVector operator-() const { return MVector(-x, -y, -z); }
  MVector& operator+=(const MVector& other);
  MVector& operator-=(const MVector& other);
  MVector operator*(double scalar) const { return MVector(x * scalar, y * scalar, z * scalar); }
  MVector operator/(double scalar) const { return MVector(x / scalar, y / scalar, z / scalar); }
  MVector& operator*=(double scalar);
  MVector& operator/=(double scalar);
  /// Dot product.
  double operator*(const MVector& other) const { return x * other.x + y * other.y + z * other.z; }
  /// Cross product (right-handed).
  MVector operator^(const MVector& other) const;
  /// Direction times matrix: the translation row is ignored.
  MVector operator*(const MMatrix& matrix) const;
  MVector& operator*=(const MMatrix& matrix);

  /// Exact comparison of the three components.
  bool operator==(const MVector& other) const { return x == other.x && y == other.y && z == other.z; }
  bool operator!=(const MVector& other) const { return !(*this == other); }
  /// Every component within `tolerance` of the other's.
  bool isEquivalent(const MVector& other, double tolerance = 1.0e-10) const;
  /// True when the directions are parallel or opposite: the sine of the angle between the unit
  /// vectors is within `tolerance`. A zero vector counts as parallel to everything.
  bool isParallel(const MVector& other, double tolerance = 1.0e-10) const;

  double length() const;
  /// Unit vector in this direction; the zero vector stays zero.
  MVector normal() const;
  /// Makes this a unit vector; fails (kFailure, vector unchanged) on the zero vector.
  MStatus normalize();
  /// Angle to `other` in radians, in [0, pi]; 0 when either vector is zero.
  double angle(const MVector& other) const;

  /// This vector rotated by `angle` radians about a coordinate axis, right-hand rule
  /// (kXaxis by +pi/2 takes +y to +z). kWaxis leaves the vector unchanged.
  MVector rotateBy(Axis axis, double angle) const;
  MVector rotateBy(const MQuaternion& rotation) const;
  /// Rotation by the quaternion (x, y, z, w).
  MVector rotateBy(double qx, double qy, double qz, double qw) const;
  MVector rotateBy(const MEulerRotation& rotation) const;
  /// The shortest rotation that takes this direction onto `target`.
  MQuaternion rotateTo(const MVector& target) const;

  /// Transformed as a surface normal (by the inverse transpose of the upper 3x3), then made unit
  /// length. A singular matrix leaves the direction as the plain product gives it.
  MVector transformAsNormal(const MMatrix& matrix) const;

  static const MVector zero;
  static const MVector one;
  static const MVector xAxis;
  static const MVector yAxis;
  static const MVector zAxis;
  static const MVector xNegAxis;
  static const MVector yNegAxis;
  static const MVector zNegAxis;

  double x;
  double y;
  double z;
};

/// Scalar on the left; any arithmetic scalar (a template, so int, float and double all match exactly).
template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MVector operator*(S scalar, const MVector& v) {
  return v * static_cast<double>(scalar);
}
std::ostream& operator<<(std::ostream& os, const MVector& v);
