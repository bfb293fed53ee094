#pragma once
/// Small numeric helpers shared by every part: the degree and radian factors, float comparisons,
/// angle folding and 2-D line geometry on plain float pairs and triples.

#include <array>

namespace throng {

/// Degrees to radians as the stored action data expects it. Not pi/180: with kRadiansToDegrees
/// the round trip is 0.99981, and stored data depends on both values exactly.
constexpr double kDegreesToRadians = 0.01745;
/// Radians to degrees (see kDegreesToRadians).
constexpr double kRadiansToDegrees = 57.2958;
/// The same two factors in single precision, for float arithmetic.
constexpr float kDegreesToRadiansF = 0.01745f;
constexpr float kRadiansToDegreesF = 57.2958f;
/// The full circle of the heading angles (radians).
constexpr double kFullCircle = 6.28319;

/// Plain (x, y) pair.
using Float2 = std::array<float, 2>;
/// Plain triple: a point (x, y, z) or a 2-D line (a, b, c) with a x + b y + c = 0.
using Float3 = std::array<float, 3>;

inline Float2 makeFloat2(float x, float y) { return Float2{x, y}; }
inline Float3 makeFloat3(float x, float y, float z) { return Float3{x, y, z}; }
/// Each double narrowed to float.
inline Float3 doubleToFloat3(double x, double y, double z) {
  return Float3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

/// True when |a - b|, computed in single precision, is below 0.0001.
bool nearlyEqual(float a, float b);

/// Exchanges the two values.
void swapFloats(float* a, float* b);

/// Folds *degrees into [-90, 90] by steps of 180, stores the result back and returns it; -90 and
/// 90 stay as they are. A non-finite angle is left unchanged.
float foldAngle90(float* degrees);

/// The line through p and q: a = q.y - p.y, b = p.x - q.x, c = p.y q.x - p.x q.y.
Float3 lineThroughPoints2D(const Float2& p, const Float2& q);

/// The intersection point of two lines (a, b, c). Parallel lines (determinant exactly 0) give
/// (0, 0) and *found = false.
Float2 intersectLines2D(const Float3& first, const Float3& second, bool* found);

}  // namespace throng
