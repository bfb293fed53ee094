// The crossroad node: lanes built on `_ParseRoadMsg` from the attributes of that moment, and the
// traffic queries of `_TrafficMsg` through the mailbox, as the sensors send them.

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "world/CrossroadNode.h"

#include <maya/MFloatPointArray.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;

class CrossroadNode : public WorldTest {
 protected:
  static const HrdCrossroad& nodeOf(const MObject& crossroad) {
    return *static_cast<HrdCrossroad*>(MFnDependencyNode(crossroad).userNode());
  }
};

TEST_F(CrossroadNode, LanesAreBuiltWhenParsedAndAnswerQueries) {
  const MObject crossroad = create("HrdCrossroad", "junction");
  MFloatPoint p;
  // Nothing is built before the first parse.
  EXPECT_FALSE(queryTrafficLane(crossroad, 0, 0, 0.5f, &p));
  pullPlug(crossroad, "_ParseRoadMsg");
  const CrossroadLanes expected = buildCrossroadLanes(CrossroadSettings());
  for (size_t lane = 0; lane < 12; ++lane) EXPECT_EQ(nodeOf(crossroad).lanes()[lane].size(), 100u) << lane;
  ASSERT_TRUE(queryTrafficLane(crossroad, 0, 0, 1.0f, &p));
  EXPECT_EQ(p.x, expected[0][99][0]);
  EXPECT_EQ(p.z, expected[0][99][2]);
  EXPECT_EQ(p.w, 1.0f);
  ASSERT_TRUE(queryTrafficLane(crossroad, 2, 1, -0.005f, &p));
  EXPECT_EQ(p.x, expected[7][0][0]);
  EXPECT_FALSE(queryTrafficLane(crossroad, 0, 0, -0.02f, &p));
  EXPECT_FALSE(queryTrafficLane(crossroad, 4, 0, 0.5f, &p));

  // A change of the attributes shows only at the next parse.
  plug(crossroad, "radius").setValue(4.0f);
  ASSERT_TRUE(queryTrafficLane(crossroad, 0, 0, 0.0f, &p));
  EXPECT_NEAR(std::hypot(p.x, p.z), 1.5f, 1e-4f);
  pullPlug(crossroad, "_ParseRoadMsg");
  ASSERT_TRUE(queryTrafficLane(crossroad, 0, 0, 0.0f, &p));
  EXPECT_NEAR(std::hypot(p.x, p.z), 6.0f, 1e-4f);

  // A three-way crossing has no socket 3.
  plug(crossroad, "socketType").setValue(1);
  pullPlug(crossroad, "_ParseRoadMsg");
  EXPECT_FALSE(queryTrafficLane(crossroad, 3, 0, 0.5f, &p));
}

TEST_F(CrossroadNode, TheQueryArrayHoldsTheAnswerOrNothing) {
  const MObject crossroad = create("HrdCrossroad", "junction");
  pullPlug(crossroad, "_ParseRoadMsg");
  MFloatPointArray query;
  query.append(MFloatPoint(1, 2, 0.5f));
  query.append(MFloatPoint(9, 9, 9));  // only element 0 is read; the array is emptied
  {
    MailboxScope<MFloatPointArray> scope(trafficQuery, &query);
    pullPlug(crossroad, "_TrafficMsg");
  }
  ASSERT_EQ(query.length(), 1u);
  EXPECT_EQ(query[0].x, nodeOf(crossroad).lanes()[5][50][0]);

  MFloatPointArray empty;
  {
    MailboxScope<MFloatPointArray> scope(trafficQuery, &empty);
    pullPlug(crossroad, "_TrafficMsg");
  }
  EXPECT_EQ(empty.length(), 0u);
  // Without a sender the pull leaves everything alone; another node type is never asked.
  pullPlug(crossroad, "_TrafficMsg");
  MFloatPoint p;
  EXPECT_FALSE(queryTrafficLane(create("HrdBound"), 0, 0, 0.5f, &p));
}

TEST_F(CrossroadNode, ALightPeriodOfZeroDrawsAndNeverChanges) {
  // The limits keep lightChangeFrame at 20 or more; a connection can still bring 0.
  const MObject crossroad = create("HrdCrossroad", "junction");
  const MObject driver = create("HrdBound", "driver");
  plug(driver, "boundID").setValue(0);
  connect(driver, "boundID", crossroad, "lightChangeFrame");
  EXPECT_EQ(plug(crossroad, "lightChangeFrame").asShort(), 0);
  lookDown(10.0);
  ASSERT_TRUE(mhost::changeTime(MTime(777.0, MTime::uiUnit())));
  const mhost::Picture p = grab();
  // Phase 0: socket 0's first marker is green.
  const MPoint marker(1.55 * std::sin(10 * 0.01745), 0, 1.55 * std::cos(10 * 0.01745));
  EXPECT_TRUE(colourNear(p, marker, {0, 255, 0}, 2));
}

}  // namespace
