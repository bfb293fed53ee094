#pragma once
/// Attributes with a unit: angles (radians), distances (centimetres) and times.

#include <maya/MFnAttribute.h>

class MTime;
class MAngle;
class MDistance;

class MFnUnitAttribute : public MFnAttribute {
 public:
  enum Type { kInvalid, kAngle, kDistance, kTime, kLast };
  MFnUnitAttribute() = default;
  explicit MFnUnitAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kUnitAttribute; }

  MObject create(const MString& longName, const MString& shortName, Type type, double defaultValue = 0.0,
                 MStatus* status = nullptr);
  MObject create(const MString& longName, const MString& shortName, const MTime& defaultValue,
                 MStatus* status = nullptr);
  MObject create(const MString& longName, const MString& shortName, const MAngle& defaultValue,
                 MStatus* status = nullptr);
  MObject create(const MString& longName, const MString& shortName, const MDistance& defaultValue,
                 MStatus* status = nullptr);
  Type unitType(MStatus* status = nullptr) const;
  MStatus setMin(double minValue);
  MStatus setMax(double maxValue);
  MStatus setDefault(double value);
  MStatus setDefault(const MTime& value);
};
