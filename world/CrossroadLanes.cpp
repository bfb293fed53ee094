#include "world/CrossroadLanes.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace throng {
namespace {

constexpr float kDegrees = static_cast<float>(kDegreesToRadians);
constexpr float kPiF = 3.14159f;
constexpr float kTwoPiF = 6.28319f;
constexpr float kNegativeSocketWrap = 6.282f;

// Each row: the exit sockets of lanes 0, 1 and 2 of sockets 0 to 3 (-1: no such socket).
constexpr int kTargets[2][2][4][3] = {
    // XCross
    {{{3, 2, 1}, {0, 3, 2}, {1, 0, 3}, {2, 1, 0}},    // leftFree
     {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}}},   // rightFree
    // TCross
    {{{2, 2, 1}, {0, 2, 2}, {1, 0, 0}, {-1, -1, -1}},  // leftFree
     {{1, 2, 2}, {2, 0, 0}, {0, 0, 1}, {-1, -1, -1}}},  // rightFree
};

// The angle of (x, z) about Y from +Z towards +X, 0 up to 2 pi.
float headingOf2D(float x, float z) {
  const float len = std::sqrt(x * x + z * z);
  if (!(len > 0.0f)) return 0.0f;
  float c = z / len;
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  const float angle = std::acos(c);
  return x < 0.0f ? kTwoPiF - angle : angle;
}

// A line through `p` along `direction`.
Float3 lineAlong(const Float2& p, const Float2& direction) {
  return lineThroughPoints2D(p, Float2{p[0] + direction[0], p[1] + direction[1]});
}

// Direction (x, z) of the line through a point across a socket whose direction is (a, b).
Float2 acrossSocket(float a, float b) {
  if (std::fabs(a) < 0.001f) return {1.0f, 0.0f};
  if (std::fabs(b) < 0.001f) return {0.0f, 1.0f};
  return {-b / a, 1.0f};
}

void buildLane(const CrossroadLayout& layout, int socket, int lane, int exit, std::vector<Float3>* points) {
  const float offset = 0.5f + static_cast<float>(lane);
  const float entryAngle = layout.sockets[socket] + offset * layout.laneSpacing;
  const float exitAngle = layout.sockets[exit] - offset * layout.laneSpacing;
  const float r = layout.outerRadius;
  const Float2 p1{std::sin(entryAngle) * r, std::cos(entryAngle) * r};
  const Float2 p2{std::sin(exitAngle) * r, std::cos(exitAngle) * r};
  const float h = -std::sin(layout.sockets[socket]), g = -std::cos(layout.sockets[socket]);
  const float f = std::sin(layout.sockets[exit]), e = std::cos(layout.sockets[exit]);
  const Float2 entryDirection = acrossSocket(h, g);
  const Float2 exitDirection = acrossSocket(f, e);

  points->clear();
  points->reserve(kPointsPerLane);
  bool found = false;
  Float2 centre{0.0f, 0.0f};
  if (std::fabs(exitDirection[0] * h + exitDirection[1] * g) >= 0.01f) {
    centre = intersectLines2D(lineAlong(p1, entryDirection), lineAlong(p2, exitDirection), &found);
  }
  if (!found) {
    // Parallel lines: the lane goes straight across.
    for (int k = 0; k < kPointsPerLane; ++k) {
      const float t = static_cast<float>(k) * 0.01f;
      points->push_back({p1[0] * (1.0f - t) + p2[0] * t, 0.0f, p1[1] * (1.0f - t) + p2[1] * t});
    }
    return;
  }
  const float q1x = p1[0] - centre[0], q1z = p1[1] - centre[1];
  const float q2x = p2[0] - centre[0], q2z = p2[1] - centre[1];
  const float start = headingOf2D(q1x, q1z);
  float sweep = headingOf2D(q2x, q2z) - start;
  if (sweep > kPiF) {
    sweep = -(kTwoPiF - sweep) * 0.01f;
  } else if (sweep < -kPiF) {
    sweep = (sweep + kTwoPiF) * 0.01f;
  } else {
    sweep = sweep * 0.01f;
  }
  const float entryRadius = std::sqrt(q1x * q1x + q1z * q1z);
  const float exitRadius = std::sqrt(q2x * q2x + q2z * q2z);
  for (int k = 0; k < kPointsPerLane; ++k) {
    const float a = start + static_cast<float>(k) * sweep;
    const float t = static_cast<float>(k) * 0.01f;
    const float sa = std::sin(a), ca = std::cos(a);
    points->push_back({(sa * entryRadius + centre[0]) * (1.0f - t) + (sa * exitRadius + centre[0]) * t, 0.0f,
                       (ca * entryRadius + centre[1]) * (1.0f - t) + (ca * exitRadius + centre[1]) * t});
  }
}

