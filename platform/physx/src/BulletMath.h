#pragma once
// Conversions between the SDK's math and Bullet's (both single precision, quaternions x, y, z, w).

#include <foundation/PxMat33.h>
#include <foundation/PxTransform.h>

#include <LinearMath/btTransform.h>

namespace physx {
namespace stub {

inline btVector3 toBt(const PxVec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline btQuaternion toBt(const PxQuat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform toBt(const PxTransform& t) {
  return btTransform(toBt(t.q), toBt(t.p));
}

inline PxVec3 toPx(const btVector3& v) {
  return PxVec3(v.x(), v.y(), v.z());
}
inline PxQuat toPx(const btQuaternion& q) {
  return PxQuat(q.x(), q.y(), q.z(), q.w());
}
inline PxTransform toPx(const btTransform& t) {
  return PxTransform(toPx(t.getOrigin()), toPx(t.getRotation()));
}

/// A pose the SDK accepts: finite, with a unit quaternion.
inline bool validPose(const PxTransform& pose) {
  return pose.isValid();
}

}  // namespace stub
}  // namespace physx
