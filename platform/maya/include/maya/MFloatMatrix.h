#pragma once
// TEMPORARY placeholder until the math types land.
class MFloatMatrix {
 public:
  MFloatMatrix() {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? 1.0f : 0.0f;
  }
  float matrix[4][4];
};
