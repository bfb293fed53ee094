#pragma once
#include <maya/MDoubleArray.h>
#include <maya/MFnData.h>

/// Double-array data objects.
class MFnDoubleArrayData : public MFnData {
 public:
  MFnDoubleArrayData() = default;
  explicit MFnDoubleArrayData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kDoubleArrayData; }
  MObject create(const MDoubleArray& values, MStatus* status = nullptr);
  MObject create(MStatus* status = nullptr);
  unsigned int length(MStatus* status = nullptr) const;
  double operator[](unsigned int index) const;
  MStatus copyTo(MDoubleArray& out) const;
  MStatus set(const MDoubleArray& values);
  MDoubleArray array(MStatus* status = nullptr);
};
