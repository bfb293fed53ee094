/*
 * Does for NURBS surfaces what a function set needs: it attaches to surface data or to a shape
 * node, answers queries, evaluates points and tangents, and changes the geometry. read() produces
 * a Source with the shared geometry and a world matrix, and the queries work on that snapshot.
 * Changes to CVs pass through write(), which tries them on a copy before storing anything. CVs
 * form one flat list in which V runs fastest, and setCV depends on that order. Trim data is
 * reached by region, then boundary, then edge.
 */
#include <maya/MFnNurbsSurface.h>

#include <maya/MFnNurbsSurfaceData.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/StatusOut.h>
#include <mayahost/SurfaceGeometry.h>

#include "GeometryInternal.h"

using mhost::Node;
using mhost::SurfaceData;
using mhost::SurfaceGeometry;

// Holds the data by shared pointer, so references taken from surface() stay valid for as long as
// the Source does, even across a call to write().
struct MFnNurbsSurface::Source {
  std::shared_ptr<SurfaceData> data;
  MMatrix world;
  const SurfaceGeometry& surface() const { return data->geometry(); }
  // A space other than kWorld yields the identity, leaving values in object space.
  MMatrix matrix(MSpace::Space space) const { return space == MSpace::kWorld ? world : MMatrix(); }
};

namespace {

// Transforms the position with weight 1 and then carries the original weight over. Multiplying the
// weighted point directly would scale the matrix's translation by that weight.
MPoint placedOnSurface(const MPoint& p, const MMatrix& m) {
  MPoint q = MPoint(p.x, p.y, p.z) * m;
  return MPoint(q.x, q.y, q.z, p.w);
}

}  // namespace

// ---- data ----

MFnNurbsSurfaceData::MFnNurbsSurfaceData(const MObject& object, MStatus* status) {
  object_ = object;
  // The object is kept whatever the outcome, so callers have to look at the status.
  setStatus(status, mhost::surfaceDataOf(object) ? MS::kSuccess : MS::kInvalidParameter);
}

MObject MFnNurbsSurfaceData::create(MStatus* status) {
  // Makes a stand-alone data object that belongs to no node. MFnNurbsSurface::create fills it when
  // it is passed as the owner.
  object_ = mhost::objectHandle(std::make_shared<SurfaceData>());
  setStatus(status, MS::kSuccess);
  return object_;
}

// ---- the function set ----

