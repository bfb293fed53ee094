#include <maya/MDistance.h>

#include <atomic>

namespace {

std::atomic<MDistance::Unit> gDistanceUIUnit{MDistance::kCentimeters};

double centimetersPerUnit(MDistance::Unit unit) {
  switch (unit) {
    case MDistance::kInches:
      return 2.54;
    case MDistance::kFeet:
      return 30.48;
    case MDistance::kYards:
      return 91.44;
    case MDistance::kMiles:
      return 160934.4;
    case MDistance::kMillimeters:
      return 0.1;
    case MDistance::kCentimeters:
      return 1.0;
    case MDistance::kKilometers:
      return 100000.0;
    case MDistance::kMeters:
      return 100.0;
    default:
      return 0.0;
  }
}

}  // namespace

MDistance::MDistance(double value, Unit unit) : value_(value), unit_(unit) {}

double MDistance::as(Unit unit) const {
  const double target = centimetersPerUnit(unit);
  if (target == 0.0) return 0.0;
  if (unit == unit_) return value_;
  return value_ * centimetersPerUnit(unit_) / target;
}

MStatus MDistance::setValue(double value) {
  value_ = value;
  return MS::kSuccess;
}

MStatus MDistance::setUnit(Unit unit) {
  if (centimetersPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  value_ = as(unit);
  unit_ = unit;
  return MS::kSuccess;
}

MDistance::Unit MDistance::uiUnit() {
  return gDistanceUIUnit.load(std::memory_order_relaxed);
}

MStatus MDistance::setUIUnit(Unit unit) {
  if (centimetersPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  gDistanceUIUnit.store(unit, std::memory_order_relaxed);
  return MS::kSuccess;
}

double MDistance::internalToUI(double centimeters) {
  return MDistance(centimeters, kCentimeters).as(uiUnit());
}
double MDistance::uiToInternal(double uiValue) {
  return MDistance(uiValue, uiUnit()).as(kCentimeters);
}
