#include "perception/CompiledDecision.h"

namespace throng {

float squaredBreakpoint(float k, bool upper) {
  if (upper ? k >= kOpenUpperLimit : k <= kOpenLowerLimit) return k;
  const float distance = k < 0.0f ? 0.0f : k;
  return distance * distance;
}

bool deliversSquaredDistance(const std::string& keyword) {
  return keyword == "sound.d" || keyword == "vision.z";
}

}  // namespace throng
