/*
 * Moves values between the host's types, float triples and the physics SDK, and derives distances,
 * angles and box placements from them. Nothing is kept between calls. The box placement composes
 * two rigid poses, passes the result through mat44ToMatrix and only then adds the scale. The array
 * form of the partner sort works on vector copies and writes them back.
 */
#include "core/HostMath.h"

#include "core/PhysicsMath.h"
#include "core/Random.h"

#include <vector>

namespace throng {

MVector float3ToVector(const Float3& value) {
  return MVector(value[0], value[1], value[2]);
}

Float3 vectorToFloat3(const MVector& value) {
  return doubleToFloat3(value.x, value.y, value.z);
}

MPoint floatPointToPoint(const MFloatPoint& point) {
  return MPoint(point.x, point.y, point.z);
}

MFloatMatrix matrixToFloatMatrix(const MMatrix& matrix) {
  return MFloatMatrix(matrix.matrix);
}

MFloatMatrix doublesToFloatMatrix(const double values[16]) {
  MFloatMatrix out;
  // i / 4 is the row and i % 4 the column, so values[14] lands in matrix[3][2], the z translation.
  for (int i = 0; i < 16; ++i) out.matrix[i / 4][i % 4] = static_cast<float>(values[i]);
  return out;
}

MMatrix mat44ToMatrix(const physx::PxMat44& matrix) {
  MMatrix out;
  for (unsigned int i = 0; i < 4; ++i) {
    for (unsigned int j = 0; j < 4; ++j) out.matrix[i][j] = matrix[i][j];
  }
  return out;
}

physx::PxMat44 matrixToMat44(const MMatrix& matrix) {
  physx::PxMat44 out;
  for (unsigned int i = 0; i < 4; ++i) {
    for (unsigned int j = 0; j < 4; ++j) out[i][j] = static_cast<float>(matrix.matrix[i][j]);
  }
  return out;
}

MFloatVector matrixRow(const MMatrix& matrix, int row) {
  if (row < 0 || row > 3) return MFloatVector(0.0f, 0.0f, 0.0f);
  return MFloatVector(static_cast<float>(matrix.matrix[row][0]), static_cast<float>(matrix.matrix[row][1]),
                      static_cast<float>(matrix.matrix[row][2]));
}

float distanceSquaredXZ(const MPoint& a, const MPoint& b) {
  // Subtracting in doubles and narrowing only the result keeps small distances between points far
  // from the origin.
  const double dx = a.x - b.x, dz = a.z - b.z;
  return static_cast<float>(dx * dx + dz * dz);
}

float distanceSquared3D(const MPoint& a, const MPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

double headingAngle(const MVector& v) {
  // angle() carries no sign, so the sign of v.x picks the side: (1, 0, 0) gives a quarter circle,
  // (-1, 0, 0) gives kFullCircle minus a quarter.
  const double angle = v.angle(MVector(0.0, 0.0, 1.0));
  return v.x < 0.0 ? kFullCircle - angle : angle;
}

double matrixHeadingAngle(const MMatrix& m) {
  // The y element is replaced by 0 so that the tilt of the z axis does not enter the heading.
  const MFloatVector axis(static_cast<float>(m.matrix[2][0]), 0.0f, static_cast<float>(m.matrix[2][2]));
  float angle = axis.angle(MFloatVector(0.0f, 0.0f, 1.0f));
  if (axis.x < 0.0f) angle = static_cast<float>(kFullCircle - angle);
  return angle;
}

double elevationAngle(const MMatrix& m) {
  const MFloatVector axis(0.0f, static_cast<float>(m.matrix[2][1]), static_cast<float>(m.matrix[2][2]));
  float angle = axis.angle(MFloatVector(0.0f, 0.0f, 1.0f));
  // With row vectors a positive turn about +X tips the z axis towards -Y. A turn of 30 degrees
  // therefore keeps its angle, and one of -30 degrees becomes kFullCircle minus 30 degrees.
  if (m.matrix[2][1] > 0.0) angle = static_cast<float>(kFullCircle - angle);
  return angle;
}

void reorderRotation(int fromOrder, int toOrder, double* rx, double* ry, double* rz) {
  if (fromOrder < 0 || fromOrder > 5 || toOrder < 0 || toOrder > 5) return;
  MTransformationMatrix transform;
  double angles[3] = {*rx, *ry, *rz};
  // The host's enum has its invalid value at 0 and kXYZ at 1, hence the shift by one: code 0
  // becomes kXYZ, code 5 kZYX.
  transform.setRotation(angles, static_cast<MTransformationMatrix::RotationOrder>(fromOrder + 1));
  transform.reorderRotation(static_cast<MTransformationMatrix::RotationOrder>(toOrder + 1));
  MTransformationMatrix::RotationOrder order;
  transform.getRotation(angles, order);
  *rx = angles[0];
  *ry = angles[1];
  *rz = angles[2];
}

// Assigning a fresh transform first clears any shear, pivots or rotate order that an earlier use
// left in `out`, which the three setters would not touch.
void composeTransform(float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy,
                      float sz, MTransformationMatrix* out) {
  *out = MTransformationMatrix();
  out->setTranslation(MVector(tx, ty, tz), MSpace::kTransform);
  const double rotation[3] = {rx, ry, rz};
  out->setRotation(rotation, MTransformationMatrix::kXYZ);
  const double scale[3] = {sx, sy, sz};
  out->setScale(scale, MSpace::kTransform);
}

MMatrix boxShapeWorldMatrix(const physx::PxTransform& actorPose, const physx::PxTransform& shapePose,
                            const physx::PxVec3& halfExtents) {
  // The shape's offset is turned by the actor before it is added: an actor at (10, 0, 0) turned 90
  // degrees about +Y puts an offset of (0, 0, 2) at (12, 0, 0).
  const physx::PxTransform pose(actorPose.p + actorPose.q.rotate(shapePose.p), actorPose.q * shapePose.q);
  MTransformationMatrix transform(mat44ToMatrix(transformToMat44(pose)));
  // A unit cube reaches 0.5 from its centre, so a half extent of 1.5 needs scale 3.
  const double size[3] = {2.0 * halfExtents.x, 2.0 * halfExtents.y, 2.0 * halfExtents.z};
  transform.setScale(size, MSpace::kTransform);
  return transform.asMatrix();
}

void sortFloatsWithPartners(MFloatArray* values, MIntArray* partners, int lo, int hi) {
  std::vector<float> v(values->length());
  std::vector<int> p(partners->length());
  values->get(v.data());
  partners->get(p.data());
  sortFloatsWithPartners(v, p, lo, hi);
  // The host's set() takes the value first and the index second; swapped arguments would still
  // compile.
  for (unsigned int i = 0; i < v.size(); ++i) values->set(v[i], i);
  for (unsigned int i = 0; i < p.size(); ++i) partners->set(p[i], i);
}

}  // namespace throng
