/*
 * Implements time values as a number plus a unit, converted through a common tick of 1/6000
 * second. Arithmetic between times converts the right operand to the left one's unit, while
 * comparisons turn both into ticks. A process-wide display unit supplies the unit for
 * default-constructed times.
 */
#include <maya/MTime.h>

#include <atomic>
#include <ostream>

namespace {

// Worker tasks read the unit while the main thread may change it.
std::atomic<MTime::Unit> gTimeUIUnit{MTime::kFilm};

// Ticks of 1/6000 s: every frame rate of the enum is a whole number of them, so times compare
// exactly across units (24 film frames are 6000 ticks, as are 30 NTSC frames).
double ticksPerUnit(MTime::Unit unit) {
  switch (unit) {
    case MTime::kHours:
      return 21600000.0;
    case MTime::kMinutes:
      return 360000.0;
    case MTime::kSeconds:
      return 6000.0;
    case MTime::kMilliseconds:
      return 6.0;
    case MTime::kGames:
      return 400.0;
    case MTime::kFilm:
      return 250.0;
    case MTime::kPALFrame:
      return 240.0;
    case MTime::kNTSCFrame:
      return 200.0;
    case MTime::kShowScan:
      return 125.0;
    case MTime::kPALField:
      return 120.0;
    case MTime::kNTSCField:
      return 100.0;
    default:
      // Zero marks a unit without a rate; callers test for it before dividing, and the setters use
      // it to reject the unit. A new unit needs its own case above.
      return 0.0;
  }
}

double ticks(const MTime& t) {
  return t.value() * ticksPerUnit(t.unit());
}

}  // namespace

// Takes the display unit at this moment; changing it later does not alter existing times.
MTime::MTime() : value_(0.0), unit_(uiUnit()) {}

MTime::MTime(double value, Unit unit) : value_(value), unit_(unit) {}

double MTime::as(Unit unit) const {
  const double target = ticksPerUnit(unit);
  if (target == 0.0) return 0.0;
  // Skips the round trip through ticks, so reading a value in its own unit returns it exactly.
  if (unit == unit_) return value_;
  // 24 film frames are 24 * 250 = 6000 ticks, which is 6000 / 240 = 25 PAL frames.
  return value_ * ticksPerUnit(unit_) / target;
}

MStatus MTime::setValue(double value) {
  value_ = value;
  return MS::kSuccess;
}

MStatus MTime::setUnit(Unit unit) {
  if (ticksPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  // Must come before unit_ changes, because as() still needs the old unit. The duration stays the
  // same; just its number changes.
  value_ = as(unit);
  unit_ = unit;
  return MS::kSuccess;
}

// The result keeps the left unit: 1 second + 24 film frames is 2 seconds.
MTime MTime::operator+(const MTime& other) const {
  return MTime(value_ + other.as(unit_), unit_);
}
MTime MTime::operator-(const MTime& other) const {
  return MTime(value_ - other.as(unit_), unit_);
}
MTime& MTime::operator+=(const MTime& other) {
  return *this = *this + other;
}
MTime& MTime::operator-=(const MTime& other) {
  return *this = *this - other;
}

// A bare number counts in this time's current unit, so adding 1 may mean a frame or an hour.
MTime& MTime::operator+=(double value) {
  value_ += value;
  return *this;
}

MTime& MTime::operator-=(double value) {
  value_ -= value;
  return *this;
}

MTime& MTime::operator*=(double factor) {
  value_ *= factor;
  return *this;
}

MTime& MTime::operator/=(double divisor) {
  value_ /= divisor;
  return *this;
}

bool MTime::operator==(const MTime& other) const {
  return ticks(*this) == ticks(other);
}
bool MTime::operator!=(const MTime& other) const {
  return ticks(*this) != ticks(other);
}
bool MTime::operator<(const MTime& other) const {
  return ticks(*this) < ticks(other);
}
bool MTime::operator>(const MTime& other) const {
  return ticks(*this) > ticks(other);
}
bool MTime::operator<=(const MTime& other) const {
  return ticks(*this) <= ticks(other);
}
bool MTime::operator>=(const MTime& other) const {
  return ticks(*this) >= ticks(other);
}

MTime::Unit MTime::uiUnit() {
  // Relaxed order is enough because the unit stands alone and no other data is published with it.
  return gTimeUIUnit.load(std::memory_order_relaxed);
}

MStatus MTime::setUIUnit(Unit unit) {
  if (ticksPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  gTimeUIUnit.store(unit, std::memory_order_relaxed);
  return MS::kSuccess;
}

double MTime::unitsPerSecond(Unit unit) {
  const double t = ticksPerUnit(unit);
  // Film gives 6000 / 250 = 24; hours give 1/3600.
  return t == 0.0 ? 0.0 : 6000.0 / t;
}

std::ostream& operator<<(std::ostream& os, const MTime& t) {
  return os << t.value() << " (unit " << t.unit() << ')';
}
