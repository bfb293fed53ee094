#pragma once
/// Enumerated attributes: a short value with named fields.

#include <maya/MFnAttribute.h>

class MFnEnumAttribute : public MFnAttribute {
 public:
  MFnEnumAttribute() = default;
  explicit MFnEnumAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kEnumAttribute; }

  MObject create(const MString& longName, const MString& shortName, short defaultValue = 0,
                 MStatus* status = nullptr);
  MStatus addField(const MString& fieldName, short value);
  MString fieldName(short value, MStatus* status = nullptr) const;
  short fieldIndex(const MString& fieldName, MStatus* status = nullptr) const;
  MStatus getMin(short& minValue) const;
  MStatus getMax(short& maxValue) const;
  MStatus setDefault(short value);
  MStatus getDefault(short& value) const;
  MString defaultValue(MStatus* status = nullptr) const;
};
