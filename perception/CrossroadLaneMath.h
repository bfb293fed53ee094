#pragma once
// The lanes of a crossroad as its sensing sees them: which entry lane an agent takes when it
// enters the crossroad circle, and where that lane leads. A crossroad has 3 or 4 sockets (roads
// that meet it) at fixed bearings around its centre; each socket carries three entry lanes side by
// side, `laneWidth` radians apart, on the driving side's half of the socket.

namespace throng {

/// Socket and lane an agent drives on; -1 and -1 for inside the crossroad but on no entry lane.
struct CrossroadLane {
  int socket = -1;
  int lane = -1;
};

/// The entry lane at bearing `h` (radians in [0, 2 pi), measured around the crossroad centre as
/// headingAngle measures it), for sockets at `socketAngles` (radians, the first raised into
/// [0, 2 pi)), `socketCount` sockets (3 or 4), driving side `side` (0 or 1) and lane width
/// `laneWidth` (radians). Socket j takes the bearings from its angle up to three lane widths on
/// the driving side, the far edge left out so that the lane number stays 0 to 2; bearings just
/// past 2 pi count for socket 0 when its angle lies near 2 pi (and just below 0 on side 1). The
/// first socket that takes the bearing wins. A lane width that is not positive gives no lane.
CrossroadLane chooseCrossroadLane(float h, const float socketAngles[4], int socketCount, int side,
                                  float laneWidth);

/// The socket that lane `lane` of socket `socket` leads to, for `socketCount` sockets and driving
/// side `side`; -1 for a socket or lane outside the crossroad's table. On a 3-socket crossroad no
/// lane leads to socket 3: those lanes lead to the socket the table names in its place.
int crossroadExitSocket(int socket, int lane, int socketCount, int side);

}  // namespace throng
