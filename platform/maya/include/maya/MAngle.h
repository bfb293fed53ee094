#pragma once
// TEMPORARY placeholder until the math types land.
class MAngle {
 public:
  enum Unit { kInvalid, kRadians, kDegrees, kAngMinutes, kAngSeconds, kLast };
  MAngle() = default;
  MAngle(double v, Unit u = kRadians) : value_(v), unit_(u) {}
  double as(Unit) const { return value_; }
 private:
  double value_ = 0;
  Unit unit_ = kRadians;
};
