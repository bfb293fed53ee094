#pragma once
/// The numbers behind the drawings of the physics helper nodes: the dashed limit arcs and twist
/// arcs of HrdPhyJoint and the colour palette of HrdPhyDebug. Plain functions.

#include <array>

namespace throng {

/// Degrees to radians as the drawings convert limits.
constexpr float kJointDegree = 0.01745f;
/// Half the period of a dashed arc (a dash, or the gap after it): 3 degrees.
constexpr float kDashStep = 0.05235f;
/// At most this many dashes an arc, and this many steps a twist arc.
constexpr int kMaxArcPieces = 30;

/// The number of pieces of an arc from 0 to `limit` radians whose pieces start 6 degrees apart:
/// the piece at 0 always, then each next one while its start does not exceed the limit, at most
/// kMaxArcPieces. For a dashed limit arc the pieces are 3-degree dashes; for a twist arc they are
/// 6-degree steps, which thus end at the first step beyond the limit.
inline int arcPieceCount(float limit) {
  int n = 1;
  while (n < kMaxArcPieces && static_cast<float>(n) * 2.0f * kDashStep <= limit) ++n;
  return n;
}

/// The HrdPhyDebug draw colour of a palette index (indices outside 0 to 14: (0.41, 0.67, 1.0)).
std::array<float, 3> phyDebugColor(int index);

}  // namespace throng
