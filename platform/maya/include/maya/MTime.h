#pragma once
/// A time: a value in a unit. Frame units count frames at their rate (kFilm 24 per second,
/// kNTSCFrame 30, …). Values compare and add as times, whatever their units.
/// The UI unit (the scene's current time unit, kFilm by default) is process-wide and safe to read
/// from any thread; MTime values themselves are plain values.

#include <maya/MStatus.h>

#include <iosfwd>

class MTime {
 public:
  enum Unit {
    kInvalid = 0,
    kHours,
    kMinutes,
    kSeconds,
    kMilliseconds,
    kGames,      ///< 15 per second
    kFilm,       ///< 24 per second
    kPALFrame,   ///< 25 per second
    kNTSCFrame,  ///< 30 per second
    kShowScan,   ///< 48 per second
    kPALField,   ///< 50 per second
    kNTSCField,  ///< 60 per second
    kUserDef,    ///< no fixed rate: times in it convert to and from 0
    kLast
  };

  /// 0 in the UI unit.
  MTime();
  /// `value` in `unit` (kFilm unless given, as the host's constructor does).
  MTime(double value, Unit unit = kFilm);  // NOLINT: implicit like the host's
  MTime(const MTime&) = default;
  MTime& operator=(const MTime&) = default;

  Unit unit() const { return unit_; }
  /// The value in this time's own unit.
  double value() const { return value_; }
  /// The same time in another unit (0 for a unit without a rate).
  double as(Unit unit) const;
  MStatus setValue(double value);
  /// Changes the unit and converts the value so that the time stays the same. Fails with
  /// kInvalidParameter for a unit without a rate.
  MStatus setUnit(Unit unit);

  MTime operator+(const MTime& other) const;
  MTime operator-(const MTime& other) const;
  MTime& operator+=(const MTime& other);
  MTime& operator-=(const MTime& other);
  /// Adds `value` in this time's unit.
  MTime operator+(double value) const { return MTime(value_ + value, unit_); }
  MTime operator-(double value) const { return MTime(value_ - value, unit_); }
  MTime& operator+=(double value);
  MTime& operator-=(double value);
  MTime operator*(double factor) const { return MTime(value_ * factor, unit_); }
  MTime operator/(double divisor) const { return MTime(value_ / divisor, unit_); }
  MTime& operator*=(double factor);
  MTime& operator/=(double divisor);

  /// Comparisons of the times, not of the stored values (24 film == 1 second).
  bool operator==(const MTime& other) const;
  bool operator!=(const MTime& other) const;
  bool operator<(const MTime& other) const;
  bool operator>(const MTime& other) const;
  bool operator<=(const MTime& other) const;
  bool operator>=(const MTime& other) const;

  /// The current time unit of the scene.
  static Unit uiUnit();
  /// Fails with kInvalidParameter for a unit without a rate.
  static MStatus setUIUnit(Unit unit);
  /// Units per second of a frame or clock unit (0 for kInvalid, kUserDef, kLast).
  static double unitsPerSecond(Unit unit);

 private:
  double value_;
  Unit unit_;
};

std::ostream& operator<<(std::ostream& os, const MTime& t);
