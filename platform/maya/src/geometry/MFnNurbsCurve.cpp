/*
 * Gives read and edit access to a NURBS curve that is held either in a data object or by a shape
 * node in the scene. setObject settles which of the two object_ refers to, and read() turns that
 * into a Source, the geometry together with a world matrix, from which queries and edits start.
 * Control vertices are stored in object space, so the matrix is applied on the way out and its
 * inverse on the way in. A curve has to be attached, or made with create(), before queries can
 * succeed. Edits change a data object in place, but reach a shape through its create input.
 */
#include <maya/MFnNurbsCurve.h>

#include <maya/MFnNurbsCurveData.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/StatusOut.h>

#include <algorithm>
#include <cmath>

#include "GeometryInternal.h"

using mhost::CurveData;
using mhost::CurveGeometry;
using mhost::Node;

// One read of the curve. The shared pointer keeps the geometry alive while a method works, and
// curve() returns a reference into it, so that reference must not outlive the Source.
struct MFnNurbsCurve::Source {
  std::shared_ptr<CurveData> data;
  MMatrix world;
  const CurveGeometry& curve() const { return data->geometry(); }
  // Only kWorld selects the world matrix. Other spaces get the identity, which means object space.
  MMatrix matrix(MSpace::Space space) const { return space == MSpace::kWorld ? world : MMatrix(); }
};

namespace {

// Rebuilds the point from x, y and z so that its weight does not scale the translation. With
// weight 2, moving x = 1 by 5 would otherwise give 11 instead of 6. The weight is dropped here,
// and a caller that needs it must put it back.
MPoint placed(const MPoint& p, const MMatrix& m) {
  return MPoint(p.x, p.y, p.z) * m;
}

}  // namespace

// ---- data ----

MFnNurbsCurveData::MFnNurbsCurveData(const MObject& object, MStatus* status) {
  object_ = object;
  // object_ has been assigned even when the check fails, so the status is the only sign of a wrong
  // object.
  setStatus(status, mhost::curveDataOf(object) ? MS::kSuccess : MS::kInvalidParameter);
}

MObject MFnNurbsCurveData::create(MStatus* status) {
  // The new data object can be passed as parentOrOwner to MFnNurbsCurve::create, which then writes
  // its geometry into it rather than making a node.
  object_ = mhost::objectHandle(std::make_shared<CurveData>());
  setStatus(status, MS::kSuccess);
  return object_;
}

// ---- the function set ----

