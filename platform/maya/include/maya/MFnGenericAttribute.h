#pragma once
/// Attributes that accept several data types.

#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>

class MFnGenericAttribute : public MFnAttribute {
 public:
  MFnGenericAttribute() = default;
  explicit MFnGenericAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kGenericAttribute; }
  MObject create(const MString& longName, const MString& shortName, MStatus* status = nullptr);
  MStatus addAccept(MFnData::Type type);
  MStatus addNumericDataAccept(MFnNumericData::Type type);
};
