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
  // Point and tangent (and the normal when asked) at u, in object space.
  CurveFrameSample sample(double u, bool withNormal) {
    const double at = ok ? std::clamp(u, u0, u1) : u;
    MPoint p;
    fn.getPointAtParam(at, p, MSpace::kObject);
    CurveFrameSample s{toVec3(p), toVec3(fn.tangent(at, MSpace::kObject)), Vec3{}};
    if (withNormal) s.normal = toVec3(fn.normal(at, MSpace::kObject));
    return s;
  }
  MFnNurbsCurve fn;
  double u0 = 0.0, u1 = 0.0;
  bool ok = false;
};

}  // namespace

RoadCurveQuery roadCurveQuery(const MObject& curve) {
  auto access = std::make_shared<CurveAccess>(curve);
  return [access](double u) {
    const CurveFrameSample at = access->sample(u, false);
    return CurvePointAndTangent{at.point, at.tangent};
  };
}

PathCurveQuery pathCurveQuery(const MObject& curve) {
  auto access = std::make_shared<CurveAccess>(curve);
  return [access](double u) { return access->sample(u, true); };
}

}  // namespace throng
