#include "world/FootMap.h"

#include <algorithm>
#include <cmath>

namespace throng {

FootMapImage blankFootMap(int resolution) {
  FootMapImage map;
  if (resolution < 1) return map;
  map.resolution = resolution;
  const size_t count = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
  map.rgba.assign(count * 4, 255);
  for (size_t i = 3; i < map.rgba.size(); i += 4) map.rgba[i] = 0;
  return map;
}

int footMapFadeStep(int life) {
  if (life < 1) return 0;
  const float share = 1.0f / static_cast<float>(life + 1);
  return static_cast<int>(share * 255.0f);
}

bool fadePreviousFootMap(const unsigned char* previous, unsigned int width, unsigned int height, int step,
                         FootMapImage* map) {
  const auto m = static_cast<unsigned int>(map->resolution);
  if (previous == nullptr || map->resolution < 1 || width != m || height != m) return false;
  // Every byte value's faded value: below 255 raised by the step, never past 255.
  unsigned char faded[256];
  for (int value = 0; value < 256; ++value)
    faded[value] = static_cast<unsigned char>(value < 255 ? std::min(255, value + std::max(step, 0)) : value);
  const size_t bytes = static_cast<size_t>(m) * m * 4;
  unsigned char* to = map->rgba.data();
  for (size_t i = 0; i < bytes; i += 4) {
    to[i] = faded[previous[i]];
    to[i + 1] = faded[previous[i + 1]];
    to[i + 2] = faded[previous[i + 2]];
    to[i + 3] = 0;
  }
  return true;
}

std::vector<Float3> printPoints(const unsigned char* rgba, unsigned int width, unsigned int height, float pixelSize) {
  std::vector<Float3> points;
  if (rgba == nullptr) return points;
  const float halfWidth = static_cast<float>(width) * 0.5f;
  const float halfHeight = static_cast<float>(height) * 0.5f;
  for (unsigned int row = 0; row < height; ++row) {
    for (unsigned int column = 0; column < width; ++column) {
      if (!isDarkPrintPixel(rgba + (static_cast<size_t>(row) * width + column) * 4)) continue;
      points.push_back(Float3{(static_cast<float>(column) - halfWidth) * pixelSize, 0.0f,
                              (halfHeight - static_cast<float>(row)) * pixelSize});
    }
  }
  return points;
}

bool footTouchesGround(const std::vector<float>& hitHeights, float footY, float threshold) {
  if (hitHeights.empty()) return footY <= threshold;
  return std::any_of(hitHeights.begin(), hitHeights.end(),
                     [&](float hit) { return std::fabs(hit - footY) < threshold; });
}

void stampPixels(const std::vector<Float3>& points, const FloatMatrix44& stamp, const FloatMatrix44& baseInverse,
                 int resolution, std::vector<size_t>* pixels) {
  if (resolution < 1) return;
  const float scale = -static_cast<float>(resolution);
  const double half = static_cast<double>(resolution) / 2.0;
  for (const Float3& point : points) {
    const Float3 onBase = transformTarget(transformTarget(point, stamp), baseInverse);
    const double column = static_cast<double>(onBase[0] * scale) + half;
    const double row = static_cast<double>(onBase[2] * scale) + half;
    // Not finite, or outside the map on either axis: no pixel. Inside, cutting is flooring.
    if (!(column >= 0.0 && column < resolution && row >= 0.0 && row < resolution)) continue;
    pixels->push_back(static_cast<size_t>(row) * static_cast<size_t>(resolution) + static_cast<size_t>(column));
  }
}

void printPixels(const std::vector<size_t>& pixels, FootMapImage* map) {
  const size_t count = map->rgba.size() / 4;
  for (size_t index : pixels) {
    if (index >= count) continue;
    std::fill_n(&map->rgba[index * 4], 4, static_cast<unsigned char>(0));
  }
}

}  // namespace throng
