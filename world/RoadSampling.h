#pragma once
/// The road's geometry from its output curve, host-free: the flattened or terrain-projected
/// control vertices of the output curve, and the sampled centre line, edges and flow lines that
/// the road draws. The curve and the terrain come in as functions, so that the geometry can be
/// computed and tested without a host.
///
/// Samples: the start sample at the knot domain's start u0, then `count` samples 0.2 knot units
/// apart (count = 5 (u1 - u0) truncated), pulled 0.01 inside at the first and at the last:
/// u0 + (i + 1) 0.2 + 0.01, the last at u0 + count 0.2 - 0.01. A zero-length domain gives nothing.

#include "world/WorldMath.h"

#include <functional>
#include <vector>

namespace throng {

/// The curve at a parameter: its point and its tangent (any length), in the curve's object space.
struct CurvePointAndTangent {
  Vec3 point;
  Vec3 tangent;
};
using RoadCurveQuery = std::function<CurvePointAndTangent(double u)>;

/// Replaces a point by the terrain below or above it (a vertical ray from (x, 0, z) that may hit
/// in either direction); a point without terrain under or over it stays as it was.
using TerrainProjection = std::function<Vec3(const Vec3& point)>;

/// The road's settings as the draw reads them (flowOrient in degrees).
struct RoadSettings {
  float roadWidth = 2.0f;
  float flowWidth = 5.0f;
  float flowOrientDegrees = 0.0f;
  float flowEdge = 0.3f;
  float flowLen = 1.0f;
  bool flowVis = true;
  bool roadVis = false;
};

/// What the road draws, in the output curve's object space. Flow line k runs from
/// flowStartPoints[k] to flowEndPoints[k].
struct RoadGeometry {
  std::vector<Vec3> centerPoints, leftEdgePoints, rightEdgePoints, flowStartPoints, flowEndPoints;
  void clear();
};

/// The parameters of the samples after the start sample (see above); empty for a domain shorter
/// than 0.2 and for a zero-length or reversed one.
std::vector<double> roadSampleParameters(double u0, double u1);

/// The sampled geometry of a road whose curve lies flat: start sample, edges, flow lines (ten a
/// sample after the start, five on each side at 0.2, 0.4 … 1.0 times flowWidth, the outer
/// flowEdge part of each side turned by up to flowOrient). Appends to *out.
void sampleRoadCurve(double u0, double u1, const RoadCurveQuery& curve, const RoadSettings& settings,
                     RoadGeometry* out);

/// The same for a curve that follows a terrain: frames tilt with a steep tangent (|T.y| >= 0.5,
/// not at the start sample), and every edge point, flow start and flow end is projected onto the
/// terrain.
void projectRoadOntoTerrain(double u0, double u1, const RoadCurveQuery& curve, const RoadSettings& settings,
                            const TerrainProjection& terrain, RoadGeometry* out);

/// The output curve's control vertices from the input curve's (in the input curve's object space):
/// each c becomes c L, flattened (y = 0) or, with a terrain, projected from (x, 0, z), and then
/// placed by E V. L: the input curve transform's local matrix; E: the world matrix of its parent;
/// V: the inverse world matrix of the output curve.
std::vector<Vec3> roadOutputVertices(const std::vector<Vec3>& inputVertices, const Matrix44& local,
                                     const Matrix44& parentWorld, const Matrix44& outputInverseWorld,
                                     const TerrainProjection* terrain);

}  // namespace throng
