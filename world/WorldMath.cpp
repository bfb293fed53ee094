#include "world/WorldMath.h"

#include "core/Numeric.h"

#include <algorithm>

namespace throng {

Vec3 transformPoint(const Vec3& p, const Matrix44& matrix) {
  const double(&m)[4][4] = matrix.m;
  const double in[4] = {p.x, p.y, p.z, 1.0};
  double out[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) out[c] += in[r] * m[r][c];
  }
  if (out[3] != 0.0 && out[3] != 1.0) return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  return {out[0], out[1], out[2]};
}

Matrix44 multiply(const Matrix44& a, const Matrix44& b) {
  Matrix44 product;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      product.m[r][c] = sum;
    }
  }
  return product;
}

Frame Frame::turnedAboutY(double angle) const {
  Frame f = *this;
  const double c = std::cos(angle), s = std::sin(angle);
  f.z = z * c + x * s;
  f.x = x * c - z * s;
  return f;
}

Frame Frame::movedAlongX(double distance) const {
  Frame f = *this;
  f.origin = origin + x * distance;
  return f;
}

double headingOf(const Vec3& direction) {
  const double len = length(direction);
  if (!(len > 0.0)) return 0.0;
  const double angle = std::acos(std::clamp(direction.z / len, -1.0, 1.0));
  return direction.x < 0.0 ? kFullCircle - angle : angle;
}

Frame headingFrame(const Vec3& origin, const Vec3& direction) {
  const double h = headingOf(direction);
  Frame f;
  f.x = {std::cos(h), 0.0, -std::sin(h)};
  f.y = {0.0, 1.0, 0.0};
  f.z = {std::sin(h), 0.0, std::cos(h)};
  f.origin = origin;
  return f;
}

}  // namespace throng
