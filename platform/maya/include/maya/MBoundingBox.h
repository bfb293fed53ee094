#pragma once
// TEMPORARY placeholder until the math types land.
class MBoundingBox {
 public:
  MBoundingBox() = default;
};
