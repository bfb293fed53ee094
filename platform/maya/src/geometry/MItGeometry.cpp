// MItGeometry: the points of any geometry, read once through the geometry's function set and
// written back through it.

#include <maya/MItGeometry.h>

#include <maya/MFnLattice.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/StatusOut.h>
#include <mayahost/SurfaceGeometry.h>

namespace {

// The shape a node stands for: itself, or the first geometry shape below a transform.
mhost::Node* geometryShapeOf(mhost::Node* node) {
  for (auto find : {mhost::meshShapeOf, mhost::curveShapeOf, mhost::surfaceShapeOf}) {
    if (mhost::Node* shape = find(node)) return shape;
  }
  if (node && node->isAlive() && node->hasFn(MFn::kLattice)) return node;
  if (node && node->isAlive() && node->hasFn(MFn::kTransform)) {
    for (mhost::Node* child : node->children()) {
      if (child->isAlive() && child->hasFn(MFn::kLattice)) return child;
    }
  }
  return nullptr;
}

}  // namespace

MItGeometry::MItGeometry(MObject& dagObject, MStatus* status) {
  mhost::Node* shape = geometryShapeOf(mhost::nodeOf(dagObject));
  if (shape) shape_ = mhost::objectHandle(shape->shared_from_this());
  start(status);
}

MItGeometry::MItGeometry(const MDagPath& dagPath, MStatus* status) {
  mhost::Node* shape = geometryShapeOf(mhost::nodeOf(dagPath.node()));
  if (shape) {
    shape_ = mhost::objectHandle(shape->shared_from_this());
    hasPath_ = MDagPath::getAPathTo(shape_, path_);
  }
  start(status);
}

void MItGeometry::start(MStatus* status) {
  points_.clear();
  position_ = 0;
  mhost::Node* shape = mhost::nodeOf(shape_);
  if (!shape) {
    setStatus(status, MS::kInvalidParameter);
    return;
  }
  world_ = hasPath_ ? path_.inclusiveMatrix() : mhost::worldMatrixOf(shape);
  MStatus s = MS::kSuccess;
  if (shape->hasFn(MFn::kMesh)) {
    s = MFnMesh(shape_).getPoints(points_);
  } else if (shape->hasFn(MFn::kNurbsCurve)) {
    s = MFnNurbsCurve(shape_).getCVs(points_);
  } else if (shape->hasFn(MFn::kNurbsSurface)) {
    s = MFnNurbsSurface(shape_).getCVs(points_);
  } else {
    MFnLattice lattice(shape_);
    unsigned int ns = 0, nt = 0, nu = 0;
    s = lattice.getDivisions(ns, nt, nu);
    for (unsigned int u = 0; s && u < nu; ++u)
      for (unsigned int t = 0; t < nt; ++t)
        for (unsigned int k = 0; k < ns; ++k) points_.append(lattice.point(k, t, u));
  }
  setStatus(status, s);
}

MStatus MItGeometry::write(const MPointArray& objectPoints) {
  mhost::Node* shape = mhost::nodeOf(shape_);
  if (!shape || !shape->isAlive()) return MS::kFailure;
  if (shape->hasFn(MFn::kMesh)) return MFnMesh(shape_).setPoints(objectPoints);
  if (shape->hasFn(MFn::kNurbsCurve)) return MFnNurbsCurve(shape_).setCVs(objectPoints);
  if (shape->hasFn(MFn::kNurbsSurface)) return MFnNurbsSurface(shape_).setCVs(objectPoints);
  MFnLattice lattice(shape_);
  unsigned int ns = 0, nt = 0, nu = 0;
  MStatus s = lattice.getDivisions(ns, nt, nu);
  unsigned int i = 0;
  for (unsigned int u = 0; s && u < nu; ++u)
    for (unsigned int t = 0; t < nt; ++t)
      for (unsigned int k = 0; k < ns; ++k) lattice.point(k, t, u) = objectPoints[i++];
  return s;
}

bool MItGeometry::isDone(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return position_ >= points_.length();
}

MStatus MItGeometry::next() {
  if (isDone()) return MS::kFailure;
  ++position_;
  return MS::kSuccess;
}

MStatus MItGeometry::reset() {
  position_ = 0;
  return MS::kSuccess;
}

int MItGeometry::index(MStatus* status) const {
  setStatus(status, isDone() ? MS::kFailure : MS::kSuccess);
  return static_cast<int>(position_);
}

int MItGeometry::count(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return static_cast<int>(points_.length());
}

int MItGeometry::exactCount(MStatus* status) const {
  return count(status);
}

MPoint MItGeometry::position(MSpace::Space space, MStatus* status) const {
  if (isDone()) {
    setStatus(status, MS::kFailure);
    return MPoint();
  }
  setStatus(status, MS::kSuccess);
  const MPoint& p = points_[position_];
  if (space != MSpace::kWorld) return p;
  MPoint q = MPoint(p.x, p.y, p.z) * world_;
  return MPoint(q.x, q.y, q.z, p.w);
}

MStatus MItGeometry::setPosition(const MPoint& point, MSpace::Space space) {
  if (isDone()) return MS::kFailure;
  MPointArray moved = points_;
  MPoint p = space == MSpace::kWorld ? MPoint(point.x, point.y, point.z) * world_.inverse() : point;
  moved[position_] = MPoint(p.x, p.y, p.z, points_[position_].w);
  MStatus s = write(moved);
  if (s) points_ = moved;
  return s;
}

MStatus MItGeometry::allPositions(MPointArray& points, MSpace::Space space) const {
  points.clear();
  for (unsigned int i = 0; i < points_.length(); ++i) {
    const MPoint& p = points_[i];
    if (space != MSpace::kWorld) {
      points.append(p);
    } else {
      MPoint q = MPoint(p.x, p.y, p.z) * world_;
      points.append(MPoint(q.x, q.y, q.z, p.w));
    }
  }
  return MS::kSuccess;
}

MStatus MItGeometry::setAllPositions(const MPointArray& points, MSpace::Space space) {
  if (points.length() != points_.length()) return MS::kInvalidParameter;
  MPointArray moved;
  const MMatrix inverse = world_.inverse();
  for (unsigned int i = 0; i < points.length(); ++i) {
    MPoint p = space == MSpace::kWorld ? MPoint(points[i].x, points[i].y, points[i].z) * inverse : points[i];
    moved.append(MPoint(p.x, p.y, p.z, points_[i].w));
  }
  MStatus s = write(moved);
  if (s) points_ = moved;
  return s;
}
