// Points and vectors: three floats (a vector is a point by another name), two-float points,
// colours and 4 x 4 matrices (rows of four floats, the translation in the last row).
#pragma once

#include <ai_types.h>

struct AtPoint {
  float x, y, z;
};
typedef AtPoint AtVector;

struct AtPoint2 {
  float x, y;
};

struct AtRGB {
  float r, g, b;
};

typedef float AtMatrix[4][4];
