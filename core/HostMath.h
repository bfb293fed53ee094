#pragma once
/// Conversions between the host's math types, plain float triples and the physics SDK's matrices,
/// with distances and angles in the host's conventions (row vectors, translation in row 3).
/// Plain value functions: safe to call from the solver's worker tasks.

#include "core/Numeric.h"

#include <foundation/PxMat44.h>
#include <foundation/PxTransform.h>
#include <foundation/PxVec3.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

namespace throng {

MVector float3ToVector(const Float3& value);
Float3 vectorToFloat3(const MVector& value);
/// x, y and z widened; w = 1.
MPoint floatPointToPoint(const MFloatPoint& point);
MFloatMatrix matrixToFloatMatrix(const MMatrix& matrix);
/// Element i (row-major) of the result is values[i] narrowed to float.
MFloatMatrix doublesToFloatMatrix(const double values[16]);

/// Host row i holds the numbers of physics column i, so these copy the sixteen numbers in storage
/// order and change only the precision.
MMatrix mat44ToMatrix(const physx::PxMat44& matrix);
physx::PxMat44 matrixToMat44(const MMatrix& matrix);

/// The first three elements of row 0 to 3; any other row gives (0, 0, 0).
MFloatVector matrixRow(const MMatrix& matrix, int row);

/// (dx)^2 + (dz)^2, as a float.
float distanceSquaredXZ(const MPoint& a, const MPoint& b);
/// (dx)^2 + (dy)^2 + (dz)^2, as a float.
float distanceSquared3D(const MPoint& a, const MPoint& b);

/// The angle (radians, 0 up to kFullCircle) of v around +Y, measured from +Z: the angle between v
/// and +Z, or kFullCircle minus it when v.x < 0. Works in doubles.
double headingAngle(const MVector& v);
/// headingAngle of the float vector (m[2][0], 0, m[2][2]): the heading of the matrix's z axis,
/// computed in floats.
double matrixHeadingAngle(const MMatrix& m);
/// The angle (radians) between the float vector (0, m[2][1], m[2][2]) and +Z, or kFullCircle minus
/// it when m[2][1] > 0.
double elevationAngle(const MMatrix& m);

/// Rewrites the Euler angles (radians) rx, ry, rz given in rotate order `fromOrder` so that they
/// give the same orientation in `toOrder` (rotate-order codes 0 xyz … 5 zyx). Codes outside 0 to 5
/// leave the angles unchanged.
void reorderRotation(int fromOrder, int toOrder, double* rx, double* ry, double* rz);

/// `out` reset to identity, then translation, rotation (radians, order xyz) and scale set from the
/// nine values, all in transform space.
void composeTransform(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy,
                      float sz, MTransformationMatrix* out);

/// The matrix that maps a unit cube centred on the origin onto a box shape in world space: the
/// actor's global pose composed with the shape's local pose (as rigid transforms), scaled by twice
/// the half extents. A shape that is no box has zero extents, and so gives a matrix of zero scale.
MMatrix boxShapeWorldMatrix(const physx::PxTransform& actorPose, const physx::PxTransform& shapePose,
                            const physx::PxVec3& halfExtents);

/// sortFloatsWithPartners (core/Random.h) on host arrays: values[lo..hi] in descending order with
/// their partners; a range outside either array is clipped to it.
void sortFloatsWithPartners(MFloatArray* values, MIntArray* partners, int lo, int hi);

}  // namespace throng
