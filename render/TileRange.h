#pragma once
/// Which cells of a render's tile grid an agent covers, from its bounding sphere seen by the render
/// camera. Plain numbers, in single precision as the ranges are stored.

namespace throng {

/// Columns count from the left edge of the view, rows from the bottom; both bounds inclusive. A
/// range may lie wholly outside the grid (an agent out of view): it then holds no cell.
struct TileRange {
  short firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
};

/// The range of a sphere whose centre stands at (x, y) in camera space, seen through a film frustum
/// of width x height at its depth, with `margin` added to its radius. A first bound below 0 becomes
/// 0 and a last bound past the grid the last cell. Split counts below 1 count as 1.
TileRange sphereTileRange(float width, float height, float x, float y, float radius, float margin, int splitX,
                          int splitY);

/// Every cell of the grid.
TileRange wholeTileGrid(int splitX, int splitY);

/// The split count used: below 1 counts as 1.
int usableSplitCount(int split);

}  // namespace throng
