#pragma once
/// Attributes that hold typed data: strings, arrays, matrices, meshes, curves.

#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>

class MFnTypedAttribute : public MFnAttribute {
 public:
  MFnTypedAttribute() = default;
  explicit MFnTypedAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kTypedAttribute; }

  MObject create(const MString& longName, const MString& shortName, MFnData::Type type,
                 MStatus* status = nullptr);
  /// With a default data object (copied).
  MObject create(const MString& longName, const MString& shortName, MFnData::Type type,
                 const MObject& defaultValue, MStatus* status = nullptr);
  MFnData::Type attrType(MStatus* status = nullptr) const;
  MStatus getDefault(MObject& defaultValue);
  MStatus setDefault(const MObject& defaultValue);
};
