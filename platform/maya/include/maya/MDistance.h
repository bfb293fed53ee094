#pragma once
// TEMPORARY placeholder until the math types land.
class MDistance {
 public:
  enum Unit { kInvalid, kInches, kFeet, kYards, kMiles, kMillimeters, kCentimeters, kKilometers, kMeters, kLast };
  MDistance() = default;
  MDistance(double v, Unit u = kCentimeters) : value_(v), unit_(u) {}
  double as(Unit) const { return value_; }
 private:
  double value_ = 0;
  Unit unit_ = kCentimeters;
};
