#pragma once
// The numbers the environment gathering derives from an environment node's attributes before the
// sensors read them: the wind's strength at a time, and a crossroad's rings, layout, angles and
// light. Host-free; single precision, as the sensors compute.

#include "world/CrossroadLanes.h"

#include <array>
#include <cstdint>

namespace throng {

/// cos(time x 0.261 x frequency) x noise + magnitude.
float windStrength(float magnitude, float noise, float frequency, float time);

/// What one crossroad adds to the step's crossroad lists.
struct CrossroadGatherValues {
  /// R; W = R crosswalkRatio + R; W^2; K = (1 - carStopRatio) W; K^2.
  std::array<float, 5> radii{};
  /// 3 sockets for a "TCross", else 4; then 1 for "rightFree", else 0.
  std::array<int32_t, 2> layout{};
  /// socket0 in radians (raised by 6.28319 when negative), socket1 to socket3 in radians (not
  /// wrapped), and the lane spacing `roadWidth` in radians.
  std::array<float, 5> angles{};
  /// 1 in an odd light phase at the time, else 0 (crossroadLightPhase).
  int32_t oddLightPhase = 0;
};

CrossroadGatherValues crossroadGatherValues(const CrossroadSettings& settings, int32_t lightChangeFrame,
                                            int32_t lightChangeOffset, float time);

}  // namespace throng
