/*
 * Samples keyed ramps into one weight per frame, then scans such weights for the spans where a
 * lock applies. The two steps share no state: the second sees only the weights, so overlapping
 * keys have already merged into one curve.
 */
#include "solver/IkLockWeights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace throng {
namespace {

constexpr float kShortestRamp = 0.1f;
constexpr float kZoneThreshold = 0.01f;

}  // namespace

bool endsIkLockKeys(const IkLockKey& key) {
  return key.in1 < 0.1f && key.in2 < 0.1f && key.out1 < 0.1f && key.out2 < 0.1f;
}

std::vector<float> ikLockWeights(const std::vector<IkLockKey>& keys, int frameCount) {
  std::vector<float> weights;
  if (frameCount <= 0) return weights;
  weights.reserve(static_cast<size_t>(frameCount));
  for (int frame = 0; frame < frameCount; ++frame) {
    const float f = static_cast<float>(frame);
    float v = 0.0f;
    for (const IkLockKey& key : keys) {
      if (f < key.in1 || f > key.out2) continue;
      // A hold gives the largest weight there is, so the remaining keys need no look.
      if (key.in2 <= f && f <= key.out1) {
        v = 1.0f;
        break;
      }
      if (f <= key.in2) {
        if (std::fabs(key.in2 - key.in1) < kShortestRamp) {
          v = 1.0f;
          break;
        }
        // With in1 10 and in2 20, frame 13 gives 0.3. The short-ramp test above keeps the divisor
        // away from zero.
        v = std::max(v, std::fabs((f - key.in1) / (key.in2 - key.in1)));
      } else {
        if (std::fabs(key.out2 - key.out1) < kShortestRamp) {
          v = 1.0f;
          break;
        }
        // Here f is past in2 and outside the hold, hence past out1: with out1 30 and out2 40,
        // frame 38 gives 0.2.
        v = std::max(v, std::fabs((key.out2 - f) / (key.out2 - key.out1)));
      }
    }
    weights.push_back(std::min(v, 1.0f));
  }
  return weights;
}

std::vector<short> ikLockZones(const std::vector<float>& weights) {
  std::vector<short> zones;
  bool outside = true;
  for (size_t frame = 0; frame < weights.size(); ++frame) {
    const float w = weights[frame];
    // Weights 0, 0.5, 1, 0 open a zone at 1 and close it at 3.
    if (outside ? w > kZoneThreshold : w < kZoneThreshold) {
      zones.push_back(static_cast<short>(frame));
      outside = !outside;
    }
  }
  // An odd count means a zone is still open, so there is at least one weight and the subtraction
  // cannot wrap.
  if (zones.size() % 2 == 1) zones.push_back(static_cast<short>(weights.size() - 1));
  zones.push_back(0);
  zones.push_back(0);
  return zones;
}

}  // namespace throng
