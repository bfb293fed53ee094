#pragma once
/// Walks the polygons of a mesh (shape, its DAG path, or mesh data) in face id order.

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>

namespace mhost {
class MeshGeometry;
}

class MItMeshPolygon {
 public:
  explicit MItMeshPolygon(const MObject& mesh, MStatus* status = nullptr);
  explicit MItMeshPolygon(const MDagPath& mesh, const MObject& component = MObject::kNullObj,
                          MStatus* status = nullptr);

  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  MStatus reset();
  int count(MStatus* status = nullptr) const;
  int index(MStatus* status = nullptr) const;
  MStatus setIndex(int index, int& prevIndex);
  unsigned int polygonVertexCount(MStatus* status = nullptr) const;
  MStatus getVertices(MIntArray& vertices) const;
  int vertexIndex(int index, MStatus* status = nullptr) const;
  MStatus numTriangles(int& triangles) const;
  /// The polygon's triangles: three points and three mesh vertex ids each.
  MStatus getTriangles(MPointArray& points, MIntArray& vertexList,
                       MSpace::Space space = MSpace::kObject) const;
  MStatus getTriangle(int triangleIndex, MPointArray& points, MIntArray& vertexList,
                      MSpace::Space space = MSpace::kObject) const;
  MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;

 private:
  MMatrix matrixFor(MSpace::Space space) const;
  MObject mesh_;
  MMatrix world_;
  std::shared_ptr<const mhost::MeshGeometry> geometry_;
  int index_ = 0;
};
