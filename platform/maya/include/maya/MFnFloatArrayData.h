#pragma once
#include <maya/MFloatArray.h>
#include <maya/MFnData.h>

/// Float-array data objects.
class MFnFloatArrayData : public MFnData {
 public:
  MFnFloatArrayData() = default;
  explicit MFnFloatArrayData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kFloatArrayData; }
  MObject create(const MFloatArray& values, MStatus* status = nullptr);
  MObject create(MStatus* status = nullptr);
  unsigned int length(MStatus* status = nullptr) const;
  float operator[](unsigned int index) const;
  MStatus copyTo(MFloatArray& out) const;
  MStatus set(const MFloatArray& values);
  MFloatArray array(MStatus* status = nullptr);
};
