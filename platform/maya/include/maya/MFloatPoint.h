#pragma once
/// Single-precision homogeneous point (x, y, z, w), w = 1 by default; the float twin of MPoint.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MFloatVector;
class MVector;
class MPoint;
class MFloatMatrix;

class MFloatPoint {
 public:
  constexpr MFloatPoint() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr MFloatPoint(float xx, float yy, float zz = 0.0f, float ww = 1.0f) : x(xx), y(yy), z(zz), w(ww) {}
  MFloatPoint(const MFloatPoint&) = default;
  /// The vector's end point; w = 1.
  MFloatPoint(const MFloatVector& src);  // NOLINT: implicit like the host's
  explicit MFloatPoint(const float f[4]) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
  explicit MFloatPoint(const double d[4])
      : x(static_cast<float>(d[0])),
        y(static_cast<float>(d[1])),
        z(static_cast<float>(d[2])),
        w(static_cast<float>(d[3])) {}
  MFloatPoint& operator=(const MFloatPoint&) = default;

  /// Narrowing copies, spelled out as the host does.
  MStatus setCast(const MPoint& src);
  MStatus setCast(const MVector& src);

  /// Component i (0 x, 1 y, 2 z, 3 w); i must be below 4.
  float operator[](unsigned int i) const;
  float& operator[](unsigned int i);
  float operator()(unsigned int i) const { return (*this)[i]; }
  float& operator()(unsigned int i) { return (*this)[i]; }
  MStatus get(float dest[4]) const;
  MStatus get(double dest[4]) const;

  /// Offset between the points (x, y, z only).
  MFloatVector operator-(const MFloatPoint& other) const;
  MFloatPoint operator+(const MFloatVector& offset) const;
  MFloatPoint operator-(const MFloatVector& offset) const;
  MFloatPoint& operator+=(const MFloatVector& offset);
  MFloatPoint& operator-=(const MFloatVector& offset);
  MFloatPoint operator*(float scalar) const { return MFloatPoint(x * scalar, y * scalar, z * scalar, w); }
  MFloatPoint operator/(float scalar) const { return MFloatPoint(x / scalar, y / scalar, z / scalar, w); }
  /// Full homogeneous product (x, y, z, w) x M.
  MFloatPoint operator*(const MFloatMatrix& matrix) const;
  MFloatPoint& operator*=(const MFloatMatrix& matrix);

  bool operator==(const MFloatPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const MFloatPoint& o) const { return !(*this == o); }
  bool isEquivalent(const MFloatPoint& other, float tolerance = 1.0e-5f) const;

  MFloatPoint& cartesianize();
  MFloatPoint& rationalize();
  MFloatPoint& homogenize();
  float distanceTo(const MFloatPoint& other) const;

  static const MFloatPoint origin;

  float x;
  float y;
  float z;
  float w;
};

template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MFloatPoint operator*(S scalar, const MFloatPoint& p) {
  return p * static_cast<float>(scalar);
}
std::ostream& operator<<(std::ostream& os, const MFloatPoint& p);
