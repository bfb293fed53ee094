#pragma once
/// Mesh data objects: what mesh attributes hold, and the owner that MFnMesh::create and copy fill.

#include <maya/MFnData.h>

class MFnMeshData : public MFnData {
 public:
  MFnMeshData() = default;
  explicit MFnMeshData(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kMeshData; }
  /// A new, empty mesh data object.
  MObject create(MStatus* status = nullptr);
};
