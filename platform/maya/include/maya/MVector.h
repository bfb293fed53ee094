#pragma once
// TEMPORARY placeholder until the math types land.
class MVector {
 public:
  MVector() = default;
  MVector(double a, double b, double c = 0) : x(a), y(b), z(c) {}
  double x = 0, y = 0, z = 0;
};
