#pragma once
/// Numeric attributes: one number, or a compound of two or three numbers.

#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

class MFnNumericAttribute : public MFnAttribute {
 public:
  MFnNumericAttribute() = default;
  explicit MFnNumericAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kNumericAttribute; }

  /// A number, or for k2*/k3* types a compound whose children are named name+"0" … .
  MObject create(const MString& longName, const MString& shortName, MFnNumericData::Type type,
                 double defaultValue = 0.0, MStatus* status = nullptr);
  /// A compound of two or three existing numeric attributes.
  MObject create(const MString& longName, const MString& shortName, const MObject& child1,
                 const MObject& child2, const MObject& child3 = MObject::kNullObj, MStatus* status = nullptr);
  /// Three floats named long+"R"/"G"/"B" (short+"r"/"g"/"b"), used as a colour.
  MObject createColor(const MString& longName, const MString& shortName, MStatus* status = nullptr);
  /// Three floats named long+"X"/"Y"/"Z" (short+"x"/"y"/"z").
  MObject createPoint(const MString& longName, const MString& shortName, MStatus* status = nullptr);
  MObject createAddr(const MString& longName, const MString& shortName, void* defaultValue = nullptr,
                     MStatus* status = nullptr);

  MFnNumericData::Type unitType(MStatus* status = nullptr) const;
  MStatus getMin(double& minValue) const;
  MStatus getMax(double& maxValue) const;
  MStatus getSoftMin(double& minValue) const;
  MStatus getSoftMax(double& maxValue) const;
  MStatus setMin(double minValue);
  MStatus setMax(double maxValue);
  MStatus setMin(double a, double b, double c);
  MStatus setMax(double a, double b, double c);
  MStatus setSoftMin(double minValue);
  MStatus setSoftMax(double maxValue);
  bool hasMin() const;
  bool hasMax() const;
  MStatus getDefault(bool& value);
  MStatus getDefault(int& value);
  MStatus getDefault(float& value);
  MStatus getDefault(double& value);
  MStatus getDefault(double& a, double& b, double& c);
  MStatus setDefault(bool value);
  MStatus setDefault(char value);
  MStatus setDefault(short value);
  MStatus setDefault(int value);
  MStatus setDefault(float value);
  MStatus setDefault(double value);
  MStatus setDefault(int a, int b);
  MStatus setDefault(float a, float b);
  MStatus setDefault(double a, double b);
  MStatus setDefault(int a, int b, int c);
  MStatus setDefault(float a, float b, float c);
  MStatus setDefault(double a, double b, double c);
};
