#pragma once
#include <maya/MFnData.h>
#include <maya/MStringArray.h>

/// String-array data objects.
class MFnStringArrayData : public MFnData {
 public:
  MFnStringArrayData() = default;
  explicit MFnStringArrayData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kStringArrayData; }
  MObject create(const MStringArray& values, MStatus* status = nullptr);
  MObject create(MStatus* status = nullptr);
  unsigned int length(MStatus* status = nullptr) const;
  MString operator[](unsigned int index) const;
  MStatus copyTo(MStringArray& out) const;
  MStatus set(const MStringArray& values);
  MStringArray array(MStatus* status = nullptr);
};
