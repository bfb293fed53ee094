#pragma once
/// Double-precision homogeneous point (x, y, z, w), w = 1 by default. Public fields as in the host
/// API; a plain value. Point x matrix is the full 4-component product (row vector), and w keeps
/// whatever the product gives; cartesianize() divides it out.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MVector;
class MFloatVector;
class MFloatPoint;
class MMatrix;

class MPoint {
 public:
  constexpr MPoint() : x(0.0), y(0.0), z(0.0), w(1.0) {}
  constexpr MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
  MPoint(const MPoint&) = default;
  /// Widens each component.
  MPoint(const MFloatPoint& src);  // NOLINT: implicit like the host's
  /// The vector's end point; w = 1.
  MPoint(const MVector& src);       // NOLINT
  MPoint(const MFloatVector& src);  // NOLINT
  /// Four values x, y, z, w.
  explicit MPoint(const double d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
  explicit MPoint(const float f[4]) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
  MPoint& operator=(const MPoint&) = default;

  /// Component i (0 x, 1 y, 2 z, 3 w); i must be below 4.
  double operator[](unsigned int i) const;
  double& operator[](unsigned int i);
  double operator()(unsigned int i) const { return (*this)[i]; }
  double& operator()(unsigned int i) { return (*this)[i]; }
  /// Writes x, y, z, w.
  MStatus get(double dest[4]) const;
  MStatus get(float dest[4]) const;

  /// Offset between the points (x, y, z only; w is not used).
  MVector operator-(const MPoint& other) const;
  MVector operator-(const MFloatPoint& other) const;
  /// Moves the point; w is kept.
  MPoint operator+(const MVector& offset) const;
  MPoint operator-(const MVector& offset) const;
  MPoint operator-(const MFloatVector& offset) const;
  MPoint& operator+=(const MVector& offset);
  MPoint& operator-=(const MVector& offset);
  /// Scales x, y, z; w is kept.
  MPoint operator*(double scalar) const { return MPoint(x * scalar, y * scalar, z * scalar, w); }
  MPoint operator/(double scalar) const { return MPoint(x / scalar, y / scalar, z / scalar, w); }
  MPoint& operator*=(double scalar);
  /// Full homogeneous product (x, y, z, w) x M.
  MPoint operator*(const MMatrix& matrix) const;
  MPoint& operator*=(const MMatrix& matrix);

  /// Exact comparison of all four components.
  bool operator==(const MPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const MPoint& o) const { return !(*this == o); }
  /// The Cartesian positions within `tolerance` on each axis.
  bool isEquivalent(const MPoint& other, double tolerance = 1.0e-10) const;

  /// Divides x, y, z by w and sets w to 1 (no change when w is 0).
  MPoint& cartesianize();
  /// Divides x, y, z by w, keeping w (no change when w is 0).
  MPoint& rationalize();
  /// Multiplies x, y, z by w, keeping w.
  MPoint& homogenize();

  /// Euclidean distance between the Cartesian positions.
  double distanceTo(const MPoint& other) const;

  static const MPoint origin;

  double x;
  double y;
  double z;
  double w;
};

/// Scalar on the left: scales x, y, z.
template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MPoint operator*(S scalar, const MPoint& p) {
  return p * static_cast<double>(scalar);
}
std::ostream& operator<<(std::ostream& os, const MPoint& p);
