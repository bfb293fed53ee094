#pragma once
/// Conversions between the physics SDK's rigid transforms and its 4x4 and 3x3 matrices.

#include <foundation/PxMat44.h>

namespace throng {

/// Rotation of `transform.q` (assumed unit) in the upper 3x3, `transform.p` in column 3.
physx::PxMat44 transformToMat44(const physx::PxTransform& transform);

/// The upper 3x3 of the first three columns through matToQuat, column 3 as the position. The
/// quaternion is not normalized.
physx::PxTransform mat44ToTransform(const physx::PxMat44& matrix);

/// Quaternion of a rotation matrix by the trace method (largest diagonal element when the trace
/// is negative; ties keep the lower index).
physx::PxQuat matToQuat(const physx::PxMat33& matrix);

}  // namespace throng
