#include "world/WindArrow.h"

#include <algorithm>

namespace throng {

std::vector<Float3> windArrowStrip(float windMag) {
  const float m = std::clamp(windMag, -2.0f, 2.0f);
  const float n = std::min(windMag, 2.0f);
  const float reachA = m - 1.0f + n, reachB = m - 1.0f - n;
  std::vector<Float3> strip = {{0, 0, -3}, {0, 0, 3}, {0, 1, 2},  {0, -1, 2},
                               {0, 0, 3},  {0, 0, -1}, {2, 0, -1}, {-2, 0, -1}};
  const float xs[6] = {-1.5f, -1.0f, -0.5f, 0.5f, 1.0f, 1.5f};
  for (int k = 0; k < 6; ++k) {
    const float z = k % 2 == 0 ? reachA : reachB;
    strip.push_back({xs[k], 0.0f, -1.0f});
    strip.push_back({xs[k], 0.0f, z});
    strip.push_back({xs[k], 0.0f, -1.0f});
  }
  return strip;
}

}  // namespace throng
