/*
 * Matrix arithmetic for skinning: products, scaled sums and point transforms build new values and
 * leave their arguments alone, so a result may be assigned over an operand.
 */
#include "procedurals/common/SkinMatrix.h"

#include <cmath>

namespace throng {

SkinMatrix SkinMatrix::zero() {
  // A new SkinMatrix is the identity, so it must be cleared before it can start a sum.
  SkinMatrix z;
  z.m.fill(0.0f);
  return z;
}

SkinMatrix SkinMatrix::multiply(const SkinMatrix& a, const SkinMatrix& b) {
  SkinMatrix c;
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) {
      // Float addition is not associative; regrouping these terms could change the last bits.
      float sum = a.at(r, 0) * b.at(0, k);
      sum = sum + a.at(r, 1) * b.at(1, k);
      sum = sum + a.at(r, 2) * b.at(2, k);
      sum = sum + a.at(r, 3) * b.at(3, k);
      c.at(r, k) = sum;
    }
  }
  return c;
}

SkinMatrix SkinMatrix::scale(const SkinMatrix& a, float s) {
  SkinMatrix c;
  for (std::size_t i = 0; i < 16; ++i) c.m[i] = a.m[i] * s;
  return c;
}

SkinMatrix SkinMatrix::add(const SkinMatrix& a, const SkinMatrix& b) {
  SkinMatrix c;
  for (std::size_t i = 0; i < 16; ++i) c.m[i] = a.m[i] + b.m[i];
  return c;
}

std::array<float, 4> SkinMatrix::transformPoint(const std::array<float, 4>& p, const SkinMatrix& mat) {
  std::array<float, 4> out{0, 0, 0, 1};
  for (int c = 0; c < 3; ++c) {
    float sum = p[0] * mat.at(0, c);
    sum = sum + p[1] * mat.at(1, c);
    sum = sum + p[2] * mat.at(2, c);
    sum = sum + p[3] * mat.at(3, c);
    out[static_cast<std::size_t>(c)] = sum;
  }
  return out;
}

SkinMatrix matrixFromTwelve(const float values[12]) {
  SkinMatrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) out.at(r, c) = values[3 * r + c];
    // The fixed last column keeps a product of two such matrices affine.
    out.at(r, 3) = r == 3 ? 1.0f : 0.0f;
  }
  return out;
}

std::array<float, 3> normaliseVector(const std::array<float, 3>& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negation so that a NaN length also returns the input. (0, 3, 4) has length 5 and
  // becomes (0, 0.6, 0.8).
  if (!(length > 0.01f)) return v;
  return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace throng
