#pragma once
#include <maya/MFnData.h>
#include <maya/MIntArray.h>

/// Int-array data objects.
class MFnIntArrayData : public MFnData {
 public:
  MFnIntArrayData() = default;
  explicit MFnIntArrayData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kIntArrayData; }
  MObject create(const MIntArray& values, MStatus* status = nullptr);
  MObject create(MStatus* status = nullptr);
  unsigned int length(MStatus* status = nullptr) const;
  int operator[](unsigned int index) const;
  MStatus copyTo(MIntArray& out) const;
  MStatus set(const MIntArray& values);
  MIntArray array(MStatus* status = nullptr);
};
