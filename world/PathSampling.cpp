#include "world/PathSampling.h"

#include "core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

constexpr double kRingStep = 0.5235;  // 30 degrees, as the tube has always been drawn
constexpr double kAcrossMinimum = 1e-9;

// The part of `v` across the unit vector `axis`, normalised; false when too little is left.
bool across(const Vec3& v, const Vec3& axis, Vec3* out) {
  if (!isFinite(v)) return false;
  const Vec3 part = v - axis * dot(v, axis);
  const double len = length(part);
  if (!(len > kAcrossMinimum)) return false;
  *out = part * (1.0 / len);
  return true;
}

void appendRing(const Frame& frame, const Matrix44& world, double radius, std::vector<Vec3>* ring) {
  for (int j = 0; j < 12; ++j) {
    const double a = j * kRingStep;
    ring->push_back(transformPoint(frame.pointAt(std::sin(a) * radius, std::cos(a) * radius, 0.0), world));
  }
}

}  // namespace

void PathGeometry::clear() {
  ringPoints.clear();
  flowStartPoints.clear();
  flowEndPoints.clear();
}

std::vector<double> pathSampleParameters(double u0, double u1) {
  std::vector<double> params;
  const double n = 5.0 * (u1 - u0);
  if (!(n > 0.0) || !std::isfinite(n)) return params;
  const double step = (u1 - u0) / n;
  // A tiny allowance keeps a length such as 0.19999… (for 0.2) from losing its last sample.
  const int count = static_cast<int>(std::min(n + 1e-9, 1e6));
  double u = u0;
  for (int i = 0; i <= count; ++i) {
    if (i == 0) u += 0.01;
    if (i == count) u -= 0.02;
    params.push_back(u);
    u += step;
  }
  return params;
}

Frame pathFrame(const CurveFrameSample& sample) {
  Frame f;
  f.origin = sample.point;
  const double tangentLength = isFinite(sample.tangent) ? length(sample.tangent) : 0.0;
  f.z = tangentLength > 0.0 ? sample.tangent * (1.0 / tangentLength) : Vec3{0.0, 0.0, 1.0};
  if (!across(sample.normal, f.z, &f.x) && !across(Vec3{0.0, 1.0, 0.0}, f.z, &f.x)) {
    across(Vec3{1.0, 0.0, 0.0}, f.z, &f.x);
  }
  f.y = cross(f.z, f.x);
  return f;
}

void samplePathCurve(double u0, double u1, const PathCurveQuery& curve, const Matrix44& world, float flowWidth,
                     float flowEdge, float flowLen, PathGeometry* out) {
  const double fw = flowWidth;
  double inner = static_cast<double>(flowWidth) - static_cast<double>(flowEdge);
  if (inner <= 0.0) inner = 0.01;
  for (double u : pathSampleParameters(u0, u1)) {
    const Frame frame = pathFrame(curve(u));
    appendRing(frame, world, fw, &out->ringPoints);
    for (int j = 0; j < 4; ++j) {
      const double a = j * 90 * kDegreesToRadians;
      const double x = std::sin(a) * fw, y = std::cos(a) * fw;
      out->flowEndPoints.push_back(transformPoint(frame.pointAt(x, y, flowLen), world));
      out->flowStartPoints.push_back(transformPoint(frame.pointAt(x, y, 0.0), world));
    }
    appendRing(frame, world, inner, &out->ringPoints);
  }
}

}  // namespace throng
