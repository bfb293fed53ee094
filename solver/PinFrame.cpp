#include "solver/PinFrame.h"

#include <cmath>

namespace throng {
namespace {

// Below this length a direction counts as none.
constexpr float kNoLength = 1e-6f;

Float3 cross(const Float3& a, const Float3& b) {
  return Float3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Float3& a, const Float3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float length(const Float3& a) {
  return std::sqrt(dot(a, a));
}
Float3 scaled(const Float3& a, float s) {
  return Float3{a[0] * s, a[1] * s, a[2] * s};
}

// The part of `direction` in the plane of `normal`, pointing the way `direction` does, normalised;
// false when that part is (nearly) nothing.
bool inPlane(const Float3& normal, const Float3& direction, Float3* out) {
  Float3 z = cross(cross(normal, direction), normal);
  if (dot(direction, z) < 0.0f) z = scaled(z, -1.0f);
  const float l = length(z);
  if (!(l > kNoLength)) return false;
  *out = scaled(z, 1.0f / l);
  return true;
}

}  // namespace

PinFrame texturePinFrame(const Float3& first, const Float3& second, const Float3& normal) {
  PinFrame frame;
  frame.origin = first;
  const float normalLength = length(normal);
  frame.up = normalLength > kNoLength ? scaled(normal, 1.0f / normalLength) : Float3{0.0f, 1.0f, 0.0f};
  const Float3 towardsSecond{second[0] - first[0], second[1] - first[1], second[2] - first[2]};
  if (!inPlane(frame.up, towardsSecond, &frame.z) && !inPlane(frame.up, Float3{0.0f, 0.0f, 1.0f}, &frame.z))
    inPlane(frame.up, Float3{1.0f, 0.0f, 0.0f}, &frame.z);
  const Float3 x = cross(frame.up, frame.z);
  const float l = length(x);
  frame.x = l > kNoLength ? scaled(x, 1.0f / l) : Float3{1.0f, 0.0f, 0.0f};
  return frame;
}

}  // namespace throng
