/*
 * Flattens host geometry into the float and integer arrays that the RenderMan calls take. The
 * functions keep no state and hand back new values, so the order of calls is free.
 */
#include "render/RibConversions.h"

#include "core/Numeric.h"

namespace throng {

std::vector<int> reversedFaceVertexOrder(const std::vector<int>& faceVertexCounts) {
  std::vector<int> order;
  // Position of the current face's first face-vertex among the host's face-vertices. Counts (4, 3)
  // give 3 2 1 0, then 6 5 4 with `first` at 4.
  int first = 0;
  for (int count : faceVertexCounts) {
    if (count < 1) continue;
    for (int k = count - 1; k >= 0; --k) order.push_back(first + k);
    first += count;
  }
  return order;
}

std::vector<float> extendKnots(const std::vector<double>& hostKnots) {
  std::vector<float> out;
  if (hostKnots.empty()) return out;
  out.reserve(hostKnots.size() + 2);
  out.push_back(static_cast<float>(hostKnots.front()));
  for (double k : hostKnots) out.push_back(static_cast<float>(k));
  out.push_back(static_cast<float>(hostKnots.back()));
  return out;
}

TrimVertex trimVertexFromHost(double x, double y, double w) {
  // Both coordinates are multiplied by the weight as they swap: (0.25, 0.5, 2) becomes u = 1, v =
  // 0.5, w = 2.
  return {static_cast<float>(y * w), static_cast<float>(x * w), static_cast<float>(w)};
}

std::vector<float> motionVectors(const std::vector<float>& points, const std::vector<float>& nextPoints) {
  std::vector<float> out;
  if (points.size() != nextPoints.size()) return out;
  out.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = nextPoints[i] - points[i];
  return out;
}

bool floatsNearlyEqual(const float* a, const float* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!nearlyEqual(a[i], b[i])) return false;
  }
  return true;
}

bool floatsNearlyEqual(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && floatsNearlyEqual(a.data(), b.data(), a.size());
}

}  // namespace throng
