#pragma once
// TEMPORARY placeholder until the math types land.
class MFloatVector {
 public:
  MFloatVector() = default;
  MFloatVector(float a, float b, float c = 0) : x(a), y(b), z(c) {}
  float x = 0, y = 0, z = 0;
};
