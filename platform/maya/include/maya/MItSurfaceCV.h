#pragma once
/// Walks the CVs of a NURBS surface (shape, its DAG path, or surface data) row by row.
///
/// With `useURows` off each row is one U index with the V index running along it; with it on each
/// row is one V index with the U index running along it. `next` moves along the row and on into
/// the next row (isRowDone() then answers true until the next move), so both a flat walk with
/// `next` and a walk of rows (`nextRow`, `isRowDone`, `next`) meet every CV once.

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MItSurfaceCV {
 public:
  explicit MItSurfaceCV(const MObject& surface, bool useURows = true, MStatus* status = nullptr);
  MItSurfaceCV(const MDagPath& surface, const MObject& component = MObject::kNullObj, bool useURows = true,
               MStatus* status = nullptr);

  bool isDone(MStatus* status = nullptr) const;
  bool isRowDone(MStatus* status = nullptr) const;
  MStatus next();
  MStatus nextRow();
  MStatus reset();
  MPoint position(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus setPosition(const MPoint& point, MSpace::Space space = MSpace::kObject);
  /// The flat index (u * numCVsInV + v) of the current CV.
  int index(MStatus* status = nullptr) const;
  MStatus getIndex(int& indexU, int& indexV) const;
  MStatus updateSurface();

 private:
  void start(MStatus* status);
  int indexU() const;
  int indexV() const;

  MObject surface_;
  MDagPath path_;
  bool hasPath_ = false;
  bool useURows_ = true;
  int numU_ = 0, numV_ = 0;
  int row_ = 0, column_ = 0;
  bool rowEnded_ = false;
};
