#pragma once
/// Matrix attributes (double or float precision).

#include <maya/MFnAttribute.h>

class MMatrix;
class MFloatMatrix;

class MFnMatrixAttribute : public MFnAttribute {
 public:
  enum Type { kFloat, kDouble };
  MFnMatrixAttribute() = default;
  explicit MFnMatrixAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kMatrixAttribute; }

  MObject create(const MString& longName, const MString& shortName, Type type = kDouble,
                 MStatus* status = nullptr);
  MStatus getDefault(MMatrix& value);
  MStatus setDefault(const MMatrix& value);
};
