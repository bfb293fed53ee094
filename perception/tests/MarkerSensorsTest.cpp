// Bounds, spots and zones around an agent.

#include "perception/MarkerSensors.h"

#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorKeyword.h"
#include "perception/tests/SensorFixture.h"

#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace throng {
namespace {

class MarkerSensors : public sensorfixture::SensorSceneTest {
 protected:
  void agentAt(const MVector& at, double scale = 1.0) {
    MTransformationMatrix m;
    m.setTranslation(at, MSpace::kTransform);
    const double s[3] = {scale, scale, scale};
    m.setScale(s, MSpace::kTransform);
    addAgent(10, m.asMatrix());
    caches.assign(context.agentNodes.length(), AgentSenseCache());
  }
  void bound(int type, int id, const MVector& at, double size, const MObject& space = MObject()) {
    sensorfixture::appendBound(&context, type, id, at, MVector(size, size, size), space);
  }
  void spot(const MFloatPoint& at, int id, const MObject& space = MObject()) {
    sensorfixture::appendSpot(&context, at, id, space);
  }
  SensorReading read(const std::string& keyword, size_t agent = 0, bool maximum = false, float k1 = -kOpen,
                     float k2 = kOpen) {
    return sense(keyword, agent, {-kOpen, kOpen, k1, k2, maximum});
  }
  std::vector<float> values(const std::string& keyword, size_t agent = 0) { return read(keyword, agent).values; }
  void fresh() { caches.assign(caches.size(), AgentSenseCache()); }

};

TEST_F(MarkerSensors, BoundsHoldTheirSurfaceAndGiveOneValue) {
  bound(0, 1, MVector(10, 0, 0), 2);  // a box from 8 to 12 along x
  bound(1, 2, MVector(0, 0, 0), 5);   // a sphere of radius 5
  bound(1, 2, MVector(1, 0, 0), 5);
  agentAt(MVector(12, 0, 2));   // on the box's surface
  agentAt(MVector(3, 4, 0));    // on the sphere's surface, inside the second sphere too
  agentAt(MVector(-0.5, 5, 0)); // outside both spheres
  agentAt(MVector(20, 0, 0));   // outside everything
  EXPECT_EQ(values("bound.in", 0), std::vector<float>{999});
  EXPECT_EQ(values("bound.in", 1), std::vector<float>{999});
  EXPECT_EQ(values("bound[2].in", 1), std::vector<float>{999});
  EXPECT_TRUE(values("bound[1].in", 1).empty());
  EXPECT_TRUE(values("bound.in", 2).empty());
  EXPECT_TRUE(values("bound.in", 3).empty());
  EXPECT_FALSE(read("bound.in", 0, true, 0.0f, 1000.0f).hit);
}

TEST_F(MarkerSensors, SpotsAreMeasuredInTheAgentsFrame) {
  const MObject space = group("space");
  spot(MFloatPoint(0, 0, 5), 1);     // ahead
  spot(MFloatPoint(0, 0, -5), 2);    // behind
  spot(MFloatPoint(3, 4, 0), 2);     // right and up
  spot(MFloatPoint(0, 0, 1), 1, space);  // in another space
  agentAt(MVector(0, 0, 0));
  agentAt(MVector(0, 0, 0), 2.0);  // twice the size: distances halve
  const std::vector<float> x = values("spot.x");
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_NEAR(x[1], -kPi, 1e-6f);  // behind is -pi, not +pi
  EXPECT_NEAR(x[2], kPi / 2, 1e-6f);
  EXPECT_NEAR(values("spot.y")[2], std::atan2(4.0f, 0.0f), 1e-6f);
  EXPECT_EQ(values("spot.d"), (std::vector<float>{5, 5, 5}));
  EXPECT_EQ(values("spot.d", 1), (std::vector<float>{2.5f, 2.5f, 2.5f}));
  EXPECT_EQ(values("spot[2].d"), (std::vector<float>{5, 5}));
  // Any order of the three gives the same lists.
  fresh();
  const std::vector<float> d = values("spot.d");
  EXPECT_EQ(values("spot.x"), x);
  EXPECT_EQ(d, (std::vector<float>{5, 5, 5}));
  // Fresh values inside the plateau are hits in max mode.
  fresh();
  EXPECT_TRUE(read("spot[1].d", 0, true, 4.0f, 6.0f).hit);
}

TEST_F(MarkerSensors, TwoZonesTheAgentInsideTheSecondOnly) {
  addZone(plane("first", 4, MVector(10, 0, 0)), 1);  // 8 to 12 along x
  addZone(plane("second", 4, MVector(0, -1, 0)), 2);
  agentAt(MVector(0, 0, 0));
  EXPECT_EQ(values("zone.in"), (std::vector<float>{-999, 999}));
  const std::vector<float> hi = values("zone.hi");
  ASSERT_EQ(hi.size(), 1u);
  EXPECT_NEAR(hi[0], -1.0f, 1e-5f);
  const std::vector<float> d2d = values("zone.d2d");
  ASSERT_EQ(d2d.size(), 2u);
  EXPECT_NEAR(d2d[0], 8.0f, 1e-5f);  // to the first zone's border
  EXPECT_NEAR(d2d[1], 0.0f, 1e-5f);
  EXPECT_EQ(values("zone.x").size(), 2u);
  EXPECT_NEAR(values("zone.x")[0], kPi / 2, 1e-5f);
  EXPECT_NEAR(values("zone.d3d")[1], 1.0f, 1e-5f);
  // The indexed forms: "in" only for a zone the agent is inside.
  EXPECT_TRUE(values("zone[1].in").empty());
  EXPECT_EQ(values("zone[2].in"), std::vector<float>{999});
  EXPECT_NEAR(values("zone[1].d")[0], 8.0f, 1e-5f);
  EXPECT_TRUE(values("zone[1].hi").empty());
  // zone.hi first or after the distances: the same lists.
  fresh();
  EXPECT_EQ(values("zone.hi"), hi);
  EXPECT_EQ(values("zone.d2d"), d2d);
}

TEST_F(MarkerSensors, ZonesAreProbedAlongTheirOwnUpAxisWithinReach) {
  // A zone stood upright, its own up axis along world x; two zones high above, 8000 and 9000 up.
  addZone(plane("wall", 4, MVector(0, 0, 0), MVector(0, 0, -1.5707963)), 1);
  addZone(plane("near", 4, MVector(0, 8000, 20)), 2);
  addZone(plane("far", 4, MVector(0, 9000, 20)), 3);
  agentAt(MVector(5, 0.5, 0.5));
  agentAt(MVector(0, 0, 20));
  EXPECT_EQ(values("zone.in", 0), (std::vector<float>{999, -999, -999}));
  EXPECT_EQ(values("zone.in", 1), (std::vector<float>{-999, 999, -999}));  // beyond 8888: outside
  // The height of the surface along the agent's up axis: the wall is beside the agent, not under it.
  EXPECT_NEAR(values("zone.hi", 0)[0], 0.0f, 1e-4f);
  EXPECT_NEAR(values("zone.hi", 1)[0], 8000.0f, 1e-2f);
}

}  // namespace
}  // namespace throng
