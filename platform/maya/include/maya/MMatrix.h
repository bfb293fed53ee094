#pragma once
// TEMPORARY placeholder until the math types land.
class MMatrix {
 public:
  MMatrix() {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? 1.0 : 0.0;
  }
  bool operator==(const MMatrix& o) const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (matrix[r][c] != o.matrix[r][c]) return false;
    return true;
  }
  double matrix[4][4];
};
