#pragma once
/// Walks the points of any geometry: a mesh's vertices, a curve's or surface's CVs (U-major), a
/// lattice's points (s fastest, then t, then u). Built on a shape, its DAG path or the transform
/// above it. `setPosition` and `setAllPositions` move the geometry's own points at once.

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MItGeometry {
 public:
  explicit MItGeometry(MObject& dagObject, MStatus* status = nullptr);
  explicit MItGeometry(const MDagPath& dagPath, MStatus* status = nullptr);

  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  MStatus reset();
  int index(MStatus* status = nullptr) const;
  int count(MStatus* status = nullptr) const;
  int exactCount(MStatus* status = nullptr) const;
  MPoint position(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus setPosition(const MPoint& point, MSpace::Space space = MSpace::kObject);
  MStatus allPositions(MPointArray& points, MSpace::Space space = MSpace::kObject) const;
  MStatus setAllPositions(const MPointArray& points, MSpace::Space space = MSpace::kObject);

 private:
  void start(MStatus* status);
  MStatus write(const MPointArray& objectPoints);

  MObject shape_;
  MDagPath path_;
  bool hasPath_ = false;
  MMatrix world_;
  MPointArray points_;  ///< object space, weights kept
  unsigned int position_ = 0;
};
