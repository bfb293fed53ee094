/*
 * Small float helpers for tolerant comparison, angle folding and lines in the plane;
 * lineThroughPoints2D builds the coefficient triples that intersectLines2D takes.
 */
#include "core/Numeric.h"

#include <cmath>
#include <utility>

namespace throng {

bool nearlyEqual(float a, float b) {
  const float difference = std::fabs(a - b);
  return static_cast<double>(difference) < 0.0001;
}

void swapFloats(float* a, float* b) { std::swap(*a, *b); }

float foldAngle90(float* degrees) {
  float a = *degrees;
  // An infinity would never leave the loops below. Finite angles move in steps of 180: 200 becomes
  // 20, 100 becomes -80, and both 90 and -90 stay.
  if (!std::isfinite(a)) return a;
  // Beyond this size adding 180 no longer changes the value; take the exact remainder first.
  if (std::fabs(a) > 1.0e6f) a = std::fmod(a, 180.0f);
  while (a < -90.0f) a += 180.0f;
  while (a > 90.0f) a -= 180.0f;
  *degrees = a;
  return a;
}

Float3 lineThroughPoints2D(const Float2& p, const Float2& q) {
  // The triple (a, b, c) means a*x + b*y + c = 0; two equal points give all zeros.
  return Float3{q[1] - p[1], p[0] - q[0], p[1] * q[0] - p[0] * q[1]};
}

Float2 intersectLines2D(const Float3& first, const Float3& second, bool* found) {
  const float a1 = first[0], b1 = first[1], c1 = first[2];
  const float a2 = second[0], b2 = second[1], c2 = second[2];
  // Cramer's rule: (1, 0, -2) and (0, 1, -3) give det -1 and numerators -2 and -3, so the point is
  // (2, 3). Parallel lines give 0.
  const float det = a2 * b1 - a1 * b2;
  if (det == 0.0f) {
    if (found) *found = false;
    return Float2{0.0f, 0.0f};
  }
  const float numeratorX = c1 * b2 - c2 * b1;
  const float numeratorY = c2 * a1 - c1 * a2;
  if (found) *found = true;
  return Float2{static_cast<float>(numeratorX / static_cast<double>(det)),
                static_cast<float>(numeratorY / static_cast<double>(det))};
}

}  // namespace throng
