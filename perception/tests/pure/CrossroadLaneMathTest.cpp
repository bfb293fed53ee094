#include "perception/CrossroadLaneMath.h"

#include <gtest/gtest.h>

namespace throng {
namespace {

constexpr float kWidth = 0.1f;  // lane width in radians

TEST(CrossroadLanes, AnEntryBearingPicksTheSocketAndLaneOnTheDrivingSide) {
  const float sockets[4] = {0.5f, 2.0f, 3.5f, 5.0f};
  struct Case {
    float h;
    int side;
    int socket;
    int lane;
  };
  const Case cases[] = {
      // Side 0: the three lanes lie above the socket's angle.
      {0.5f, 0, 0, 0}, {0.55f, 0, 0, 0}, {0.65f, 0, 0, 1}, {0.75f, 0, 0, 2}, {2.25f, 0, 1, 2},
      {0.45f, 0, -1, -1}, {1.0f, 0, -1, -1},
      // Side 1: below it.
      {0.5f, 1, 0, 0}, {0.45f, 1, 0, 0}, {0.25f, 1, 0, 2}, {4.95f, 1, 3, 0}, {0.55f, 1, -1, -1},
      // The far edge belongs to no lane: the lane number never reaches 3.
      {sockets[0] + 3.0f * kWidth, 0, -1, -1}, {sockets[0] - 3.0f * kWidth, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " side " << c.side);
    const CrossroadLane lane = chooseCrossroadLane(c.h, sockets, 4, c.side, kWidth);
    EXPECT_EQ(lane.socket, c.socket);
    EXPECT_EQ(lane.lane, c.lane);
  }
}

TEST(CrossroadLanes, SocketZeroNearTheFullCircleTakesBearingsJustPastIt) {
  // Driving side 0 with socket 0 just below 2 pi: a bearing just above 0 counts as h + 2 pi.
  const float high[4] = {6.2f, 1.5f, 3.0f, 4.5f};
  const CrossroadLane past = chooseCrossroadLane(0.05f, high, 4, 0, kWidth);
  EXPECT_EQ(past.socket, 0);
  EXPECT_EQ(past.lane, 1);  // 0.05 + 6.28319 - 6.2 = 0.133
  // Side 1 with socket 0 just above 0: a bearing just below 2 pi counts as h - 2 pi.
  const float low[4] = {0.1f, 1.5f, 3.0f, 4.5f};
  const CrossroadLane before = chooseCrossroadLane(6.2f, low, 4, 1, kWidth);
  EXPECT_EQ(before.socket, 0);
  EXPECT_EQ(before.lane, 1);  // 0.1 - (6.2 - 6.28319) = 0.183
  // Only socket 0 wraps.
  const float third[4] = {1.0f, 2.0f, 6.2f, 4.5f};
  EXPECT_EQ(chooseCrossroadLane(0.05f, third, 4, 0, kWidth).socket, -1);
}

TEST(CrossroadLanes, ThreeSocketsAndWidthsThatAreNotPositive) {
  const float sockets[4] = {0.5f, 2.0f, 3.5f, 5.0f};
  EXPECT_EQ(chooseCrossroadLane(5.05f, sockets, 3, 0, kWidth).socket, -1);  // socket 3 is not there
  EXPECT_EQ(chooseCrossroadLane(0.5f, sockets, 4, 0, 0.0f).socket, -1);
  EXPECT_EQ(chooseCrossroadLane(0.5f, sockets, 4, 0, -0.1f).socket, -1);
}

TEST(CrossroadLanes, ExitSocketsFollowTheTableOfEachDrivingSide) {
  const int side0[4][3] = {{3, 2, 1}, {0, 3, 2}, {1, 0, 3}, {2, 1, 0}};
  const int side1[4][3] = {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}};
  for (int s = 0; s < 4; ++s) {
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(crossroadExitSocket(s, l, 4, 0), side0[s][l]) << s << " " << l;
      EXPECT_EQ(crossroadExitSocket(s, l, 4, 1), side1[s][l]) << s << " " << l;
    }
  }
  // Three sockets: no lane leads to socket 3.
  const int three0[3][3] = {{2, 2, 1}, {0, 2, 2}, {1, 0, 0}};
  const int three1[3][3] = {{1, 2, 2}, {2, 0, 0}, {0, 0, 1}};
  for (int s = 0; s < 3; ++s) {
    for (int l = 0; l < 3; ++l) {
      EXPECT_EQ(crossroadExitSocket(s, l, 3, 0), three0[s][l]) << s << " " << l;
      EXPECT_EQ(crossroadExitSocket(s, l, 3, 1), three1[s][l]) << s << " " << l;
    }
  }
  EXPECT_EQ(crossroadExitSocket(-1, 0, 4, 0), -1);
  EXPECT_EQ(crossroadExitSocket(0, 3, 4, 0), -1);
  EXPECT_EQ(crossroadExitSocket(4, 0, 4, 1), -1);
  EXPECT_EQ(crossroadExitSocket(3, 0, 3, 0), -1);
  EXPECT_EQ(crossroadExitSocket(0, -1, 4, 1), -1);
}

}  // namespace
}  // namespace throng
