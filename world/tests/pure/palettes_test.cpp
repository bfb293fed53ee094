// The road palette, row by row as the road documents it, and its fallback.

#include "world/Palettes.h"

#include <gtest/gtest.h>

namespace {

using throng::DrawColor;

struct Row {
  short index;
  DrawColor color;
};

void expectRows(void (*palette)(DrawColor*, short), const Row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    DrawColor c = {-1, -1, -1};
    palette(&c, rows[i].index);
    EXPECT_FLOAT_EQ(c[0], rows[i].color[0]) << rows[i].index;
    EXPECT_FLOAT_EQ(c[1], rows[i].color[1]) << rows[i].index;
    EXPECT_FLOAT_EQ(c[2], rows[i].color[2]) << rows[i].index;
  }
}

TEST(Palettes, RoadPaletteRowsAndFallback) {
  const Row rows[] = {
      {0, {0.1f, 0.5f, 1.0f}},  {1, {1.0f, 0.1f, 0.1f}},  {2, {0.1f, 1.0f, 0.1f}},  {3, {0.1f, 0.1f, 1.0f}},
      {4, {0.1f, 1.0f, 1.0f}},  {5, {1.0f, 0.1f, 1.0f}},  {6, {1.0f, 1.0f, 0.1f}},  {7, {0.1f, 1.0f, 0.5f}},
      {8, {1.0f, 0.5f, 0.1f}},  {9, {0.5f, 0.1f, 1.0f}},  {10, {1.0f, 0.1f, 0.5f}}, {11, {0.5f, 1.0f, 0.1f}},
      {12, {0.1f, 0.5f, 1.0f}}, {13, {0.5f, 1.0f, 0.1f}}, {14, {0.1f, 0.5f, 1.0f}}, {15, {0.1f, 0.5f, 1.0f}},
      {-1, {0.1f, 0.5f, 1.0f}},
  };
  expectRows(throng::setRoadColorFromIndex, rows, sizeof rows / sizeof rows[0]);
}

}  // namespace
