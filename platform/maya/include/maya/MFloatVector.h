#pragma once
/// Single-precision 3-D vector, the float twin of MVector. Public x, y, z; a plain value.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MVector;
class MFloatPoint;
class MFloatMatrix;

class MFloatVector {
 public:
  enum Axis { kXaxis = 0, kYaxis, kZaxis, kWaxis };

  constexpr MFloatVector() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr MFloatVector(float xx, float yy, float zz = 0.0f) : x(xx), y(yy), z(zz) {}
  MFloatVector(const MFloatVector&) = default;
  /// Narrows each component to float.
  MFloatVector(const MVector& src);  // NOLINT: implicit like the host's
  /// Drops w without dividing by it.
  MFloatVector(const MFloatPoint& src);  // NOLINT
  explicit MFloatVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}
  explicit MFloatVector(const double d[3])
      : x(static_cast<float>(d[0])), y(static_cast<float>(d[1])), z(static_cast<float>(d[2])) {}
  MFloatVector& operator=(const MFloatVector&) = default;

  /// Component i (0 x, 1 y, 2 z); i must be below 3.
  float operator[](unsigned int i) const;
  float& operator[](unsigned int i);
  float operator()(unsigned int i) const { return (*this)[i]; }
  float& operator()(unsigned int i) { return (*this)[i]; }
  MStatus get(float dest[3]) const;

  MFloatVector operator+(const MFloatVector& o) const { return MFloatVector(x + o.x, y + o.y, z + o.z); }
  MFloatVector operator-(const MFloatVector& o) const { return MFloatVector(x - o.x, y - o.y, z - o.z); }
  MFloatVector operator-() const { return MFloatVector(-x, -y, -z); }
  MFloatVector& operator+=(const MFloatVector& other);
  MFloatVector& operator-=(const MFloatVector& other);
  MFloatVector operator*(float scalar) const { return MFloatVector(x * scalar, y * scalar, z * scalar); }
  MFloatVector operator/(float scalar) const { return MFloatVector(x / scalar, y / scalar, z / scalar); }
  MFloatVector& operator*=(float scalar);
  MFloatVector& operator/=(float scalar);
  /// Dot product.
  float operator*(const MFloatVector& o) const { return x * o.x + y * o.y + z * o.z; }
  /// Cross product (right-handed).
  MFloatVector operator^(const MFloatVector& other) const;
  /// Direction times matrix: the translation row is ignored.
  MFloatVector operator*(const MFloatMatrix& matrix) const;
  MFloatVector& operator*=(const MFloatMatrix& matrix);

  bool operator==(const MFloatVector& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const MFloatVector& o) const { return !(*this == o); }
  bool isEquivalent(const MFloatVector& other, float tolerance = 1.0e-5f) const;
  /// As MVector::isParallel.
  bool isParallel(const MFloatVector& other, float tolerance = 1.0e-5f) const;

  float length() const;
  /// Unit vector in this direction; the zero vector stays zero.
  MFloatVector normal() const;
  /// Makes this a unit vector; fails (kFailure, vector unchanged) on the zero vector.
  MStatus normalize();
  /// Angle to `other` in radians, in [0, pi]; 0 when either vector is zero.
  float angle(const MFloatVector& other) const;
  /// As MVector::rotateBy(Axis, angle): radians, right-hand rule.
  MFloatVector rotateBy(Axis axis, double angle) const;
  /// As MVector::transformAsNormal.
  MFloatVector transformAsNormal(const MFloatMatrix& matrix) const;

  static const MFloatVector zero;
  static const MFloatVector one;
  static const MFloatVector xAxis;
  static const MFloatVector yAxis;
  static const MFloatVector zAxis;
  static const MFloatVector xNegAxis;
  static const MFloatVector yNegAxis;
  static const MFloatVector zNegAxis;

  float x;
  float y;
  float z;
};

/// Scalar on the left; any arithmetic scalar.
template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MFloatVector operator*(S scalar, const MFloatVector& v) {
  return v * static_cast<float>(scalar);
}
std::ostream& operator<<(std::ostream& os, const MFloatVector& v);
