#pragma once
/// NURBS surface data objects: what surface attributes hold, and the owner MFnNurbsSurface::create
/// fills.

#include <maya/MFnData.h>

class MFnNurbsSurfaceData : public MFnData {
 public:
  MFnNurbsSurfaceData() = default;
  explicit MFnNurbsSurfaceData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kNurbsSurfaceData; }
  /// A new, empty surface data object.
  MObject create(MStatus* status = nullptr);
};
