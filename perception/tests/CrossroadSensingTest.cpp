// Agents driving through a crossroad: attaching when they enter its circle, sensing their lane,
// detaching when they leave.

#include "perception/SensorGathering.h"

#include "perception/SensorRequests.h"

#include "perception/tests/SensorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace throng {
namespace {

using sensorfixture::LaneCrossroad;

constexpr float kLaneWidth = 0.1f;
constexpr float kNone = -99999.0f;

// Agent nodes as they are: they keep their crossroad attachment themselves (channel code 21).
class CrossroadSensing : public sensorfixture::SensorSceneTest {
 protected:
  bool realAgents() const override { return true; }

  struct Attachment {
    bool attached = false;
    MObject crossroad;
    int socket = 0;
    int lane = 0;
  };
  static Attachment attachmentOf(const MObject& agent) {
    ChannelData record;
    record.code = 21;
    record.index = 0;
    sendChannelData(agent, &record);
    Attachment a;
    a.attached = record.found != 0;
    a.crossroad = record.objectA;
    a.socket = static_cast<int32_t>(record.intB);
    a.lane = record.intA;
    return a;
  }
  static void attach(const MObject& agent, const MObject& crossroad, int socket, int lane) {
    ChannelData record;
    record.code = 21;
    record.index = 1;
    record.objectA = crossroad;
    record.intB = static_cast<uint32_t>(socket);
    record.intA = lane;
    sendChannelData(agent, &record);
  }

  // A 4-socket crossroad at the origin: radius 10, crosswalk ratio 0.2 (outer radius 12), car-stop
  // ratio 0.1 (car-stop radius 10.8), sockets at 0, 90, 180 and 270 degrees, driving side 0.
  void SetUp() override {
    SensorSceneTest::SetUp();
    crossroad = MFnDependencyNode().create("LaneCrossroad");
    LaneCrossroad& node = *static_cast<LaneCrossroad*>(MFnDependencyNode(crossroad).userNode());
    const float sockets[4] = {0.0f, 1.5708f, 3.14159f, 4.71239f};
    for (int i = 0; i < 4; ++i) node.sockets[i] = sockets[i];
    node.laneWidth = kLaneWidth;
    node.outerRadius = 12.0f;
    context.crossroadNodes.append(crossroad);
    context.crossroadPositions.append(MFloatPoint(0, 0, 0));
    context.crossroadInverseMatrices.append(MMatrix::identity);
    for (float r : {10.0f, 12.0f, 144.0f, 10.8f, 116.64f}) context.crossroadRadii.append(r);
    context.crossroadSocketModes.append(4);
    context.crossroadSocketModes.append(0);
    for (float a : sockets) context.crossroadSockets.append(a);
    context.crossroadSockets.append(kLaneWidth);
    context.crossroadLightPhases.append(1);
    walkers = group("walkers");
  }

  // Puts agent i at `p`, facing the heading `facing` (radians around +Y, 0 facing +Z).
  void place(unsigned int i, const MFloatPoint& p, double facing) {
    MMatrix m;
    m[0][0] = std::cos(facing);
    m[0][2] = -std::sin(facing);
    m[2][0] = std::sin(facing);
    m[2][2] = std::cos(facing);
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
    context.agentMatrices[i] = m;
    context.agentInverseMatrices[i] = m.inverse();
    context.agentPositions[i] = p;
  }

  SensorGatherBuffers step() {
    SensorGatherBuffers buffers;
    MObjectArray groups;
    groups.append(walkers);
    MIntArray ids;
    ids.append(10);
    gatherSensorData(context, groups, ids, MIntArray(), &buffers, -1);
    return buffers;
  }

  static MFloatPoint onCircle(double angle, double radius) {
    return MFloatPoint(static_cast<float>(std::sin(angle) * radius), 0.0f, static_cast<float>(std::cos(angle) * radius));
  }

