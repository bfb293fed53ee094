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

  /// Limits and defaults as numbers are in the attribute's internal unit (radians, centimetres;
  /// for times, the current time unit). The unit forms fail with kInvalidParameter on an
  /// attribute of another unit type.
  MStatus setMin(double minValue);
  MStatus setMin(const MAngle& minValue);
  MStatus setMin(const MDistance& minValue);
  MStatus setMin(const MTime& minValue);
  MStatus setMax(double maxValue);
  MStatus setMax(const MAngle& maxValue);
  MStatus setMax(const MDistance& maxValue);
  MStatus setMax(const MTime& maxValue);
  MStatus setSoftMin(double minValue);
  MStatus setSoftMax(double maxValue);
  bool hasMin(MStatus* status = nullptr) const;
  bool hasMax(MStatus* status = nullptr) const;
  bool hasSoftMin(MStatus* status = nullptr) const;
  bool hasSoftMax(MStatus* status = nullptr) const;
  MStatus getMin(double& minValue) const;
  MStatus getMax(double& maxValue) const;
  MStatus getSoftMin(double& minValue) const;
  MStatus getSoftMax(double& maxValue) const;

  MStatus setDefault(double value);
  MStatus setDefault(const MTime& value);
  MStatus setDefault(const MAngle& value);
  MStatus setDefault(const MDistance& value);
  MStatus getDefault(double& value) const;
  MStatus getDefault(MTime& value) const;
  MStatus getDefault(MAngle& value) const;
  MStatus getDefault(MDistance& value) const;
};
