#pragma once
#include <maya/MFnData.h>
#include <maya/MVectorArray.h>

/// Vector-array data objects.
class MFnVectorArrayData : public MFnData {
 public:
  MFnVectorArrayData() = default;
  explicit MFnVectorArrayData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kVectorArrayData; }
  MObject create(const MVectorArray& values, MStatus* status = nullptr);
  MObject create(MStatus* status = nullptr);
  unsigned int length(MStatus* status = nullptr) const;
  MVector operator[](unsigned int index) const;
  MStatus copyTo(MVectorArray& out) const;
  MStatus set(const MVectorArray& values);
  MVectorArray array(MStatus* status = nullptr);
};
