#pragma once
/// A distance: a value in a unit. The API works in centimetres (internal unit); the UI unit is
/// centimetres by default. Plain value; the UI unit is safe to read from any thread.

#include <maya/MStatus.h>

class MDistance {
 public:
  enum Unit {
    kInvalid = 0,
    kInches,
    kFeet,
    kYards,
    kMiles,
    kMillimeters,
    kCentimeters,
    kKilometers,
    kMeters,
    kLast
  };

  MDistance() : value_(0.0), unit_(kCentimeters) {}
  /// `value` in `unit` (centimetres unless given).
  MDistance(double value, Unit unit = kCentimeters);  // NOLINT: implicit like the host's
  MDistance(const MDistance&) = default;
  MDistance& operator=(const MDistance&) = default;

  Unit unit() const { return unit_; }
  double value() const { return value_; }
  /// The distance in another unit (0 for kInvalid/kLast).
  double as(Unit unit) const;
  double asInches() const { return as(kInches); }
  double asFeet() const { return as(kFeet); }
  double asYards() const { return as(kYards); }
  double asMiles() const { return as(kMiles); }
  double asMillimeters() const { return as(kMillimeters); }
  double asCentimeters() const { return as(kCentimeters); }
  double asKilometers() const { return as(kKilometers); }
  double asMeters() const { return as(kMeters); }
  MStatus setValue(double value);
  /// Changes the unit and converts the value; kInvalidParameter for kInvalid/kLast.
  MStatus setUnit(Unit unit);

  static Unit uiUnit();
  static MStatus setUIUnit(Unit unit);
  /// Always kCentimeters.
  static Unit internalUnit() { return kCentimeters; }
  static double internalToUI(double centimeters);
  static double uiToInternal(double uiValue);

 private:
  double value_;
  Unit unit_;
};