MFnNurbsCurve::MFnNurbsCurve(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnNurbsCurve::MFnNurbsCurve(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

MStatus MFnNurbsCurve::setObject(const MObject& object) {
  // Cleared first, so that a path kept from an earlier attachment cannot supply the world matrix
  // for the new object.
  hasPath_ = false;
  if (mhost::curveDataOf(object)) {
    object_ = object;
    return MS::kSuccess;
  }
  Node* shape = mhost::curveShapeOf(mhost::nodeOf(object));
  if (!shape) {
    // A failed attachment also lets go of the previous object.
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnNurbsCurve::setObject(const MDagPath& path) {
  MStatus s = setObject(path.node());
  // Must follow the object overload, which resets hasPath_ and replaces object_ with the shape
  // that the path is looked up for.
  if (s && MDagPath::getAPathTo(object_, path_)) hasPath_ = true;
  return s;
}

// Fills the Source and reports whether there is a curve to work on. An empty curve counts as a
// failure, so callers may use the geometry only after a true result.
bool MFnNurbsCurve::read(Source* source) const {
  if (CurveData* d = mhost::curveDataOf(object_)) {
    source->data = std::static_pointer_cast<CurveData>(d->shared_from_this());
    source->world = d->matrix;
  } else {
    Node* shape = mhost::nodeOf(object_);
    source->data = mhost::curveOutput(shape);
    if (!source->data) return false;
    // With a stored path its inclusive matrix is used. Otherwise the matrix is looked up from the
    // shape node alone.
    source->world = hasPath_ ? path_.inclusiveMatrix() : mhost::worldMatrixOf(shape);
  }
  return !source->curve().empty();
}

// Validates the input in a local CurveGeometry first. If the CVs, knots and degree do not fit
// together, neither the owner nor this function set has been touched. Without createRational the
// given weights are discarded and become 1.
MObject MFnNurbsCurve::create(const MPointArray& controlVertices, const MDoubleArray& knotSequences,
                              unsigned int degree, Form form, bool, bool createRational,
                              const MObject& parentOrOwner, MStatus* status) {
  std::vector<MPoint> cvs;
  for (const MPoint& p : mhost::itemsOf(controlVertices))
    cvs.push_back(createRational ? p : MPoint(p.x, p.y, p.z));
  std::vector<double> knots(mhost::itemsOf(knotSequences).begin(), mhost::itemsOf(knotSequences).end());
  CurveGeometry curve;
  if (!curve.set(cvs, knots, static_cast<int>(degree), form, nullptr)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  hasPath_ = false;
  if (CurveData* data = mhost::curveDataOf(parentOrOwner)) {
    data->writableGeometry() = curve;
    object_ = parentOrOwner;
    setStatus(status, MS::kSuccess);
    return parentOrOwner;
  }
  // An owner that is not curve data is handed on as the parent for a new shape node. The lambdas
  // capture locals by reference, so the helper has to run them before it returns and must not
  // store them.
  return mhost::createShapeNode(
      parentOrOwner, "nurbsCurve", "curveShape1",
      [&] { return mhost::makeCurve("", cvs, knots, static_cast<int>(degree), form); }, mhost::curveShapeOf,
      [&](Node* shape) {
        mhost::setCurveGeometry(shape, curve);
        return true;
      },
      &object_, status);
}

// Body shared by the simple queries. The expression sees the geometry as c, which refers into s,
// and a failed read returns Type(), which is 0 for the integer queries.
#define MHOST_CURVE_QUERY(Type, Name, Expression)   \
  Type MFnNurbsCurve::Name(MStatus* status) const { \
    Source s;                                       \
    if (!read(&s)) {                                \
      setStatus(status, MS::kFailure);              \
      return Type();                                \
    }                                               \
    setStatus(status, MS::kSuccess);                \
    const CurveGeometry& c = s.curve();             \
    return Expression;                              \
  }

// form casts the stored value directly, so the enumerators of the two Form types must keep the
// same numbers.
MHOST_CURVE_QUERY(int, numCVs, c.numCVs())
MHOST_CURVE_QUERY(int, numSpans, c.numSpans())
MHOST_CURVE_QUERY(int, numKnots, static_cast<int>(c.knots().size()))
MHOST_CURVE_QUERY(int, degree, c.degree())
MHOST_CURVE_QUERY(MFnNurbsCurve::Form, form, static_cast<Form>(c.form()))
#undef MHOST_CURVE_QUERY

bool MFnNurbsCurve::isPlanar(MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return false;
  }
  setStatus(status, MS::kSuccess);
  // Planar when every CV lies in the plane of the first three that are not on one line.
  const std::vector<MPoint>& cvs = s.curve().cvs();
  MVector normal;
  for (size_t i = 2; i < cvs.size() && normal.length() < 1e-12; ++i)
    normal = (cvs[1] - cvs[0]) ^ (cvs[i] - cvs[0]);
  if (normal.length() < 1e-12) return true;
  // With unit length, the dot product below is a distance from the plane, which makes 1e-9 an
  // absolute tolerance in object space units.
  normal.normalize();
  for (const MPoint& p : cvs) {
    if (std::fabs((p - cvs[0]) * normal) > 1e-9) return false;
  }
  return true;
}

MStatus MFnNurbsCurve::getKnots(MDoubleArray& knots) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  // Cleared only after a successful read, so a failure leaves the caller's array as it was.
  knots.clear();
  for (double k : s.curve().knots()) knots.append(k);
  return MS::kSuccess;
}

double MFnNurbsCurve::knot(unsigned int index, MStatus* status) const {
  Source s;
  if (!read(&s) || index >= s.curve().knots().size()) {
    setStatus(status, MS::kInvalidParameter);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  return s.curve().knots()[index];
}

MStatus MFnNurbsCurve::getKnotDomain(double& start, double& end) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  start = s.curve().domainStart();
  end = s.curve().domainEnd();
  return MS::kSuccess;
}

MStatus MFnNurbsCurve::getCVs(MPointArray& controlVertices, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = s.matrix(space);
  controlVertices.clear();
  for (const MPoint& p : s.curve().cvs()) {
    MPoint q = placed(p, m);
    // Puts back the weight that placed() removed. The position comes out transformed and the
    // weight unchanged.
    controlVertices.append(MPoint(q.x, q.y, q.z, p.w));
  }
  return MS::kSuccess;
}

MStatus MFnNurbsCurve::setCVs(const MPointArray& controlVertices, MSpace::Space space) {
  Source s;
  if (!read(&s)) return MS::kFailure;
  // This call moves existing CVs and cannot add or remove them, since the knots would no longer
  // match the count.
  if (controlVertices.length() != static_cast<unsigned int>(s.curve().numCVs())) return MS::kInvalidParameter;
  MMatrix inverse = s.matrix(space).inverse();
  std::vector<MPoint> cvs;
  for (const MPoint& p : mhost::itemsOf(controlVertices)) cvs.push_back(placed(p, inverse));
  if (CurveData* data = mhost::curveDataOf(object_)) {
    data->writableGeometry().setCVs(cvs);
    return MS::kSuccess;
  }
  Node* shape = mhost::nodeOf(object_);
  const mhost::CurveAttributes& A = mhost::curveAttributes();
  // A connected create input supplies the geometry itself, so the edit is refused instead of being
  // written beneath the connection.
  if (mhost::Scene::current().feedingConnection(mhost::plugAt(shape, A.create))) return MS::kFailure;
  CurveGeometry curve = s.curve();
  curve.setCVs(cvs);
  return mhost::setCurveGeometry(shape, curve);
}

MStatus MFnNurbsCurve::getCV(unsigned int index, MPoint& point, MSpace::Space space) const {
  MPointArray cvs;
  MStatus st = getCVs(cvs, space);
  if (!st) return st;
  if (index >= cvs.length()) return MS::kInvalidParameter;
  point = cvs[index];
  return MS::kSuccess;
}

MStatus MFnNurbsCurve::setCV(unsigned int index, const MPoint& point, MSpace::Space space) {
  MPointArray cvs;
  MStatus st = getCVs(cvs, space);
  if (!st) return st;
  if (index >= cvs.length()) return MS::kInvalidParameter;
  // Replaces one entry in a full copy and writes everything back in the same space. Each call
  // therefore costs a pass over the whole curve, and setCVs is cheaper for many changes.
  cvs[index] = point;
  return setCVs(cvs, space);
}

// Recomputes nothing beyond what read() does. The result only says whether a curve can be read.
MStatus MFnNurbsCurve::updateCurve() {
  Source s;
  return read(&s) ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

MStatus MFnNurbsCurve::getPointAtParam(double param, MPoint& point, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const CurveGeometry& c = s.curve();
  // The slack absorbs rounding at the ends of the domain. For a domain of 0 to 1, 1.0000000005 is
  // accepted and 1.1 is rejected.
  if (param < c.domainStart() - 1e-9 || param > c.domainEnd() + 1e-9) return MS::kInvalidParameter;
  point = placed(c.pointAt(param), s.matrix(space));
  return MS::kSuccess;
}

MVector MFnNurbsCurve::tangent(double param, MSpace::Space space, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MVector();
  }
  setStatus(status, MS::kSuccess);
  // Normalized after the transform, because a scale in the matrix changes the vector's length.
  return (s.curve().tangentAt(param) * s.matrix(space)).normal();
}

MVector MFnNurbsCurve::normal(double param, MSpace::Space space, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MVector();
  }
  setStatus(status, MS::kSuccess);
  return (s.curve().normalAt(param) * s.matrix(space)).normal();
}

MStatus MFnNurbsCurve::getDerivativesAtParm(double param, MPoint& position, MVector& dU, MSpace::Space space,
                                            MVector* dUU) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = s.matrix(space);
  MVector second;
  // The second derivative is requested even when dUU is null. Neither vector is normalized, so
  // their lengths still carry the speed along the curve.
  dU = s.curve().derivativeAt(param, &second) * m;
  if (dUU) *dUU = second * m;
  position = placed(s.curve().pointAt(param), m);
  return MS::kSuccess;
}

MPoint MFnNurbsCurve::closestPoint(const MPoint& toThisPoint, double* param, double, MSpace::Space space,
                                   MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MPoint();
  }
  setStatus(status, MS::kSuccess);
  MMatrix m = s.matrix(space);
  // The query point is taken into object space, searched there, and the result is brought back.
  // param may be null, as distanceToPoint shows.
  return placed(s.curve().closestPoint(placed(toThisPoint, m.inverse()), param), m);
}

double MFnNurbsCurve::distanceToPoint(const MPoint& point, MSpace::Space space, MStatus* status) const {
  MPoint c = closestPoint(point, nullptr, kMFnNurbsEpsilon, space, status);
  return c.distanceTo(point);
}

double MFnNurbsCurve::length(double tolerance, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  // The caller can only tighten the tolerance: 1e-3 becomes 1e-6, while 1e-9 is kept. No matrix is
  // applied, so a scale on the transform does not affect the length.
  return s.curve().length(std::min(tolerance, 1e-6));
}

double MFnNurbsCurve::findParamFromLength(double length, MStatus* status) const {
  Source s;
  // A negative length and an unreadable curve report the same status.
  if (!read(&s) || length < 0.0) {
    setStatus(status, MS::kInvalidParameter);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  return s.curve().paramAtLength(length);
}

double MFnNurbsCurve::findLengthFromParam(double param, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  return s.curve().lengthTo(param, 1e-9);
}
