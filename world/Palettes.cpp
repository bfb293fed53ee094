#include "world/Palettes.h"

namespace throng {
namespace {

constexpr DrawColor kRoadRows[14] = {
    {0.1f, 0.5f, 1.0f}, {1.0f, 0.1f, 0.1f}, {0.1f, 1.0f, 0.1f}, {0.1f, 0.1f, 1.0f}, {0.1f, 1.0f, 1.0f},
    {1.0f, 0.1f, 1.0f}, {1.0f, 1.0f, 0.1f}, {0.1f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.1f}, {0.5f, 0.1f, 1.0f},
    {1.0f, 0.1f, 0.5f}, {0.5f, 1.0f, 0.1f}, {0.1f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.1f},
};

}  // namespace

void setRoadColorFromIndex(DrawColor* color, short index) {
  *color = index >= 0 && index < 14 ? kRoadRows[index] : kRoadRows[0];
}

}  // namespace throng
