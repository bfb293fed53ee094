#include "world/EnvironmentScene.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <memory>

namespace throng {

MObject firstUpstreamOfKind(const MObject& node, const MObject& attribute, MFn::Type kind) {
  if (node.isNull() || attribute.isNull()) return MObject();
  MStatus status;
  const MPlug plug = MFnDependencyNode(node).findPlug(attribute, false, &status);
  if (!status || plug.isNull()) return MObject();
  for (MItDependencyGraph it(plug, kind, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kPlugLevel);
       !it.isDone(); it.next()) {
    const MObject item = it.currentItem();
    if (item.hasFn(kind)) return item;
  }
  return MObject();
}

Matrix44 toMatrix44(const MMatrix& matrix) {
  Matrix44 m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = matrix.matrix[r][c];
  }
  return m;
}

FloatMatrix44 toFloatMatrix44(const MFloatMatrix& matrix) {
  FloatMatrix44 m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = matrix.matrix[r][c];
  }
  return m;
}

bool curveKnotDomain(const MObject& curve, double* u0, double* u1) {
  MStatus status;
  MFnNurbsCurve fn(curve, &status);
  return status && static_cast<bool>(fn.getKnotDomain(*u0, *u1));
}

namespace {

// One function set and domain shared by the copies of a query.
struct CurveAccess {
  explicit CurveAccess(const MObject& curve) : fn(curve) { ok = static_cast<bool>(fn.getKnotDomain(u0, u1)); }
  double clamp(double u) const { return ok ? std::clamp(u, u0, u1) : u; }
  MFnNurbsCurve fn;
  double u0 = 0.0, u1 = 0.0;
  bool ok = false;
};

}  // namespace

RoadCurveQuery roadCurveQuery(const MObject& curve) {
  auto access = std::make_shared<CurveAccess>(curve);
  return [access](double u) {
    const double at = access->clamp(u);
    MPoint p;
    access->fn.getPointAtParam(at, p, MSpace::kObject);
    return CurvePointAndTangent{toVec3(p), toVec3(access->fn.tangent(at, MSpace::kObject))};
  };
}

PathCurveQuery pathCurveQuery(const MObject& curve) {
  auto access = std::make_shared<CurveAccess>(curve);
  return [access](double u) {
    const double at = access->clamp(u);
    MPoint p;
    access->fn.getPointAtParam(at, p, MSpace::kObject);
    return CurveFrameSample{toVec3(p), toVec3(access->fn.tangent(at, MSpace::kObject)),
                            toVec3(access->fn.normal(at, MSpace::kObject))};
  };
}

}  // namespace throng
