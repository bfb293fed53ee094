#pragma once
/// The crossroad's lanes and light, host-free. A crossing is centred on its node's origin: three
/// or four sockets (angles about Y, measured from +Z towards +X) where roads join, a crosswalk ring
/// and a car-stop ring. Each socket has three lanes; lane l of socket i runs from socket i to the
/// exit socket laneTarget(...) as 100 points on the plane y = 0 of the node's local space. All of
/// it is computed in single precision, as the draw and the sensors compute it.

#include "core/Numeric.h"

#include <array>
#include <vector>

namespace throng {

enum class SocketType { kXCross = 0, kTCross = 1 };
enum class FreeSide { kLeftFree = 0, kRightFree = 1 };

/// A crossroad's attributes (angles in degrees, as the node holds them).
struct CrossroadSettings {
  float radius = 1.0f;
  float crosswalkRatio = 0.5f;
  float carStopRatio = 0.2f;
  float roadWidth = 10.0f;  ///< lane spacing, degrees of arc
  SocketType socketType = SocketType::kXCross;
  FreeSide leftRight = FreeSide::kLeftFree;
  std::array<float, 4> socketDegrees = {0.0f, 90.0f, 180.0f, 270.0f};
};

constexpr int kLanesPerSocket = 3;
constexpr int kLaneCount = 12;
constexpr int kPointsPerLane = 100;

/// Lane s * 3 + l: empty, or exactly kPointsPerLane points (x, 0, z).
using CrossroadLanes = std::array<std::vector<Float3>, kLaneCount>;

/// The derived sizes and angles of a crossing.
struct CrossroadLayout {
  float outerRadius = 0.0f;  ///< R = radius crosswalkRatio + radius: where every lane begins and ends
  float crosswalk = 0.0f;    ///< c = crosswalkRatio radius
  float stopRadius = 0.0f;   ///< (1 - carStopRatio) R
  std::array<float, 4> sockets = {};  ///< radians; socket 0 raised by 6.282 when negative
  float laneSpacing = 0.0f;  ///< roadWidth in radians, negated for "rightFree"
  int socketCount = 4;       ///< 4 for "XCross", 3 for "TCross"
};
CrossroadLayout crossroadLayout(const CrossroadSettings& settings);

/// The exit socket of lane `lane` (0 to 2) of socket `socket`; -1 for a socket or lane the crossing
/// does not have (socket 3 of a "TCross").
int laneTarget(SocketType type, FreeSide side, int socket, int lane);

/// Builds the lanes of every socket in use; the other lanes stay empty. A lane runs on an arc about
/// the crossing point of the lines through its entry and exit points, across their sockets, swept
/// the short way round with its radius blending from the entry's to the exit's; where those lines
/// are parallel (a lane straight across to the opposite socket) it is the straight segment from the
/// entry to the exit. Either way the first point is the entry point on the circle of radius R and
/// the last lies one hundredth of the way before the exit point.
CrossroadLanes buildCrossroadLanes(const CrossroadSettings& settings);

/// The answer to a traffic query (socket, lane, t along the lane): point k = trunc(t 100) of that
/// lane, k lowered to 99 when larger. False (and *point untouched) for a socket outside 0 to 3, a
/// lane outside 0 to 2, a lane that is not built, a k below 0 (t at or below -0.01) or a value
/// that is not a finite number.
bool trafficLanePoint(const CrossroadLanes& lanes, float socket, float lane, float t, Float3* point);

/// The light phase at `time` (frames): trunc(time) divided by the period lightChangeFrame +
/// lightChangeOffset taken as a 16-bit number, truncated toward zero, and taken as a 16-bit number
/// again. Sockets 0 and 2 have green in even phases. A period of 0 (which the attributes' limits
/// do not allow, but a connection can bring) never changes: phase 0.
int crossroadLightPhase(double time, int lightChangeFrame, int lightChangeOffset);
/// True when the phase is odd.
inline bool isOddLightPhase(int phase) { return (phase & 1) != 0; }

}  // namespace throng
