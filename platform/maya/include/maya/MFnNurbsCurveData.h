#pragma once
/// NURBS curve data objects: what curve attributes hold, and the owner MFnNurbsCurve::create fills.

#include <maya/MFnData.h>

class MFnNurbsCurveData : public MFnData {
 public:
  MFnNurbsCurveData() = default;
  explicit MFnNurbsCurveData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kNurbsCurveData; }
  /// A new, empty curve data object.
  MObject create(MStatus* status = nullptr);
};
