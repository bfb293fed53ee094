#pragma once
/// The small vector and matrix arithmetic of the environment geometry, over plain doubles so that
/// the geometry needs no host. Points are row vectors multiplied on the left of 4 x 4 matrices, as
/// the host does it: p' = p M, with row 3 holding the translation.

#include <array>
#include <cmath>

namespace throng {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline bool isFinite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

/// A 4 x 4 matrix in the host's row-vector convention; the identity by default.
struct Matrix44 {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

/// The point (x, y, z, 1) times the matrix, divided by its w when that is neither 0 nor 1.
Vec3 transformPoint(const Vec3& p, const Matrix44& matrix);
/// a times b (first a, then b, for row vectors).
Matrix44 multiply(const Matrix44& a, const Matrix44& b);

/// A right-handed orthonormal frame: three axes and an origin. A point (a, b, c) in the frame is
/// origin + a x + b y + c z.
struct Frame {
  Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  Vec3 origin;
  Vec3 pointAt(double a, double b, double c) const { return origin + x * a + y * b + z * c; }
  /// The frame turned by `angle` radians about its own y axis (z towards x).
  Frame turnedAboutY(double angle) const;
  /// The frame moved by `distance` along its own x axis.
  Frame movedAlongX(double distance) const;
};

/// The heading frame at `origin`: a rotation about Y by the heading of `direction` (measured from
/// +Z towards +X, 0 to kFullCircle; headingOf), so that its z axis points along the direction's
/// horizontal part: x = (cos h, 0, -sin h), y = (0, 1, 0), z = (sin h, 0, cos h).
Frame headingFrame(const Vec3& origin, const Vec3& direction);
/// The angle between `direction` and +Z, replaced by kFullCircle minus it when direction.x < 0;
/// 0 for a zero direction.
double headingOf(const Vec3& direction);

}  // namespace throng
