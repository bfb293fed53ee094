#pragma once
/// The path's tube, host-free: rings and flow lines around a curve, in world space.
///
/// Samples: count + 1 of them (count = 5 (u1 - u0) truncated), 0.2 knot units apart from
/// u0 + 0.01, the last pulled back to u1 - 0.01; a domain shorter than 0.2 gives the one sample
/// u0 - 0.01, and a zero-length domain none. At each sample the frame has z along the tangent and
/// x along the part of the curve normal across it; the tube is drawn in that frame placed by the
/// curve's world matrix: an outer ring of 12 points at radius flowWidth, the four flow lines from
/// that radius at 0, 90, 180 and 270 degrees, flowLen long, and an inner ring at flowWidth -
/// flowEdge (0.01 when that is not above 0).

#include "world/WorldMath.h"

#include <functional>
#include <vector>

namespace throng {

/// The curve at a parameter, in its object space: point, tangent and normal (any lengths).
struct CurveFrameSample {
  Vec3 point;
  Vec3 tangent;
  Vec3 normal;
};
using PathCurveQuery = std::function<CurveFrameSample(double u)>;

/// What the path draws, in world space: 24 ring points a sample (the outer 12, then the inner 12)
/// and four flow lines a sample (flowStartPoints[k] to flowEndPoints[k]).
struct PathGeometry {
  std::vector<Vec3> ringPoints, flowStartPoints, flowEndPoints;
  void clear();
};

/// The parameters of the samples (see above).
std::vector<double> pathSampleParameters(double u0, double u1);

/// The frame of a sample. Where the normal has no usable part across the tangent (a straight
/// stretch, a degree-1 curve, a zero or non-finite normal), world up stands in for it, and +X
/// where the tangent itself is vertical; a zero tangent gives +Z.
Frame pathFrame(const CurveFrameSample& sample);

/// Appends the tube of the curve to *out; `world` is the curve's world matrix.
void samplePathCurve(double u0, double u1, const PathCurveQuery& curve, const Matrix44& world, float flowWidth,
                     float flowEdge, float flowLen, PathGeometry* out);

}  // namespace throng
