/*
 * Maps a sphere seen by the camera to inclusive tile bounds, sending width and height through one
 * helper.
 */
#include "render/TileRange.h"

namespace throng {

namespace {

void tileBounds(float size, float centre, float reach, int split, short* first, short* last) {
  const float cell = size / static_cast<float>(split);
  const float u = size * 0.5f + centre;
  // With size 10, split 5, centre 1 and reach 1.5, u is 6 and cell 2, so lo is 4.5 / 2 cut to 2
  // and hi 7.5 / 2 cut to 3. Each bound is held on its own side only: a lo of 7 stays 7 beside a
  // last of 4, an empty range.
  const short lo = static_cast<short>(static_cast<int>((u - reach) / cell));
  const short hi = static_cast<short>(static_cast<int>((u + reach) / cell));
  *first = lo < 0 ? 0 : lo;
  *last = hi > split - 1 ? static_cast<short>(split - 1) : hi;
}

}  // namespace

int usableSplitCount(int split) { return split < 1 ? 1 : split; }

TileRange sphereTileRange(float width, float height, float x, float y, float radius, float margin, int splitX,
                          int splitY) {
  TileRange range;
  const float reach = radius + margin;
  tileBounds(width, x, reach, usableSplitCount(splitX), &range.firstColumn, &range.lastColumn);
  tileBounds(height, y, reach, usableSplitCount(splitY), &range.firstRow, &range.lastRow);
  return range;
}

TileRange wholeTileGrid(int splitX, int splitY) {
  TileRange range;
  range.lastColumn = static_cast<short>(usableSplitCount(splitX) - 1);
  range.lastRow = static_cast<short>(usableSplitCount(splitY) - 1);
  return range;
}

}  // namespace throng
