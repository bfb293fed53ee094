#pragma once
/// Numeric data kinds, and the function set for numeric data objects (pairs and triples).

#include <maya/MFnData.h>

class MFnNumericData : public MFnData {
 public:
  enum Type {
    kInvalid = 0,
    kBoolean,
    kByte,
    kChar,
    kShort,
    k2Short,
    k3Short,
    kLong,
    kInt = kLong,
    k2Long,
    k2Int = k2Long,
    k3Long,
    k3Int = k3Long,
    kInt64,
    kFloat,
    k2Float,
    k3Float,
    kDouble,
    k2Double,
    k3Double,
    k4Double,
    kAddr,
    kLast
  };

  MFnNumericData() = default;
  explicit MFnNumericData(MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kNumericData; }

  MObject create(Type type, MStatus* status = nullptr);
  Type numericType(MStatus* status = nullptr);
  MStatus getData(double& v0, double& v1) const;
  MStatus getData(double& v0, double& v1, double& v2) const;
  MStatus getData(float& v0, float& v1, float& v2) const;
  MStatus getData(int& v0, int& v1, int& v2) const;
  MStatus setData(double v0, double v1);
  MStatus setData(double v0, double v1, double v2);
  MStatus setData(float v0, float v1, float v2);
  MStatus setData(int v0, int v1, int v2);
};
