#pragma once
/// An angle: a value in a unit. The API works in radians (internal unit); the UI unit (degrees by
/// default) is what scripts and attribute editors show. Plain value; the UI unit is safe to read
/// from any thread.

#include <maya/MStatus.h>

class MAngle {
 public:
  enum Unit { kInvalid = 0, kRadians, kDegrees, kAngMinutes, kAngSeconds, kLast };

  MAngle() : value_(0.0), unit_(kRadians) {}
  /// `value` in `unit` (radians unless given).
  MAngle(double value, Unit unit = kRadians);  // NOLINT: implicit like the host's
  MAngle(const MAngle&) = default;
  MAngle& operator=(const MAngle&) = default;

  Unit unit() const { return unit_; }
  double value() const { return value_; }
  /// The angle in another unit (0 for kInvalid/kLast).
  double as(Unit unit) const;
  double asRadians() const { return as(kRadians); }
  double asDegrees() const { return as(kDegrees); }
  double asAngMinutes() const { return as(kAngMinutes); }
  double asAngSeconds() const { return as(kAngSeconds); }
  MStatus setValue(double value);
  /// Changes the unit and converts the value (the angle stays the same); kInvalidParameter for
  /// kInvalid/kLast.
  MStatus setUnit(Unit unit);

  static Unit uiUnit();
  static MStatus setUIUnit(Unit unit);
  /// Always kRadians.
  static Unit internalUnit() { return kRadians; }
  static double internalToUI(double radians);
  static double uiToInternal(double uiValue);

 private:
  double value_;
  Unit unit_;
};
