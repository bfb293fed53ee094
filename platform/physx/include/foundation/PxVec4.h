#pragma once
/// Four-component float vector of the physics SDK; the columns of PxMat44.

#include <foundation/PxVec3.h>

namespace physx {

class PxVec4 {
 public:
  PxReal x, y, z, w;

  constexpr PxVec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  explicit constexpr PxVec4(PxReal a) : x(a), y(a), z(a), w(a) {}
  constexpr PxVec4(PxReal nx, PxReal ny, PxReal nz, PxReal nw) : x(nx), y(ny), z(nz), w(nw) {}
  constexpr PxVec4(const PxVec3& v, PxReal nw) : x(v.x), y(v.y), z(v.z), w(nw) {}

  PxReal& operator[](unsigned int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  PxReal operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  bool operator==(const PxVec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const PxVec4& v) const { return !(*this == v); }

  PxVec4 operator-() const { return PxVec4(-x, -y, -z, -w); }
  PxVec4 operator+(const PxVec4& v) const { return PxVec4(x + v.x, y + v.y, z + v.z, w + v.w); }
  PxVec4 operator-(const PxVec4& v) const { return PxVec4(x - v.x, y - v.y, z - v.z, w - v.w); }
  PxVec4 operator*(PxReal f) const { return PxVec4(x * f, y * f, z * f, w * f); }
  PxReal dot(const PxVec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
  PxReal magnitude() const { return std::sqrt(dot(*this)); }
  /// The first three components.
  PxVec3 getXYZ() const { return PxVec3(x, y, z); }
};

}  // namespace physx
