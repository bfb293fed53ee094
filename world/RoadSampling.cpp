#include "world/RoadSampling.h"

#include "core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Five knot units' worth of samples a unit. A tiny allowance keeps a domain such as [0.1, 0.3],
// whose length is 0.19999… in doubles, from losing its last sample to rounding.
constexpr double kSamplesPerKnotUnit = 5.0;
constexpr double kCountAllowance = 1e-9;
constexpr int kFlowLinesPerSide = 5;

struct SampleGrid {
  double step = 0.0;
  int count = 0;
  bool any = false;
};

SampleGrid gridOf(double u0, double u1) {
  SampleGrid g;
  const double n = kSamplesPerKnotUnit * (u1 - u0);
  if (!(n > 0.0) || !std::isfinite(n)) return g;
  g.any = true;
  g.step = (u1 - u0) / n;
  g.count = static_cast<int>(std::min(n + kCountAllowance, 1e6));
  return g;
}

Vec3 normalised(const Vec3& v) {
  const double len = length(v);
  return len > 0.0 ? v * (1.0 / len) : v;
}

// The frame of a terrain sample whose tangent climbs steeply: z along the tangent, y the part of
// world up across it.
Frame tiltedFrame(const Vec3& origin, const Vec3& tangent) {
  Frame f;
  f.z = normalised(tangent);
  const Vec3 up{0.0, 1.0, 0.0};
  f.y = normalised(up - f.z * dot(up, f.z));
  f.x = cross(f.y, f.z);
  f.origin = origin;
  return f;
}

Vec3 onTerrain(const TerrainProjection* terrain, const Vec3& p) {
  return terrain ? (*terrain)(p) : p;
}

void addEdges(const Frame& frame, float roadWidth, const TerrainProjection* terrain, RoadGeometry* out) {
  out->leftEdgePoints.push_back(onTerrain(terrain, frame.pointAt(roadWidth, 0.0, 0.0)));
  out->rightEdgePoints.push_back(onTerrain(terrain, frame.pointAt(-roadWidth, 0.0, 0.0)));
}

void addFlowLines(const Frame& frame, const RoadSettings& s, const TerrainProjection* terrain, RoadGeometry* out) {
  const float width = s.flowWidth, edge = s.flowEdge;
  const float turn = static_cast<float>(s.flowOrientDegrees * kDegreesToRadians);
  const float gap = 0.2f * width;
  const float inner = (1.0f - edge) * width;
  const float span = std::max(width * edge, 0.1f);
  // Five offsets a side; bounded so that a width that is 0 or less cannot make the loop run on.
  for (int k = 1; k <= kFlowLinesPerSide; ++k) {
    const float h = gap * static_cast<float>(k);
    if (!(h <= width + 0.01f)) break;
    for (float side : {1.0f, -1.0f}) {
      const float angle = h > inner ? side * turn * (h - inner) / span : 0.0f;
      const Frame f = frame.movedAlongX(side * h).turnedAboutY(angle);
      out->flowStartPoints.push_back(onTerrain(terrain, f.origin));
      out->flowEndPoints.push_back(onTerrain(terrain, f.pointAt(0.0, 0.0, s.flowLen)));
    }
  }
}

void sampleRoad(double u0, double u1, const RoadCurveQuery& curve, const RoadSettings& s,
                const TerrainProjection* terrain, RoadGeometry* out) {
  if (!gridOf(u0, u1).any) return;
  const CurvePointAndTangent start = curve(u0);
  const Frame startFrame = headingFrame(start.point, start.tangent);
  out->centerPoints.push_back(start.point);
  addEdges(startFrame, s.roadWidth, terrain, out);
  for (double u : roadSampleParameters(u0, u1)) {
    const CurvePointAndTangent at = curve(u);
    Frame frame = headingFrame(at.point, at.tangent);
    if (terrain && std::fabs(normalised(at.tangent).y) >= 0.5) frame = tiltedFrame(at.point, at.tangent);
    out->centerPoints.push_back(at.point);
    if (s.roadVis) addEdges(frame, s.roadWidth, terrain, out);
    if (s.flowVis) addFlowLines(frame, s, terrain, out);
  }
}

}  // namespace

void RoadGeometry::clear() {
  centerPoints.clear();
  leftEdgePoints.clear();
  rightEdgePoints.clear();
  flowStartPoints.clear();
  flowEndPoints.clear();
}

std::vector<double> roadSampleParameters(double u0, double u1) {
  std::vector<double> params;
  const SampleGrid g = gridOf(u0, u1);
  double u = u0 + g.step;
  for (int i = 0; i < g.count; ++i) {
    if (i == 0) u += 0.01;
    if (i == g.count - 1) u -= 0.02;
    params.push_back(u);
    u += g.step;
  }
  return params;
}

void sampleRoadCurve(double u0, double u1, const RoadCurveQuery& curve, const RoadSettings& settings,
                     RoadGeometry* out) {
  sampleRoad(u0, u1, curve, settings, nullptr, out);
}

void projectRoadOntoTerrain(double u0, double u1, const RoadCurveQuery& curve, const RoadSettings& settings,
                            const TerrainProjection& terrain, RoadGeometry* out) {
  sampleRoad(u0, u1, curve, settings, &terrain, out);
}

std::vector<Vec3> roadOutputVertices(const std::vector<Vec3>& inputVertices, const Matrix44& local,
                                     const Matrix44& parentWorld, const Matrix44& outputInverseWorld,
                                     const TerrainProjection* terrain) {
  const Matrix44 place = multiply(parentWorld, outputInverseWorld);
  std::vector<Vec3> out;
  out.reserve(inputVertices.size());
  for (const Vec3& c : inputVertices) {
    Vec3 p = transformPoint(c, local);
    if (terrain) {
      p = (*terrain)(p);
    } else {
      p.y = 0.0;
    }
    out.push_back(transformPoint(p, place));
  }
  return out;
}

}  // namespace throng
