#include <maya/MItSurfaceCV.h>

#include <maya/MFnNurbsSurface.h>
#include <mayahost/StatusOut.h>

MItSurfaceCV::MItSurfaceCV(const MObject& surface, bool useURows, MStatus* status)
    : surface_(surface), useURows_(useURows) {
  start(status);
}

MItSurfaceCV::MItSurfaceCV(const MDagPath& surface, const MObject&, bool useURows, MStatus* status)
    : surface_(surface.node()), path_(surface), hasPath_(true), useURows_(useURows) {
  start(status);
}

void MItSurfaceCV::start(MStatus* status) {
  MStatus s;
  MFnNurbsSurface fn(surface_, &s);
  if (s) {
    numU_ = fn.numCVsInU(&s);
    numV_ = fn.numCVsInV();
  }
  if (!s) numU_ = numV_ = 0;
  reset();
  setStatus(status, s ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter));
}

// Rows: U indices when rows are not in U (V runs along each row), else V indices.
int MItSurfaceCV::indexU() const {
  return useURows_ ? column_ : row_;
}

int MItSurfaceCV::indexV() const {
  return useURows_ ? row_ : column_;
}

bool MItSurfaceCV::isDone(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return row_ >= (useURows_ ? numV_ : numU_);
}

bool MItSurfaceCV::isRowDone(MStatus* status) const {
  return rowEnded_ || isDone(status);
}

MStatus MItSurfaceCV::next() {
  if (isDone()) return MS::kFailure;
  rowEnded_ = false;
  if (++column_ >= (useURows_ ? numU_ : numV_)) {
    column_ = 0;
    ++row_;
    rowEnded_ = true;
  }
  return MS::kSuccess;
}

MStatus MItSurfaceCV::nextRow() {
  if (isDone()) return MS::kFailure;
  if (!rowEnded_) {
    ++row_;
    column_ = 0;
  }
  rowEnded_ = false;
  return MS::kSuccess;
}

MStatus MItSurfaceCV::reset() {
  row_ = column_ = 0;
  rowEnded_ = false;
  return MS::kSuccess;
}

MPoint MItSurfaceCV::position(MSpace::Space space, MStatus* status) const {
  MPoint p;
  MFnNurbsSurface fn;
  MStatus s = isDone() ? MStatus(MS::kFailure) : (hasPath_ ? fn.setObject(path_) : fn.setObject(surface_));
  if (s) s = fn.getCV(static_cast<unsigned int>(indexU()), static_cast<unsigned int>(indexV()), p, space);
  setStatus(status, s);
  return p;
}

MStatus MItSurfaceCV::setPosition(const MPoint& point, MSpace::Space space) {
  if (isDone()) return MS::kFailure;
  MFnNurbsSurface fn;
  MStatus s = hasPath_ ? fn.setObject(path_) : fn.setObject(surface_);
  if (!s) return s;
  return fn.setCV(static_cast<unsigned int>(indexU()), static_cast<unsigned int>(indexV()), point, space);
}

int MItSurfaceCV::index(MStatus* status) const {
  setStatus(status, isDone() ? MS::kFailure : MS::kSuccess);
  return indexU() * numV_ + indexV();
}

MStatus MItSurfaceCV::getIndex(int& indexUOut, int& indexVOut) const {
  if (isDone()) return MS::kFailure;
  indexUOut = indexU();
  indexVOut = indexV();
  return MS::kSuccess;
}

MStatus MItSurfaceCV::updateSurface() {
  return MS::kSuccess;
}
