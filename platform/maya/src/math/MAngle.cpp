#include <maya/MAngle.h>

#include <atomic>

namespace {

std::atomic<MAngle::Unit> gAngleUIUnit{MAngle::kDegrees};

double radiansPerUnit(MAngle::Unit unit) {
  constexpr double kPi = 3.14159265358979323846;
  switch (unit) {
    case MAngle::kRadians:
      return 1.0;
    case MAngle::kDegrees:
      return kPi / 180.0;
    case MAngle::kAngMinutes:
      return kPi / (180.0 * 60.0);
    case MAngle::kAngSeconds:
      return kPi / (180.0 * 3600.0);
    default:
      return 0.0;
  }
}

}  // namespace

MAngle::MAngle(double value, Unit unit) : value_(value), unit_(unit) {}

double MAngle::as(Unit unit) const {
  const double target = radiansPerUnit(unit);
  if (target == 0.0) return 0.0;
  if (unit == unit_) return value_;
  return value_ * radiansPerUnit(unit_) / target;
}

MStatus MAngle::setValue(double value) {
  value_ = value;
  return MS::kSuccess;
}

MStatus MAngle::setUnit(Unit unit) {
  if (radiansPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  value_ = as(unit);
  unit_ = unit;
  return MS::kSuccess;
}

MAngle::Unit MAngle::uiUnit() {
  return gAngleUIUnit.load(std::memory_order_relaxed);
}

MStatus MAngle::setUIUnit(Unit unit) {
  if (radiansPerUnit(unit) == 0.0) return MS::kInvalidParameter;
  gAngleUIUnit.store(unit, std::memory_order_relaxed);
  return MS::kSuccess;
}

double MAngle::internalToUI(double radians) {
  return MAngle(radians, kRadians).as(uiUnit());
}
double MAngle::uiToInternal(double uiValue) {
  return MAngle(uiValue, uiUnit()).as(kRadians);
}
