#include "perception/CrossroadLaneMath.h"

#include <algorithm>

namespace throng {

namespace {

constexpr float kHalfCircle = 3.14159f;
constexpr float kCircle = 6.28319f;

// Exit sockets by driving side, entry socket and lane.
constexpr int kExits[2][4][3] = {
    {{3, 2, 1}, {0, 3, 2}, {1, 0, 3}, {2, 1, 0}},
    {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}},
};

// Where a 3-socket crossroad sends the lanes that lead to socket 3 in the 4-socket table.
int threeSocketExit(int socket, int lane, int side) {
  if (side == 0) {
    if (socket == 0 && lane == 0) return 2;
    if (socket == 1 && lane == 1) return 2;
    if (socket == 2 && lane == 2) return 0;
  } else {
    if (socket == 0 && lane == 2) return 2;
    if (socket == 1 && lane == 1) return 0;
    if (socket == 2 && lane == 0) return 0;
  }
  return -1;
}

}  // namespace

CrossroadLane chooseCrossroadLane(float h, const float socketAngles[4], int socketCount, int side,
                                  float laneWidth) {
  CrossroadLane none;
  if (!(laneWidth > 0.0f)) return none;
  const int count = std::min(std::max(socketCount, 0), 4);
  const float span = 3.0f * laneWidth;
  for (int j = 0; j < count; ++j) {
    const float a = socketAngles[j];
    float bearing = h;
    float offset;
    bool takes;
    if (side == 0) {
      if (j == 0 && a > kHalfCircle && h < kHalfCircle) bearing = h + kCircle;
      offset = bearing - a;
      takes = a <= bearing && bearing < a + span;
    } else {
      if (j == 0 && a < kHalfCircle && h > kHalfCircle) bearing = h - kCircle;
      offset = a - bearing;
      takes = a - span < bearing && bearing <= a;
    }
    if (!takes) continue;
    CrossroadLane lane;
    lane.socket = j;
    // Rounding may still put the quotient at 3 just inside the far edge.
    lane.lane = std::min(static_cast<int>(offset / laneWidth), 2);
    return lane;
  }
  return none;
}

int crossroadExitSocket(int socket, int lane, int socketCount, int side) {
  if (socket < 0 || socket >= socketCount || socket > 3 || lane < 0 || lane > 2 || (side != 0 && side != 1)) {
    return -1;
  }
  const int exit = kExits[side][socket][lane];
  if (socketCount == 3 && exit == 3) return threeSocketExit(socket, lane, side);
  return exit;
}

}  // namespace throng
