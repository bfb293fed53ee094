#include "motion/RootMotion.h"

#include <cmath>

namespace throng {
namespace {

using Matrix = double[3][3];

void multiply(const Matrix a, const Matrix b, Matrix out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// The rotation matrix (row vectors) of a quaternion of any length; none for the zero quaternion.
void quaternionMatrix(double x, double y, double z, double w, Matrix out) {
  const double n = x * x + y * y + z * z + w * w;
  const double s = n != 0.0 ? 2.0 / n : 0.0;
  const double xx = x * x * s, yy = y * y * s, zz = z * z * s;
  const double xy = x * y * s, xz = x * z * s, yz = y * z * s;
  const double wx = w * x * s, wy = w * y * s, wz = w * z * s;
  const Matrix m = {{1.0 - (yy + zz), xy + wz, xz - wy},
                    {xy - wz, 1.0 - (xx + zz), yz + wx},
                    {xz + wy, yz - wx, 1.0 - (xx + yy)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j];
}

// The quaternion of xyz angles in radians: the turn about x, then y, then z.
void turnQuaternion(const double angles[3], double q[4]) {
  const double sx = std::sin(0.5 * angles[0]), cx = std::cos(0.5 * angles[0]);
  const double sy = std::sin(0.5 * angles[1]), cy = std::cos(0.5 * angles[1]);
  const double sz = std::sin(0.5 * angles[2]), cz = std::cos(0.5 * angles[2]);
  const double ax = cy * sx, ay = cx * sy, az = -(sy * sx), aw = cx * cy;
  q[0] = cz * ax - sz * ay;
  q[1] = cz * ay + sz * ax;
  q[2] = cz * az + aw * sz;
  q[3] = aw * cz - az * sz;
}

// Rx x Ry x Rz (row vectors): the x turn first.
void eulerMatrix(const double angles[3], Matrix out) {
  const double cx = std::cos(angles[0]), sx = std::sin(angles[0]);
  const double cy = std::cos(angles[1]), sy = std::sin(angles[1]);
  const double cz = std::cos(angles[2]), sz = std::sin(angles[2]);
  const Matrix rx = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
  const Matrix ry = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  const Matrix rz = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
  Matrix xy;
  multiply(rx, ry, xy);
  multiply(xy, rz, out);
}

}  // namespace

RootMotionMoves::RootMotionMoves(const double translation[3], const double rotation[3], const double scale[3],
                                 const double shear[3], const double rotateAxis[4]) {
  for (int i = 0; i < 3; ++i) translation_[i] = translation[i];
  eulerMatrix(rotation, rotation_);
  // Scale times the shear [1 0 0; xy 1 0; xz yz 1].
  const Matrix scaleShear = {{scale[0], 0.0, 0.0},
                             {scale[1] * shear[0], scale[1], 0.0},
                             {scale[2] * shear[1], scale[2] * shear[2], scale[2]}};
  Matrix axis;
  quaternionMatrix(rotateAxis[0], rotateAxis[1], rotateAxis[2], rotateAxis[3], axis);
  multiply(scaleShear, axis, scaleAxis_);
  updateLinear();
}

void RootMotionMoves::updateLinear() {
  multiply(scaleAxis_, rotation_, linear_);
}

void RootMotionMoves::translateBy(const double move[3]) {
  for (int j = 0; j < 3; ++j)
    translation_[j] += move[0] * linear_[0][j] + move[1] * linear_[1][j] + move[2] * linear_[2][j];
}

void RootMotionMoves::rotateBy(const double turn[3]) {
  double q[4];
  turnQuaternion(turn, q);
  Matrix added;
  quaternionMatrix(q[0], q[1], q[2], q[3], added);
  Matrix current;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) current[i][j] = rotation_[i][j];
  multiply(added, current, rotation_);
  updateLinear();
}

void RootMotionMoves::rotation(double out[3]) const {
  const Matrix& m = rotation_;
  const double cosMiddle = std::hypot(m[0][0], m[0][1]);
  const double middle = std::atan2(-m[0][2], cosMiddle);
  const double first = cosMiddle > 1.0e-12 ? std::atan2(m[1][2], m[2][2]) : 0.0;
  // The last angle relative to the first, so that the three rebuild the matrix at the lock too.
  const double s1 = std::sin(first);
  const double c1 = std::cos(first);
  const double last = std::atan2(s1 * m[2][0] - c1 * m[1][0], c1 * m[1][1] - s1 * m[2][1]);
  out[0] = first + 0.0;
  out[1] = middle + 0.0;
  out[2] = last + 0.0;
}

}  // namespace throng
