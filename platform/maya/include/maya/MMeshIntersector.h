#pragma once
/// Closest-point queries on one mesh, placed by a matrix given at creation. The mesh's geometry is
/// held as it was at create(); queries are safe from many threads at once.

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointOnMesh.h>
#include <maya/MStatus.h>

#include <memory>

namespace mhost {
class MeshGeometry;
}

class MMeshIntersector {
 public:
  MMeshIntersector() = default;
  /// `mesh`: a mesh shape or mesh data; `matrix` places the mesh (points and results in the
  /// space the matrix maps to). Builds the accelerator now.
  MStatus create(MObject& mesh, const MMatrix& matrix = MMatrix());
  bool isCreated() const { return geometry_ != nullptr; }
  /// The nearest mesh point within maxDistance (default: no limit); results in the matrix's space.
  MStatus getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint, double maxDistance = 1.0e308) const;

 private:
  std::shared_ptr<const mhost::MeshGeometry> geometry_;
  MMatrix matrix_;
  MMatrix inverse_;
};
