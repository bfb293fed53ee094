#pragma once
/// Kinds of typed data, and the base of the data function sets.

#include <maya/MFnBase.h>

class MFnData : public MFnBase {
 public:
  enum Type {
    kInvalid = 0,
    kNumeric,
    kPlugin,
    kPluginGeometry,
    kString,
    kMatrix,
    kStringArray,
    kDoubleArray,
    kIntArray,
    kPointArray,
    kVectorArray,
    kComponentList,
    kMesh,
    kLattice,
    kNurbsCurve,
    kNurbsSurface,
    kSphere,
    kDynArrayAttrs,
    kDynSweptGeometry,
    kSubdSurface,
    kNObject,
    kNId,
    kFloatArray,
    kMatrixArray,
    kLast
  };
  MFn::Type type() const override { return MFn::kData; }
};
