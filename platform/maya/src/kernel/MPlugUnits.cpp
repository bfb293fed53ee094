// Plug reads and writes of values with units (time, angle, distance).

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Scene.h>

MStatus MPlug::getValue(MTime& value) const {
  MStatus s;
  value = asMTime(&s);
  return s;
}

MTime MPlug::asMTime(MStatus* status) const {
  if (isNull()) {
    if (status) *status = MS::kFailure;
    return MTime();
  }
  if (status) *status = MS::kSuccess;
  const mhost::Value* v = mhost::Scene::current().valueOf(ref_);
  const mhost::Value& value = v && !mhost::isEmpty(*v) ? *v : ref_.attr->defaultValue;
  if (const auto* t = std::get_if<mhost::TimeValue>(&value)) return MTime(t->value, static_cast<MTime::Unit>(t->unit));
  return MTime(mhost::numberValue(value, ref_.attr), MTime::uiUnit());
}

MStatus MPlug::setMTime(const MTime& value) {
  if (isNull()) return MS::kFailure;
  if (ref_.attr->kind == mhost::AttrKind::Unit && ref_.attr->unitType == 3)
    return mhost::Scene::current().setValue(ref_, mhost::TimeValue{value.value(), static_cast<int>(value.unit())});
  return setValue(value.value());
}

MStatus MPlug::getValue(MAngle& value) const {
  MStatus s;
  value = asMAngle(&s);
  return s;
}

MAngle MPlug::asMAngle(MStatus* status) const { return MAngle(asDouble(status), MAngle::kRadians); }

MStatus MPlug::setMAngle(const MAngle& value) {
  return setValue(value.as(MAngle::kRadians));
}

MStatus MPlug::getValue(MDistance& value) const {
  MStatus s;
  value = asMDistance(&s);
  return s;
}

MDistance MPlug::asMDistance(MStatus* status) const { return MDistance(asDouble(status), MDistance::kCentimeters); }

MStatus MPlug::setMDistance(const MDistance& value) {
  return setValue(value.as(MDistance::kCentimeters));
}
