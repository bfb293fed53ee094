#pragma once
// TEMPORARY placeholder until the math types land.
class MTime {
 public:
  enum Unit { kInvalid, kHours, kMinutes, kSeconds, kMilliseconds, kGames, kFilm, kPALFrame, kNTSCFrame, kShowScan, kPALField, kNTSCField, kUserDef, kLast };
  MTime() = default;
  MTime(double v, Unit u = kFilm) : value_(v), unit_(u) {}
  double value() const { return value_; }
  Unit unit() const { return unit_; }
  static Unit uiUnit() { return kFilm; }
 private:
  double value_ = 0;
  Unit unit_ = kFilm;
};
