/*
 * Turns wind and crossroad attributes into the plain floats that sensors read. The wind is one
 * cosine around its magnitude, while a crossroad fills one struct whose later radii build on the
 * earlier ones.
 */
#include "solver/EnvironmentValues.h"

#include "core/Numeric.h"

#include <cmath>

namespace throng {

namespace {
constexpr float kTwoPi = 6.28319f;
constexpr float kRadiansPerDegree = static_cast<float>(kDegreesToRadians);
}  // namespace

float windStrength(float magnitude, float noise, float frequency, float time) {
  // The result stays within `noise` of `magnitude`; at time 0 or frequency 0 the cosine is 1,
  // giving their sum.
  return std::cos(time * 0.261f * frequency) * noise + magnitude;
}

CrossroadGatherValues crossroadGatherValues(const CrossroadSettings& settings, int32_t lightChangeFrame,
                                            int32_t lightChangeOffset, float time) {
  CrossroadGatherValues v;
  const float r = settings.radius;
  const float w = r * settings.crosswalkRatio + r;
  // With radius 10, crosswalkRatio 0.5 and carStopRatio 0.2, w is 15 and k is 12, so the squares
  // stored are 225 and 144.
  const float k = (1.0f - settings.carStopRatio) * w;
  v.radii = {r, w, w * w, k, k * k};
  v.layout = {settings.socketType == SocketType::kTCross ? 3 : 4, settings.leftRight == FreeSide::kRightFree ? 1 : 0};
  float first = settings.socketDegrees[0] * kRadiansPerDegree;
  // One turn is added at most: -90 degrees becomes about 4.712.
  if (first < 0.0f) first += kTwoPi;
  v.angles = {first, settings.socketDegrees[1] * kRadiansPerDegree, settings.socketDegrees[2] * kRadiansPerDegree,
              settings.socketDegrees[3] * kRadiansPerDegree, settings.roadWidth * kRadiansPerDegree};
  v.oddLightPhase = isOddLightPhase(crossroadLightPhase(time, lightChangeFrame, lightChangeOffset)) ? 1 : 0;
  return v;
}

}  // namespace throng
