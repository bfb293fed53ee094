// The crossroad: its derived radii and angles, the lane-target tables, the lanes of the default
// crossings (straight lanes included), traffic queries and the light phase.

#include "world/CrossroadLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace throng;

float distance2D(const Float3& a, float x, float z) {
  return std::hypot(a[0] - x, a[2] - z);
}

TEST(CrossroadLanes, LayoutOfACrossing) {
  CrossroadSettings s;
  s.radius = 10.0f;
  s.socketDegrees = {-90.0f, 90.0f, 180.0f, 270.0f};
  CrossroadLayout l = crossroadLayout(s);
  EXPECT_FLOAT_EQ(l.outerRadius, 15.0f);
  EXPECT_FLOAT_EQ(l.crosswalk, 5.0f);
  EXPECT_FLOAT_EQ(l.stopRadius, 12.0f);
  EXPECT_NEAR(l.sockets[0], -90 * 0.01745 + 6.282, 1e-5);  // only socket 0 wraps
  EXPECT_NEAR(l.sockets[1], 90 * 0.01745, 1e-6);
  EXPECT_NEAR(l.laneSpacing, 10 * 0.01745, 1e-7);
  EXPECT_EQ(l.socketCount, 4);
  s.leftRight = FreeSide::kRightFree;
  s.socketType = SocketType::kTCross;
  l = crossroadLayout(s);
  EXPECT_NEAR(l.laneSpacing, -10 * 0.01745, 1e-7);
  EXPECT_EQ(l.socketCount, 3);
}

TEST(CrossroadLanes, LaneTargetTables) {
  struct Case {
    SocketType type;
    FreeSide side;
    int targets[4][3];
  };
  const Case cases[] = {
      {SocketType::kXCross, FreeSide::kLeftFree, {{3, 2, 1}, {0, 3, 2}, {1, 0, 3}, {2, 1, 0}}},
      {SocketType::kXCross, FreeSide::kRightFree, {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}}},
      {SocketType::kTCross, FreeSide::kLeftFree, {{2, 2, 1}, {0, 2, 2}, {1, 0, 0}, {-1, -1, -1}}},
      {SocketType::kTCross, FreeSide::kRightFree, {{1, 2, 2}, {2, 0, 0}, {0, 0, 1}, {-1, -1, -1}}},
  };
  for (const Case& c : cases) {
    for (int socket = 0; socket < 4; ++socket) {
      for (int lane = 0; lane < 3; ++lane)
        EXPECT_EQ(laneTarget(c.type, c.side, socket, lane), c.targets[socket][lane]) << socket << " " << lane;
    }
  }
  EXPECT_EQ(laneTarget(SocketType::kXCross, FreeSide::kLeftFree, 4, 0), -1);
  EXPECT_EQ(laneTarget(SocketType::kXCross, FreeSide::kLeftFree, 0, 3), -1);
}

// Lane points go from the entry point on the circle of radius R, in small steps, to one hundredth
// of the way before the exit point.
void expectLaneRunsFromEntryToExit(const CrossroadSettings& s, int socket, int lane) {
  SCOPED_TRACE(testing::Message() << "socket " << socket << " lane " << lane);
  const CrossroadLanes lanes = buildCrossroadLanes(s);
  const std::vector<Float3>& points = lanes[static_cast<size_t>(socket * 3 + lane)];
  ASSERT_EQ(points.size(), 100u);
  const CrossroadLayout l = crossroadLayout(s);
  const int exit = laneTarget(s.socketType, s.leftRight, socket, lane);
  const float k = 0.5f + lane;
  const float in = l.sockets[socket] + k * l.laneSpacing, out = l.sockets[exit] - k * l.laneSpacing;
  const float r = l.outerRadius;
  EXPECT_NEAR(points[0][0], std::sin(in) * r, 2e-5);  // single precision through the arc's centre
  EXPECT_NEAR(points[0][2], std::cos(in) * r, 2e-5);
  float travelled = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    EXPECT_EQ(points[i][1], 0.0f);
    const float step = distance2D(points[i], points[i - 1][0], points[i - 1][2]);
    EXPECT_LT(step, 0.1f * r);
    travelled += step;
  }
  const float left = distance2D(points.back(), std::sin(out) * r, std::cos(out) * r);
  EXPECT_GT(left, 0.0f);
  EXPECT_LT(left, 2.5f * travelled / 99.0f);
}