// v truncated toward zero when it is a finite number inside [lo, hi]; false otherwise.
bool truncatedWithin(float v, int lo, int hi, int* out) {
  if (!std::isfinite(v)) return false;
  const float t = std::trunc(v);
  if (t < static_cast<float>(lo) || t > static_cast<float>(hi)) return false;
  *out = static_cast<int>(t);
  return true;
}

}  // namespace

CrossroadLayout crossroadLayout(const CrossroadSettings& s) {
  CrossroadLayout layout;
  layout.outerRadius = s.radius * s.crosswalkRatio + s.radius;
  layout.crosswalk = s.crosswalkRatio * s.radius;
  layout.stopRadius = (1.0f - s.carStopRatio) * layout.outerRadius;
  for (int i = 0; i < 4; ++i) layout.sockets[i] = s.socketDegrees[i] * kDegrees;
  if (layout.sockets[0] < 0.0f) layout.sockets[0] += kNegativeSocketWrap;
  layout.laneSpacing = s.roadWidth * kDegrees;
  if (s.leftRight == FreeSide::kRightFree) layout.laneSpacing = -layout.laneSpacing;
  layout.socketCount = s.socketType == SocketType::kTCross ? 3 : 4;
  return layout;
}

int laneTarget(SocketType type, FreeSide side, int socket, int lane) {
  if (socket < 0 || socket > 3 || lane < 0 || lane > 2) return -1;
  return kTargets[type == SocketType::kTCross ? 1 : 0][side == FreeSide::kRightFree ? 1 : 0][socket][lane];
}

CrossroadLanes buildCrossroadLanes(const CrossroadSettings& settings) {
  CrossroadLanes lanes;
  const CrossroadLayout layout = crossroadLayout(settings);
  for (int socket = 0; socket < layout.socketCount; ++socket) {
    for (int lane = 0; lane < kLanesPerSocket; ++lane) {
      const int exit = laneTarget(settings.socketType, settings.leftRight, socket, lane);
      if (exit >= 0) buildLane(layout, socket, lane, exit, &lanes[socket * kLanesPerSocket + lane]);
    }
  }
  return lanes;
}

bool trafficLanePoint(const CrossroadLanes& lanes, float socket, float lane, float t, Float3* point) {
  int s = 0, l = 0, k = 0;
  if (!truncatedWithin(socket, 0, 3, &s) || !truncatedWithin(lane, 0, 2, &l)) return false;
  const float scaled = t * 100.0f;
  if (!std::isfinite(scaled) || std::trunc(scaled) < 0.0f) return false;
  k = scaled >= static_cast<float>(kPointsPerLane - 1) ? kPointsPerLane - 1 : static_cast<int>(scaled);
  const std::vector<Float3>& points = lanes[static_cast<size_t>(s * kLanesPerSocket + l)];
  if (points.size() != static_cast<size_t>(kPointsPerLane)) return false;
  *point = points[static_cast<size_t>(k)];
  return true;
}

int crossroadLightPhase(double time, int lightChangeFrame, int lightChangeOffset) {
  const int16_t period = static_cast<int16_t>(lightChangeFrame + lightChangeOffset);
  if (period == 0 || !std::isfinite(time)) return 0;
  const double whole = std::trunc(time);
  const long frame = whole > static_cast<double>(INT_MAX) ? INT_MAX
                     : whole < static_cast<double>(INT_MIN) ? INT_MIN
                                                            : static_cast<long>(whole);
  return static_cast<int16_t>(frame / period);
}

}  // namespace throng
