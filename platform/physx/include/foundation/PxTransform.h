#pragma once
/// Rigid transform of the physics SDK: a unit quaternion q, then a translation p.

#include <foundation/PxQuat.h>

namespace physx {

class PxMat44;

class PxTransform {
 public:
  PxQuat q;
  PxVec3 p;

  /// The identity.
  constexpr PxTransform() : q(), p() {}
  explicit constexpr PxTransform(const PxVec3& position) : q(), p(position) {}
  explicit constexpr PxTransform(const PxQuat& orientation) : q(orientation), p() {}
  constexpr PxTransform(const PxVec3& position, const PxQuat& orientation) : q(orientation), p(position) {}
  /// The rotation and translation of a rigid 4x4 matrix; the quaternion is normalized.
  inline explicit PxTransform(const PxMat44& m);

  static PxTransform createIdentity() { return PxTransform(); }

  bool operator==(const PxTransform& t) const { return q == t.q && p == t.p; }
  bool isFinite() const { return q.isFinite() && p.isFinite(); }
  bool isValid() const { return p.isFinite() && q.isUnit(); }

  /// x, then this: (qa qb, pa + qa.rotate(pb)).
  PxTransform transform(const PxTransform& x) const { return PxTransform(q.rotate(x.p) + p, q * x.q); }
  PxTransform operator*(const PxTransform& x) const { return transform(x); }
  PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
  PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
  PxVec3 rotate(const PxVec3& v) const { return q.rotate(v); }
  PxVec3 rotateInv(const PxVec3& v) const { return q.rotateInv(v); }
  PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
  PxTransform getNormalized() const { return PxTransform(p, q.getNormalized()); }
};

}  // namespace physx