TEST(CrossroadLanes, DefaultFourWayCrossingHasEveryLaneStraightOnesIncluded) {
  CrossroadSettings s;
  const CrossroadLanes lanes = buildCrossroadLanes(s);
  for (int socket = 0; socket < 4; ++socket) {
    for (int lane = 0; lane < 3; ++lane) expectLaneRunsFromEntryToExit(s, socket, lane);
  }
  // Lane 1 of socket 0 runs straight across to socket 2: x stays put while z goes from +R to -R.
  const std::vector<Float3>& straight = lanes[1];
  const float r = 1.5f, in = 1.5f * 10 * 0.01745f;
  for (const Float3& p : straight) EXPECT_NEAR(p[0], std::sin(in) * r, 1e-3);
  EXPECT_NEAR(straight[0][2], std::cos(in) * r, 1e-6);
  EXPECT_NEAR(straight[99][2], std::cos(in) * r * (1 - 0.99f * 2), 1e-3);
}

TEST(CrossroadLanes, TCrossBuildsItsThreeSocketsAndLeavesSocketThreeEmpty) {
  for (FreeSide side : {FreeSide::kLeftFree, FreeSide::kRightFree}) {
    CrossroadSettings s;
    s.socketType = SocketType::kTCross;
    s.leftRight = side;
    const CrossroadLanes lanes = buildCrossroadLanes(s);
    for (int socket = 0; socket < 3; ++socket) {
      for (int lane = 0; lane < 3; ++lane) expectLaneRunsFromEntryToExit(s, socket, lane);
    }
    for (int lane = 9; lane < 12; ++lane) EXPECT_TRUE(lanes[static_cast<size_t>(lane)].empty());
  }
}

TEST(CrossroadLanes, RightFreeMovesTheLanesToTheOtherSide) {
  CrossroadSettings s;
  s.leftRight = FreeSide::kRightFree;
  const CrossroadLanes lanes = buildCrossroadLanes(s);
  // Lane 0 of socket 0 enters at -5 degrees (x < 0) and turns to socket 1.
  EXPECT_LT(lanes[0][0][0], 0.0f);
  expectLaneRunsFromEntryToExit(s, 0, 0);
  expectLaneRunsFromEntryToExit(s, 2, 2);
}

TEST(CrossroadLanes, TrafficQueries) {
  CrossroadSettings s;
  const CrossroadLanes lanes = buildCrossroadLanes(s);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float socket, lane, t;
    int point;  // -1: no answer
  };
  const Case cases[] = {
      {0, 0, 0.5f, 50},  {0, 0, 1.0f, 99},   {0, 0, 3.0f, 99},   {0, 0, -0.005f, 0}, {0, 0, -0.02f, -1},
      {0, 0, -0.01f, -1}, {3.7f, 2.9f, 0.25f, 25}, {4, 0, 0.5f, -1}, {0, 3, 0.5f, -1}, {-1, 0, 0.5f, -1},
      {nan, 0, 0.5f, -1}, {0, 0, nan, -1},   {1e30f, 0, 0.5f, -1}, {0, 0, 1e30f, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.socket << " " << c.lane << " " << c.t);
    Float3 p{-7, -7, -7};
    const bool answered = trafficLanePoint(lanes, c.socket, c.lane, c.t, &p);
    ASSERT_EQ(answered, c.point >= 0);
    if (answered) {
      const Float3& expected = lanes[static_cast<size_t>(int(c.socket) * 3 + int(c.lane))][static_cast<size_t>(c.point)];
      EXPECT_EQ(p, expected);
    }
  }
  CrossroadSettings t;
  t.socketType = SocketType::kTCross;
  Float3 p;
  EXPECT_FALSE(trafficLanePoint(buildCrossroadLanes(t), 3, 0, 0.5f, &p));
  EXPECT_FALSE(trafficLanePoint(CrossroadLanes(), 0, 0, 0.5f, &p));  // never built
}

TEST(CrossroadLanes, LightPhases) {
  struct Case {
    double time;
    int frame, offset, phase;
  };
  const Case cases[] = {
      {0, 500, 0, 0},     {499.9, 500, 0, 0},  {500, 500, 0, 1},    {999, 500, 0, 1},  {1000, 500, 0, 2},
      {1500, 500, 0, 3},  {-499, 500, 0, 0},   {-500, 500, 0, -1},  {599, 500, 100, 0}, {600, 500, 100, 1},
      {1199, 500, 100, 1}, {1200, 500, 100, 2},
      // A period of 0 never changes.
      {1000, 0, 0, 0},    {1000, 100, -100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crossroadLightPhase(c.time, c.frame, c.offset), c.phase) << c.time << " " << c.frame << "+" << c.offset;
  }
  EXPECT_FALSE(isOddLightPhase(crossroadLightPhase(499, 500, 0)));
  EXPECT_TRUE(isOddLightPhase(crossroadLightPhase(-500, 500, 0)));
  EXPECT_EQ(crossroadLightPhase(std::numeric_limits<double>::infinity(), 500, 0), 0);
}

}  // namespace
