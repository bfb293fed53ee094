#include "world/Palettes.h"

namespace throng {
namespace {

constexpr DrawColor kLocatorRows[15] = {
    {0.5f, 0.8f, 1.0f},  {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f}, {1.0f, 1.0f, 0.2f},  {1.0f, 0.2f, 1.0f},
    {0.2f, 1.0f, 1.0f},  {0.2f, 0.5f, 1.0f}, {0.5f, 0.2f, 1.0f}, {1.0f, 0.5f, 0.2f},  {1.0f, 0.2f, 0.2f},
    {0.2f, 1.0f, 0.5f},  {0.5f, 1.0f, 0.2f}, {0.8f, 0.85f, 0.85f}, {0.1f, 0.1f, 0.2f}, {0.5f, 0.5f, 0.5f},
};

constexpr DrawColor kRoadRows[14] = {
    {0.1f, 0.5f, 1.0f}, {1.0f, 0.1f, 0.1f}, {0.1f, 1.0f, 0.1f}, {0.1f, 0.1f, 1.0f}, {0.1f, 1.0f, 1.0f},
    {1.0f, 0.1f, 1.0f}, {1.0f, 1.0f, 0.1f}, {0.1f, 1.0f, 0.5f}, {1.0f, 0.5f, 0.1f}, {0.5f, 0.1f, 1.0f},
    {1.0f, 0.1f, 0.5f}, {0.5f, 1.0f, 0.1f}, {0.1f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.1f},
};

template <int N>
DrawColor rowOf(const DrawColor (&rows)[N], short index) {
  return index >= 0 && index < N ? rows[index] : rows[0];
}

}  // namespace

void setDrawColorFromIndex(DrawColor* color, short index) {
  *color = rowOf(kLocatorRows, index);
}

void setSpotColorFromIndex(DrawColor* color, short index) {
  if (index == 1) {
    *color = {1.0f, 0.2f, 0.2f};
  } else if (index == 2) {
    *color = {0.2f, 0.2f, 1.0f};
  } else if (index >= 3 && index <= 14) {
    *color = kLocatorRows[index];
  } else {
    *color = {0.2f, 1.0f, 0.2f};
  }
}

void setRoadColorFromIndex(DrawColor* color, short index) {
  *color = rowOf(kRoadRows, index);
}

}  // namespace throng
