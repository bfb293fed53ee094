#pragma once
/// Three-component float vector of the physics SDK (a value type).

#include <foundation/PxSimpleTypes.h>

#include <cmath>

namespace physx {

class PxVec3 {
 public:
  PxReal x, y, z;

  constexpr PxVec3() : x(0.0f), y(0.0f), z(0.0f) {}
  explicit constexpr PxVec3(PxReal a) : x(a), y(a), z(a) {}
  constexpr PxVec3(PxReal nx, PxReal ny, PxReal nz) : x(nx), y(ny), z(nz) {}

  /// Component i (0 x, 1 y, 2 z).
  PxReal& operator[](unsigned int i) { return i == 0 ? x : (i == 1 ? y : z); }
  PxReal operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const PxVec3& v) const { return !(*this == v); }
  bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
  PxVec3 operator+(const PxVec3& v) const { return PxVec3(x + v.x, y + v.y, z + v.z); }
  PxVec3 operator-(const PxVec3& v) const { return PxVec3(x - v.x, y - v.y, z - v.z); }
  PxVec3 operator*(PxReal f) const { return PxVec3(x * f, y * f, z * f); }
  PxVec3 operator/(PxReal f) const { return PxVec3(x / f, y / f, z / f); }
  PxVec3& operator+=(const PxVec3& v) { return *this = *this + v; }
  PxVec3& operator-=(const PxVec3& v) { return *this = *this - v; }
  PxVec3& operator*=(PxReal f) { return *this = *this * f; }
  PxVec3& operator/=(PxReal f) { return *this = *this / f; }

  PxReal dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
  PxVec3 cross(const PxVec3& v) const { return PxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
  /// Component-wise product.
  PxVec3 multiply(const PxVec3& v) const { return PxVec3(x * v.x, y * v.y, z * v.z); }
  PxReal magnitudeSquared() const { return dot(*this); }
  PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
  /// The unit vector; the zero vector stays zero.
  PxVec3 getNormalized() const {
    const PxReal m = magnitudeSquared();
    return m > 0.0f ? *this * (1.0f / std::sqrt(m)) : PxVec3(0.0f);
  }
  /// Normalizes in place and returns the former length (0 leaves the vector as it is).
  PxReal normalize() {
    const PxReal m = magnitude();
    if (m > 0.0f) *this /= m;
    return m;
  }
};

inline PxVec3 operator*(PxReal f, const PxVec3& v) { return v * f; }

}  // namespace physx
