#include "RotationMath.h"

#include <algorithm>
#include <cmath>

namespace mhost {
namespace math {

namespace {

// Axes of each 0-based rotation order, first applied first.
constexpr int kOrderAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};

int clampOrder(int order) {
  return (order >= 0 && order < 6) ? order : 0;
}

// Below this cos(middle angle) the first and last axes coincide; the split between them is then
// numerical noise, so the first angle is pinned to 0.
constexpr double kGimbalEpsilon = 1.0e-12;

double dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length3(const double a[3]) {
  return std::sqrt(dot3(a, a));
}
void cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

Mat3 identity3() {
  return Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Mat3 multiply3(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

Mat3 transpose3(const Mat3& a) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

double determinant3(const Mat3& a) {
  const auto& m = a.m;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool inverse3(const Mat3& a, Mat3& out) {
  const auto& m = a.m;
  const double det = determinant3(a);
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double inv = 1.0 / det;
  out.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
  out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  out.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
  out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  out.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
  out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  return true;
}

Mat3 axisRotation(int axis, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  switch (axis) {
    case 0:
      return Mat3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    case 1:
      return Mat3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    default:
      return Mat3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
  }
}

Mat3 eulerToMatrix(double x, double y, double z, int order) {
  const int* axes = kOrderAxes[clampOrder(order)];
  const double angles[3] = {x, y, z};
  return multiply3(multiply3(axisRotation(axes[0], angles[axes[0]]), axisRotation(axes[1], angles[axes[1]])),
                   axisRotation(axes[2], angles[axes[2]]));
}

void matrixToEuler(const Mat3& rotation, int order, double& x, double& y, double& z) {
  order = clampOrder(order);
  const int* axes = kOrderAxes[order];
  // Relabel the axes so that every order reads as xyz. Odd permutations turn the frame
  // left-handed, where each rotation appears with its sign flipped.
  Mat3 p;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.m[r][c] = rotation.m[axes[r]][axes[c]];
  const bool odd = order >= 3;

  const double cosMiddle = std::hypot(p.m[0][0], p.m[0][1]);
  const double middle = std::atan2(-p.m[0][2], cosMiddle);
  const double first = cosMiddle > kGimbalEpsilon ? std::atan2(p.m[1][2], p.m[2][2]) : 0.0;
  // The last angle is taken relative to the first one, so the three always rebuild the matrix
  // even when the first is pinned or noisy.
  const double s1 = std::sin(first);
  const double c1 = std::cos(first);
  const double last = std::atan2(s1 * p.m[2][0] - c1 * p.m[1][0], c1 * p.m[1][1] - s1 * p.m[2][1]);

  double angles[3];
  angles[axes[0]] = odd ? -first : first;
  angles[axes[1]] = odd ? -middle : middle;
  angles[axes[2]] = odd ? -last : last;
  // -0.0 would print as "-0" and compare oddly in golden text.
  x = angles[0] + 0.0;
  y = angles[1] + 0.0;
  z = angles[2] + 0.0;
}

void decomposeLinear(const Mat3& linear, double scale[3], double shear[3], Mat3& rotation) {
  const double* rows[3] = {linear.m[0], linear.m[1], linear.m[2]};
  const double largest = std::max({length3(rows[0]), length3(rows[1]), length3(rows[2])});
  // A residual this small next to the largest row is rounding, not an independent direction.
  const double eps = largest * 1.0e-12;
  double axis[3][3] = {};
  bool have[3] = {false, false, false};
  scale[0] = scale[1] = scale[2] = 0.0;
  shear[0] = shear[1] = shear[2] = 0.0;
  if (largest == 0.0 || !std::isfinite(largest)) {
    rotation = identity3();
    return;
  }

  // x row.
  scale[0] = length3(rows[0]);
  if (scale[0] > eps) {
    for (int k = 0; k < 3; ++k) axis[0][k] = rows[0][k] / scale[0];
    have[0] = true;
  } else {
    scale[0] = 0.0;
  }

  // y row: remove its x component first; what was removed is the xy shear.
  double r[3] = {rows[1][0], rows[1][1], rows[1][2]};
  const double d01 = have[0] ? dot3(r, axis[0]) : 0.0;
  for (int k = 0; k < 3; ++k) r[k] -= d01 * axis[0][k];
  scale[1] = length3(r);
  if (scale[1] > eps) {
    for (int k = 0; k < 3; ++k) axis[1][k] = r[k] / scale[1];
    have[1] = true;
    shear[0] = d01 / scale[1];
  } else {
    scale[1] = 0.0;
  }

  // z row: remove its x and y components (xz and yz shear).
  double q[3] = {rows[2][0], rows[2][1], rows[2][2]};
  const double d02 = have[0] ? dot3(q, axis[0]) : 0.0;
  for (int k = 0; k < 3; ++k) q[k] -= d02 * axis[0][k];
  const double d12 = have[1] ? dot3(q, axis[1]) : 0.0;
  for (int k = 0; k < 3; ++k) q[k] -= d12 * axis[1][k];
  scale[2] = length3(q);
  if (scale[2] > eps) {
    for (int k = 0; k < 3; ++k) axis[2][k] = q[k] / scale[2];
    have[2] = true;
    shear[1] = d02 / scale[2];
    shear[2] = d12 / scale[2];
  } else {
    scale[2] = 0.0;
  }

  const int count = int(have[0]) + int(have[1]) + int(have[2]);
  if (count == 0) {
    rotation = identity3();
    return;
  }
  if (count == 1) {
    // Any axis orthogonal to the known one will do: a zero scale hides it.
    const int known = have[0] ? 0 : (have[1] ? 1 : 2);
    int pick = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(axis[known][k]) < std::fabs(axis[known][pick])) pick = k;
    double e[3] = {0, 0, 0};
    e[pick] = 1.0;
    const double d = dot3(e, axis[known]);
    for (int k = 0; k < 3; ++k) e[k] -= d * axis[known][k];
    const double len = length3(e);
    const int next = (known + 1) % 3;
    for (int k = 0; k < 3; ++k) axis[next][k] = e[k] / len;
    have[next] = true;
  }
  if (!(have[0] && have[1] && have[2])) {
    // The missing axis completes a right-handed frame, so no mirroring is needed.
    const int missing = !have[0] ? 0 : (!have[1] ? 1 : 2);
    cross3(axis[(missing + 1) % 3], axis[(missing + 2) % 3], axis[missing]);
  } else {
    Mat3 frame;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) frame.m[i][k] = axis[i][k];
    if (determinant3(frame) < 0.0) {
      // Mirrored: carried by the z scale. The z row is s_z (xz X + yz Y + Z), so flipping s_z and Z
      // flips the two shears that are relative to s_z.
      scale[2] = -scale[2];
      shear[1] = -shear[1];
      shear[2] = -shear[2];
      for (int k = 0; k < 3; ++k) axis[2][k] = -axis[2][k];
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) rotation.m[i][k] = axis[i][k];
}

Mat3 orthonormalRotation(const Mat3& linear) {
  double scale[3];
  double shear[3];
  Mat3 rotation;
  decomposeLinear(linear, scale, shear, rotation);
  return rotation;
}

Mat3 quaternionToMatrix(double x, double y, double z, double w) {
  const double n = x * x + y * y + z * z + w * w;
  if (n == 0.0) return identity3();
  const double s = 2.0 / n;
  const double xx = x * x * s, yy = y * y * s, zz = z * z * s;
  const double xy = x * y * s, xz = x * z * s, yz = y * z * s;
  const double wx = w * x * s, wy = w * y * s, wz = w * z * s;
  return Mat3{{{1.0 - (yy + zz), xy + wz, xz - wy},
               {xy - wz, 1.0 - (xx + zz), yz + wx},
               {xz + wy, yz - wx, 1.0 - (xx + yy)}}};
}

void matrixToQuaternion(const Mat3& rotation, double& x, double& y, double& z, double& w) {
  const auto& m = rotation.m;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  // Take the largest of w, x, y, z from the diagonal first so that no division is by a small number.
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(1.0 + trace);
    w = 0.25 * s;
    x = (m[1][2] - m[2][1]) / s;
    y = (m[2][0] - m[0][2]) / s;
    z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 + m[0][0] - m[1][1] - m[2][2]));
    x = 0.25 * s;
    w = (m[1][2] - m[2][1]) / s;
    y = (m[0][1] + m[1][0]) / s;
    z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] >= m[2][2]) {
    const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 - m[0][0] + m[1][1] - m[2][2]));
    y = 0.25 * s;
    w = (m[2][0] - m[0][2]) / s;
    x = (m[0][1] + m[1][0]) / s;
    z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = 2.0 * std::sqrt(std::max(0.0, 1.0 - m[0][0] - m[1][1] + m[2][2]));
    z = 0.25 * s;
    w = (m[0][1] - m[1][0]) / s;
    x = (m[0][2] + m[2][0]) / s;
    y = (m[1][2] + m[2][1]) / s;
  }
  // One sign for one rotation keeps results reproducible.
  if (w < 0.0) {
    x = -x;
    y = -y;
    z = -z;
    w = -w;
  }
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  x /= n;
  y /= n;
  z /= n;
  w /= n;
}

double wrapPi(double angle) {
  if (angle >= -kPi && angle <= kPi) return angle;
  double wrapped = std::remainder(angle, 2.0 * kPi);
  return wrapped;
}

}  // namespace math
}  // namespace mhost
