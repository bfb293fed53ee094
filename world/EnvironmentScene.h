#pragma once
/// What the environment nodes ask of the scene: the geometry behind a plug, curves as the
/// host-free samplers want them, and conversions between host values and the plain values of
/// world/WorldMath.h. Main thread only.

#include "world/FormationTargets.h"
#include "world/PathSampling.h"
#include "world/RoadSampling.h"
#include "world/WorldMath.h"

#include <maya/MFloatMatrix.h>
#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

namespace throng {

/// The first node that has `kind` on the depth-first, plug-level walk upstream from the node's
/// plug of `attribute`; null when the walk meets none (or the node has no such plug).
MObject firstUpstreamOfKind(const MObject& node, const MObject& attribute, MFn::Type kind);

inline Vec3 toVec3(const MPoint& p) { return {p.x, p.y, p.z}; }
inline Vec3 toVec3(const MVector& v) { return {v.x, v.y, v.z}; }
inline MPoint toPoint(const Vec3& v) { return MPoint(v.x, v.y, v.z); }
Matrix44 toMatrix44(const MMatrix& matrix);
FloatMatrix44 toFloatMatrix44(const MFloatMatrix& matrix);

/// The knot domain of a NURBS curve (shape or data); false when the object holds no curve.
bool curveKnotDomain(const MObject& curve, double* u0, double* u1);
/// Point and tangent of the curve in its object space. Parameters outside the knot domain are
/// answered at the nearest end of the domain.
RoadCurveQuery roadCurveQuery(const MObject& curve);
/// Point, tangent and normal of the curve in its object space (parameters as above).
PathCurveQuery pathCurveQuery(const MObject& curve);

}  // namespace throng
