#pragma once
/// How host geometry becomes RenderMan's layout, on plain arrays: the reversed winding of every
/// face, texture coordinates with t flipped, NURBS knot vectors with their end knots repeated once
/// more, trim control vertices in RenderMan's u/v order, motion vectors between two samples and
/// the comparison of two samples' floats. Host-free.

#include <cstddef>
#include <vector>

namespace throng {

/// For faces of `faceVertexCounts` vertices each, the host face-vertex position (counted over all
/// faces) of every face-vertex in the order RenderMan receives them: each face from its last
/// face-vertex to its first. A host face (a, b, c, d) is thus stored as (d, c, b, a). Counts below
/// 1 add nothing.
std::vector<int> reversedFaceVertexOrder(const std::vector<int>& faceVertexCounts);

/// The RenderMan texture coordinate (s, t) of a host UV (u, v): s = u, t = 1 - v.
inline void stFromUv(float u, float v, float* s, float* t) {
  *s = u;
  *t = 1.0f - v;
}

/// A host knot vector (degree + CVs - 1 values) as RenderMan takes it (CVs + order values): the
/// first value repeated once more in front and the last once more at the end. (0 0 0 1 1 1) gives
/// (0 0 0 0 1 1 1 1). Empty for an empty vector.
std::vector<float> extendKnots(const std::vector<double>& hostKnots);

/// A trim curve's control vertex (x, y, w), x the host u and y the host v, as RenderMan's
/// homogeneous (u, v, w): u = y * w, v = x * w (the surface's directions are swapped).
struct TrimVertex {
  float u, v, w;
};
TrimVertex trimVertexFromHost(double x, double y, double w);

/// One vector per point, next[i] - points[i] (three floats each), for two samples of the same
/// points; empty when the two arrays differ in length, so that a sample whose topology changed
/// carries no motion.
std::vector<float> motionVectors(const std::vector<float>& points, const std::vector<float>& nextPoints);

/// True when both arrays have `count` values each equal within 0.0001 (nearlyEqual).
bool floatsNearlyEqual(const float* a, const float* b, std::size_t count);
bool floatsNearlyEqual(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace throng
