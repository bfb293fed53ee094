#pragma once
/// Quaternion of the physics SDK, (x, y, z) the vector part and w the scalar part. Rotations use
/// unit quaternions; nothing here normalizes unless asked.

#include <foundation/PxVec3.h>

namespace physx {

class PxMat33;

class PxQuat {
 public:
  PxReal x, y, z, w;

  /// The identity rotation.
  constexpr PxQuat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr PxQuat(PxReal nx, PxReal ny, PxReal nz, PxReal nw) : x(nx), y(ny), z(nz), w(nw) {}
  /// `angle` radians about the unit vector `axis`.
  PxQuat(PxReal angle, const PxVec3& axis) {
    const PxReal s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
  }
  /// The rotation of an orthonormal matrix (the trace method, largest diagonal element first).
  inline explicit PxQuat(const PxMat33& m);

  static PxQuat createIdentity() { return PxQuat(); }

  bool operator==(const PxQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const PxQuat& q) const { return !(*this == q); }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
  bool isUnit() const { return isFinite() && std::fabs(magnitude() - 1.0f) < 1e-4f; }

  PxReal dot(const PxQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
  PxReal magnitudeSquared() const { return dot(*this); }
  PxReal magnitude() const { return std::sqrt(magnitudeSquared()); }
  PxQuat getNormalized() const {
    const PxReal s = 1.0f / magnitude();
    return PxQuat(x * s, y * s, z * s, w * s);
  }
  /// Normalizes in place and returns the former length.
  PxReal normalize() {
    const PxReal m = magnitude();
    if (m > 0.0f) {
      const PxReal s = 1.0f / m;
      x *= s;
      y *= s;
      z *= s;
      w *= s;
    }
    return m;
  }
  PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
  PxVec3 getImaginaryPart() const { return PxVec3(x, y, z); }

  /// Hamilton product: (a * b) rotates by b first, then by a.
  PxQuat operator*(const PxQuat& q) const {
    return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                  w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
  }
  PxQuat& operator*=(const PxQuat& q) { return *this = *this * q; }
  PxQuat operator+(const PxQuat& q) const { return PxQuat(x + q.x, y + q.y, z + q.z, w + q.w); }
  PxQuat operator-(const PxQuat& q) const { return PxQuat(x - q.x, y - q.y, z - q.z, w - q.w); }
  PxQuat operator-() const { return PxQuat(-x, -y, -z, -w); }
  PxQuat operator*(PxReal f) const { return PxQuat(x * f, y * f, z * f, w * f); }

  /// v rotated by this unit quaternion: v (2w^2 - 1) + 2w (q x v) + 2 (q . v) q.
  PxVec3 rotate(const PxVec3& v) const {
    const PxVec3 q(x, y, z);
    return v * (2.0f * w * w - 1.0f) + q.cross(v) * (2.0f * w) + q * (2.0f * q.dot(v));
  }
  /// v rotated by the inverse of this unit quaternion.
  PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
};

}  // namespace physx

#include <foundation/PxMat33.h>

namespace physx {

inline PxQuat::PxQuat(const PxMat33& m) {
  const PxReal tr = m(0, 0) + m(1, 1) + m(2, 2);
  if (tr >= 0.0f) {
    PxReal h = std::sqrt(tr + 1.0f);
    w = h * 0.5f;
    h = 0.5f / h;
    x = (m(2, 1) - m(1, 2)) * h;
    y = (m(0, 2) - m(2, 0)) * h;
    z = (m(1, 0) - m(0, 1)) * h;
    return;
  }
  unsigned int i = m(1, 1) > m(0, 0) ? 1 : 0;
  if (m(2, 2) > m(i, i)) i = 2;
  // i is the largest diagonal element; j and k follow it cyclically.
  const unsigned int j = (i + 1) % 3, k = (i + 2) % 3;
  PxReal h = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0f);
  PxReal* const v[3] = {&x, &y, &z};
  *v[i] = h * 0.5f;
  h = 0.5f / h;
  *v[j] = (m(i, j) + m(j, i)) * h;
  *v[k] = (m(k, i) + m(i, k)) * h;
  w = (m(k, j) - m(j, k)) * h;
}

}  // namespace physx