MFnNurbsSurface::MFnNurbsSurface(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnNurbsSurface::MFnNurbsSurface(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

// Surface data is tried first and kept as given. For a node, object_ becomes the shape that
// surfaceShapeOf finds, which need not be the node passed in.
MStatus MFnNurbsSurface::setObject(const MObject& object) {
  hasPath_ = false;
  if (mhost::surfaceDataOf(object)) {
    object_ = object;
    return MS::kSuccess;
  }
  Node* shape = mhost::surfaceShapeOf(mhost::nodeOf(object));
  if (!shape) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnNurbsSurface::setObject(const MDagPath& path) {
  MStatus s = setObject(path.node());
  // The path is fetched for the shape stored in object_, so this can only run after the object
  // overload has succeeded. That overload also clears hasPath_.
  if (s && MDagPath::getAPathTo(object_, path_)) hasPath_ = true;
  return s;
}

bool MFnNurbsSurface::read(Source* source) const {
  if (SurfaceData* d = mhost::surfaceDataOf(object_)) {
    source->data = std::static_pointer_cast<SurfaceData>(d->shared_from_this());
    source->world = d->matrix;
  } else {
    Node* shape = mhost::nodeOf(object_);
    source->data = mhost::surfaceOutput(shape);
    // Has to be tested before the final line, which dereferences data through surface().
    if (!source->data) return false;
    source->world = hasPath_ ? path_.inclusiveMatrix() : mhost::worldMatrixOf(shape);
  }
  // Empty geometry is treated as unreadable, which spares the callers a separate check.
  return !source->surface().empty();
}

// A change of the surface: on data in place, on a shape through its own (unconnected) input.
MStatus MFnNurbsSurface::write(const std::function<bool(SurfaceGeometry&)>& change) {
  // Runs the caller's change and stores the result only if the change returns true. Possible
  // results are kFailure when the surface cannot be read or its input is connected,
  // kInvalidParameter when the change is refused, and otherwise the status of the store.
  Source s;
  if (!read(&s)) return MS::kFailure;
  if (SurfaceData* data = mhost::surfaceDataOf(object_)) {
    // Working on a copy means that a refused change leaves the data object exactly as it was.
    SurfaceGeometry copy = data->geometry();
    if (!change(copy)) return MS::kInvalidParameter;
    data->writableGeometry() = copy;
    return MS::kSuccess;
  }
  Node* shape = mhost::nodeOf(object_);
  if (!shape || !shape->isAlive()) return MS::kFailure;
  // For a shape the starting point is its current output, and the complete changed surface is then
  // written to the node.
  SurfaceGeometry copy = s.surface();
  if (!change(copy)) return MS::kInvalidParameter;
  // With a connection into create, the upstream node decides the geometry, so a value set here
  // could not take its place.
  if (mhost::Scene::current().feedingConnection(mhost::PlugRef{shape, shape->findAttribute("create"), {}}))
    return MS::kFailure;
  return mhost::setSurfaceGeometry(shape, copy);
}

// Builds and checks the surface before touching the owner or this object, so invalid input changes
// nothing. Without createRational the weights are reset to 1.
MObject MFnNurbsSurface::create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                                const MDoubleArray& vKnotSequences, unsigned int degreeInU,
                                unsigned int degreeInV, Form formU, Form formV, bool createRational,
                                const MObject& parentOrOwner, MStatus* status) {
  std::vector<MPoint> cvs;
  for (const MPoint& p : mhost::itemsOf(controlVertices))
    cvs.push_back(createRational ? p : MPoint(p.x, p.y, p.z));
  std::vector<double> ku(mhost::itemsOf(uKnotSequences).begin(), mhost::itemsOf(uKnotSequences).end());
  std::vector<double> kv(mhost::itemsOf(vKnotSequences).begin(), mhost::itemsOf(vKnotSequences).end());
  const int du = static_cast<int>(degreeInU), dv = static_cast<int>(degreeInV);
  SurfaceGeometry surface;
  // CV counts are not passed in but derived from the knots, as knots - degree + 1. Six knots of
  // degree 3 give 4 CVs in that direction. The number of control vertices supplied has to agree
  // with the product of both counts.
  if (!surface.set(cvs, static_cast<int>(ku.size()) - du + 1, static_cast<int>(kv.size()) - dv + 1, ku, kv,
                   du, dv, formU, formV, nullptr)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  // The function set is about to refer to a different object, so a path from an earlier attachment
  // no longer applies.
  hasPath_ = false;
  if (SurfaceData* data = mhost::surfaceDataOf(parentOrOwner)) {
    data->writableGeometry() = surface;
    object_ = parentOrOwner;
    setStatus(status, MS::kSuccess);
    return parentOrOwner;
  }
  // Reached when the owner is not surface data. The lambdas hold references to the local surface,
  // so they are only valid during this call.
  return mhost::createShapeNode(
      parentOrOwner, "nurbsSurface", "nurbsSurfaceShape1", [&] { return mhost::makeSurface("", surface); },
      mhost::surfaceShapeOf,
      [&](Node* shape) {
        mhost::setSurfaceGeometry(shape, surface);
        return true;
      },
      &object_, status);
}

// Generates a query that reads the surface, sets the status and evaluates the expression with the
// geometry named g. On failure it returns Type{}, that is 0 or false for the plain types.
#define MHOST_SURFACE_QUERY(Type, Name, Expression)   \
  Type MFnNurbsSurface::Name(MStatus* status) const { \
    Source s;                                         \
    if (!read(&s)) {                                  \
      setStatus(status, MS::kFailure);                \
      return Type{};                                  \
    }                                                 \
    setStatus(status, MS::kSuccess);                  \
    const SurfaceGeometry& g = s.surface();           \
    return Expression;                                \
  }

// Span counts are CVs minus degree, so 4 CVs of degree 3 make one span. The form queries cast by
// number and need both Form enums to stay aligned.
MHOST_SURFACE_QUERY(int, numCVsInU, g.numCVsInU())
MHOST_SURFACE_QUERY(int, numCVsInV, g.numCVsInV())
MHOST_SURFACE_QUERY(int, numSpansInU, g.numCVsInU() - g.degreeU())
MHOST_SURFACE_QUERY(int, numSpansInV, g.numCVsInV() - g.degreeV())
MHOST_SURFACE_QUERY(int, degreeU, g.degreeU())
MHOST_SURFACE_QUERY(int, degreeV, g.degreeV())
MHOST_SURFACE_QUERY(MFnNurbsSurface::Form, formInU, static_cast<Form>(g.formU()))
MHOST_SURFACE_QUERY(MFnNurbsSurface::Form, formInV, static_cast<Form>(g.formV()))
MHOST_SURFACE_QUERY(int, numKnotsInU, static_cast<int>(g.knotsU().size()))
MHOST_SURFACE_QUERY(int, numKnotsInV, static_cast<int>(g.knotsV().size()))
MHOST_SURFACE_QUERY(bool, isTrimmedSurface, g.isTrimmed())
MHOST_SURFACE_QUERY(unsigned, numRegions, static_cast<unsigned>(g.trims().size()))
#undef MHOST_SURFACE_QUERY

namespace {

// Replaces the contents of the target. The callers use it only after a successful read, so their
// array survives a failure.
MStatus copyKnots(const std::vector<double>& from, MDoubleArray& to) {
  to.clear();
  for (double k : from) to.append(k);
  return MS::kSuccess;
}

}  // namespace

MStatus MFnNurbsSurface::getKnotsInU(MDoubleArray& knots) const {
  Source s;
  return read(&s) ? copyKnots(s.surface().knotsU(), knots) : MStatus(MS::kFailure);
}

MStatus MFnNurbsSurface::getKnotsInV(MDoubleArray& knots) const {
  Source s;
  return read(&s) ? copyKnots(s.surface().knotsV(), knots) : MStatus(MS::kFailure);
}

double MFnNurbsSurface::knotInU(unsigned int index, MStatus* status) const {
  Source s;
  // The order matters: the index test dereferences the data and may only be evaluated once read()
  // has succeeded.
  if (!read(&s) || index >= s.surface().knotsU().size()) {
    setStatus(status, MS::kInvalidParameter);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  return s.surface().knotsU()[index];
}

double MFnNurbsSurface::knotInV(unsigned int index, MStatus* status) const {
  Source s;
  if (!read(&s) || index >= s.surface().knotsV().size()) {
    setStatus(status, MS::kInvalidParameter);
    return 0.0;
  }
  setStatus(status, MS::kSuccess);
  return s.surface().knotsV()[index];
}

MStatus MFnNurbsSurface::getKnotDomain(double& startU, double& endU, double& startV, double& endV) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  s.surface().domain(&startU, &endU, &startV, &endV);
  return MS::kSuccess;
}

MStatus MFnNurbsSurface::getCVs(MPointArray& controlVertices, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MMatrix m = s.matrix(space);
  controlVertices.clear();
  for (const MPoint& p : s.surface().cvs()) controlVertices.append(placedOnSurface(p, m));
  return MS::kSuccess;
}

MStatus MFnNurbsSurface::setCVs(const MPointArray& controlVertices, MSpace::Space space) {
  Source s;
  if (!read(&s)) return MS::kFailure;
  // The grid size is fixed here. The list must hold numCVsInU times numCVsInV points, in the same
  // order getCVs returns them.
  if (controlVertices.length() != s.surface().cvs().size()) return MS::kInvalidParameter;
  const MMatrix inverse = s.matrix(space).inverse();
  std::vector<MPoint> cvs;
  const std::vector<MPoint>& old = s.surface().cvs();
  for (unsigned int i = 0; i < controlVertices.length(); ++i) {
    MPoint p = placedOnSurface(controlVertices[i], inverse);
    // Only positions are taken from the caller. The weight comes from the existing CV at the same
    // place, so a w passed in has no effect.
    cvs.push_back(MPoint(p.x, p.y, p.z, old[i].w));
  }
  // write() reads the surface again and applies the prepared object space points. If the geometry
  // refuses them, the caller gets kInvalidParameter.
  return write([&](SurfaceGeometry& g) { return g.setCVs(cvs); });
}

MStatus MFnNurbsSurface::getCV(unsigned int indexU, unsigned int indexV, MPoint& point,
                               MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const SurfaceGeometry& g = s.surface();
  // U and V are tested separately because a combined index could fall inside the list while one of
  // them is out of range.
  if (indexU >= static_cast<unsigned int>(g.numCVsInU()) ||
      indexV >= static_cast<unsigned int>(g.numCVsInV()))
    return MS::kInvalidParameter;
  point = placedOnSurface(g.cv(static_cast<int>(indexU), static_cast<int>(indexV)), s.matrix(space));
  return MS::kSuccess;
}

MStatus MFnNurbsSurface::setCV(unsigned int indexU, unsigned int indexV, const MPoint& point,
                               MSpace::Space space) {
  MPointArray cvs;
  MStatus st = getCVs(cvs, space);
  if (!st) return st;
  const unsigned int nv = static_cast<unsigned int>(numCVsInV());
  // indexV needs its own test. With 4 CVs in V, the pair (0, 5) would give position 5, which is
  // really the CV (1, 1). A valid pair such as (2, 1) maps to 2 * 4 + 1 = 9.
  if (indexV >= nv || indexU * nv + indexV >= cvs.length()) return MS::kInvalidParameter;
  cvs[indexU * nv + indexV] = point;
  return setCVs(cvs, space);
}

// Performs a read and reports whether it worked. There is no cached state here to refresh.
MStatus MFnNurbsSurface::updateSurface() {
  Source s;
  return read(&s) ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

MStatus MFnNurbsSurface::getPointAtParam(double u, double v, MPoint& point, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  point = s.surface().pointAt(u, v) * s.matrix(space);
  return MS::kSuccess;
}

MVector MFnNurbsSurface::normal(double u, double v, MSpace::Space space, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MVector();
  }
  setStatus(status, MS::kSuccess);
  MVector du, dv;
  s.surface().pointAt(u, v, &du, &dv);
  const MMatrix m = s.matrix(space);
  // The partial derivatives are transformed before the cross product, which keeps the normal
  // perpendicular under uneven scale. Take du = (1,0,0), dv = (0,1,1) and a Z scale of 2: dv
  // becomes (0,1,2) and the product (0,-2,1) is at right angles to it. Scaling the object space
  // normal (0,-1,1) would give (0,-1,2), which is not.
  MVector n = (du * m) ^ (dv * m);
  // Where the partials are parallel or one vanishes, as at a collapsed edge, there is no direction
  // to return. The result is then a zero vector, with the status still kSuccess.
  return n.length() > 0 ? n.normal() : MVector();
}

MStatus MFnNurbsSurface::getTangents(double u, double v, MVector& uTangent, MVector& vTangent,
                                     MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MVector du, dv;
  s.surface().pointAt(u, v, &du, &dv);
  const MMatrix m = s.matrix(space);
  // Both tangents are made unit length after the transform, so they give directions only and not
  // the parametric speed.
  uTangent = (du * m).normal();
  vTangent = (dv * m).normal();
  return MS::kSuccess;
}

MPoint MFnNurbsSurface::closestPoint(const MPoint& toThisPoint, double* paramU, double* paramV, bool, double,
                                     MSpace::Space space, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MPoint();
  }
  setStatus(status, MS::kSuccess);
  const MMatrix m = s.matrix(space);
  // The search runs in object space, so paramU and paramV are surface parameters whichever space
  // the points are given in.
  return s.surface().closestPoint(toThisPoint * m.inverse(), paramU, paramV) * m;
}

bool MFnNurbsSurface::isPointInTrimmedRegion(double u, double v, MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return false;
  }
  setStatus(status, MS::kSuccess);
  return s.surface().isInTrimmedRegion(u, v);
}

unsigned int MFnNurbsSurface::numBoundaries(unsigned int region, MStatus* status) const {
  Source s;
  // An untrimmed surface with no regions ends up here for every region index, and so reports
  // kInvalidParameter.
  if (!read(&s) || region >= s.surface().trims().size()) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return static_cast<unsigned int>(s.surface().trims()[region].size());
}

MFnNurbsSurface::BoundaryType MFnNurbsSurface::boundaryType(unsigned int region, unsigned int boundary,
                                                            MStatus* status) const {
  Source s;
  // Each test guards the one after it: the region must exist before its boundaries can be counted.
  if (!read(&s) || region >= s.surface().trims().size() || boundary >= s.surface().trims()[region].size()) {
    setStatus(status, MS::kInvalidParameter);
    return kInvalidBoundary;
  }
  setStatus(status, MS::kSuccess);
  // Cast by number, so the stored kind values have to match the BoundaryType enumerators.
  return static_cast<BoundaryType>(s.surface().trims()[region][boundary].kind);
}

unsigned int MFnNurbsSurface::numEdges(unsigned int region, unsigned int boundary, MStatus* status) const {
  Source s;
  if (!read(&s) || region >= s.surface().trims().size() || boundary >= s.surface().trims()[region].size()) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return static_cast<unsigned int>(s.surface().trims()[region][boundary].edges.size());
}

MObjectArray MFnNurbsSurface::edge(unsigned int region, unsigned int boundary, unsigned int edgeIndex,
                                   bool paramEdge, MStatus* status) const {
  MObjectArray curves;
  Source s;
  // g points into s and is null when the read fails, which lets a single condition cover both the
  // read and the index checks.
  const SurfaceGeometry* g = read(&s) ? &s.surface() : nullptr;
  if (!g || region >= g->trims().size() || boundary >= g->trims()[region].size() ||
      edgeIndex >= g->trims()[region][boundary].edges.size()) {
    setStatus(status, MS::kInvalidParameter);
    return curves;
  }
  // One edge can consist of several curves, and the result holds one data object per curve in the
  // stored order.
  for (const mhost::CurveGeometry& c : g->trims()[region][boundary].edges[edgeIndex]) {
    // A copy, so the returned objects do not share geometry with the surface. With paramEdge set
    // it is returned as it is, in UV space.
    auto curve = std::make_shared<mhost::CurveGeometry>(c);
    if (!paramEdge) {
      // The edge on the surface: the curve sampled through the surface as a polyline.
      const int steps = 16 * c.numSpans();
      std::vector<MPoint> cvs;
      std::vector<double> knots;
      for (int i = 0; i <= steps; ++i) {
        // Spaces the samples evenly over the curve's domain. Two spans give 32 steps and 33
        // points, and for a domain of 0 to 2, i = 8 lands on t = 0.5. The bound is inclusive so
        // that the end point is sampled too.
        const double t = c.domainStart() + (c.domainEnd() - c.domainStart()) * i / steps;
        const MPoint uv = c.pointAt(t);
        // The trim curve's x and y are the surface's u and v. No matrix is applied, so the points
        // are in object space.
        cvs.push_back(g->pointAt(uv.x, uv.y));
        // Using t as the knot keeps the polyline on the trim curve's own parameter range. Degree 1
        // needs as many knots as CVs, which one knot per sample provides.
        knots.push_back(t);
      }
      curve->set(cvs, knots, 1, mhost::CurveGeometry::kOpen, nullptr);
    }
    curves.append(mhost::objectHandle(std::make_shared<mhost::CurveData>(curve)));
  }
  setStatus(status, MS::kSuccess);
  return curves;
}