  MObject crossroad, walkers;
};

// Lane 0 of socket 0 (side 0) enters at bearing 0.05 and leads to socket 3 at 3 pi / 2.
TEST_F(CrossroadSensing, AnAgentDrivingThroughAttachesSensesItsLaneAndDetaches) {
  decision(walkers, {"traffic.x", "traffic.ox", "traffic.green", "traffic.enter"});
  const MObject onLane = addAgent(10, MFloatPoint());
  const MObject beside = addAgent(10, MFloatPoint());
  const double entry = 0.5 * kLaneWidth, exit = 4.71239 - 0.5 * kLaneWidth;

  // Outside the outer circle: nothing, and no attachment.
  place(0, onCircle(entry, 15.0), 3.14159);
  place(1, onCircle(entry, 15.0), 3.14159);
  SensorGatherBuffers far = step();
  EXPECT_EQ(far.trafficX, (std::vector<float>{kNone, kNone}));
  EXPECT_EQ(far.trafficGreen, (std::vector<float>{kNone, kNone}));
  EXPECT_FALSE(attachmentOf(onLane).attached);

  // In the crosswalk ring facing in: "traffic.x" attaches (and senses nothing in this step), the
  // later families see the attachment at once; socket 0's light is green in phase 1.
  place(0, onCircle(entry, 11.5), 3.14159);
  place(1, onCircle(entry, 11.5), 3.14159);
  SensorGatherBuffers ring = step();
  const Attachment entered = attachmentOf(onLane);
  EXPECT_TRUE(entered.attached);
  EXPECT_TRUE(entered.crossroad == crossroad);
  EXPECT_EQ(entered.socket, 0);
  EXPECT_EQ(entered.lane, 0);
  EXPECT_EQ(ring.trafficX[0], kNone);
  EXPECT_NEAR(ring.trafficOX[0], 0.0f, 0.05f);
  EXPECT_EQ(ring.trafficGreen[0], 999.0f);
  EXPECT_EQ(ring.trafficEnter[0], 999.0f);

  // Half way along the lane: on it and facing along it, both values near 0; one unit to the
  // lane's side and turned by 0.3, the offset is 1 and the angle 0.3 the other way.
  const MFloatPoint in = onCircle(entry, 12.0), out = onCircle(exit, 12.0);
  const MFloatPoint middle((in.x + out.x) / 2, 0, (in.z + out.z) / 2);
  const double along = 3.14159 + 3.14159 / 4;  // heading of (-1, 0, -1)
  const MFloatVector side(-0.70711f, 0, 0.70711f);  // (0, 1, 0) x the lane direction
  place(0, middle, along);
  place(1, MFloatPoint(middle.x + side.x, 0, middle.z + side.z), along + 0.3);
  SensorGatherBuffers half = step();
  EXPECT_NEAR(half.trafficX[0], 0.0f, 0.05f);
  EXPECT_NEAR(half.trafficOX[0], 0.0f, 0.01f);
  EXPECT_NEAR(half.trafficX[1], 1.0f, 0.05f);
  EXPECT_NEAR(half.trafficOX[1], -0.3f, 0.01f);
  EXPECT_EQ(half.trafficGreen[0], kNone);  // not in the crosswalk ring
  EXPECT_EQ(half.trafficEnter[0], kNone);

  // Past the outer circle by the exit: beyond the lane's end, no value; detached afterwards.
  place(0, onCircle(exit, 13.0), 4.71239);
  place(1, onCircle(exit, 13.0), 4.71239);
  SensorGatherBuffers gone = step();
  EXPECT_EQ(gone.trafficX[0], kNone);
  EXPECT_EQ(gone.trafficOX[0], kNone);
  EXPECT_FALSE(attachmentOf(onLane).attached);
  EXPECT_FALSE(attachmentOf(beside).attached);
}

TEST_F(CrossroadSensing, TheLightPhaseGreensOppositeSocketsAndAGoneCrossroadDetaches) {
  decision(walkers, {"traffic.green"});
  const MObject atZero = addAgent(10, MFloatPoint());
  const MObject atOne = addAgent(10, MFloatPoint());
  const MObject lost = addAgent(10, MFloatPoint());
  place(0, onCircle(0.05, 11.5), 3.14159);
  place(1, onCircle(1.5708 + 0.05, 11.5), 3.14159);
  place(2, onCircle(0.05, 11.5), 3.14159);
  const MObject elsewhere = group("notGathered");
  attach(atZero, crossroad, 0, 0);
  attach(atOne, crossroad, 1, 0);
  attach(lost, elsewhere, 0, 0);
  EXPECT_EQ(step().trafficGreen, (std::vector<float>{999.0f, kNone, kNone}));
  // The third agent's crossroad is not among the step's crossroads: it senses nothing and is let go.
  EXPECT_FALSE(attachmentOf(lost).attached);
  context.crossroadLightPhases.set(0, 0);
  EXPECT_EQ(step().trafficGreen, (std::vector<float>{kNone, 999.0f, kNone}));
}

}  // namespace
}  // namespace throng
