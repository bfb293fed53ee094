#pragma once
/// Walks the vertices of a mesh (shape, its DAG path, or mesh data) in vertex id order.

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>
#include <vector>

namespace mhost {
class MeshGeometry;
}

class MItMeshVertex {
 public:
  explicit MItMeshVertex(const MObject& mesh, MStatus* status = nullptr);
  explicit MItMeshVertex(const MDagPath& mesh, const MObject& component = MObject::kNullObj,
                         MStatus* status = nullptr);

  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  MStatus reset();
  int count(MStatus* status = nullptr) const;
  int index(MStatus* status = nullptr) const;
  /// Jumps to a vertex id; answers the previous one.
  MStatus setIndex(int index, int& prevIndex);
  MPoint position(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus setPosition(const MPoint& point, MSpace::Space space = MSpace::kObject);
  /// The vertex normal (average of the adjacent faces' normals).
  MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;
  MStatus getConnectedFaces(MIntArray& faces) const;

 private:
  MObject mesh_;
  MMatrix world_;
  std::shared_ptr<const mhost::MeshGeometry> geometry_;
  std::vector<int> ids_;  ///< the vertices walked (a component's, else all)
  size_t position_ = 0;
};
