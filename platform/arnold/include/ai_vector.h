// Points and vectors: three floats (a vector is a point by another name), and two-float points.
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
