#include "core/PhysicsMath.h"

namespace throng {

using physx::PxMat33;
using physx::PxMat44;
using physx::PxQuat;
using physx::PxTransform;
using physx::PxVec4;

PxMat44 transformToMat44(const PxTransform& transform) {
  const float x = transform.q.x, y = transform.q.y, z = transform.q.z, w = transform.q.w;
  return PxMat44(PxVec4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0),
                 PxVec4(2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0),
                 PxVec4(2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0),
                 PxVec4(transform.p, 1));
}

PxTransform mat44ToTransform(const PxMat44& matrix) {
  const PxMat33 upper(matrix.column0.getXYZ(), matrix.column1.getXYZ(), matrix.column2.getXYZ());
  return PxTransform(matrix.column3.getXYZ(), matToQuat(upper));
}

// The physics SDK's own conversion is the one wanted.
PxQuat matToQuat(const PxMat33& matrix) { return PxQuat(matrix); }

}  // namespace throng
