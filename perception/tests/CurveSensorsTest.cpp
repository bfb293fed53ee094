// Roads, reverse roads and paths sensed on real NURBS curves of the stand-in host.
#include "perception/CurveSensors.h"

#include "core/NodeMatrices.h"
#include "perception/tests/SensorFixture.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace throng {
namespace {

/// A road's settings as the gathering reads them.
struct Road {
  float flowWidth = 5.0f, flowOrientDegrees = 30.0f, flowEdge = 0.3f, roadWidth = 2.0f;
  int id = 0, flowVisible = 1, roadVisible = 1;
  MObject space;
};

class CurveSensors : public sensorfixture::SensorSceneTest {
 protected:
  /// A cubic curve through the straight line from `from` to `to`, under a new transform moved by
  /// `at`. Answers the shape.
  static MObject line(const MPoint& from, const MPoint& to, const MVector& at = MVector()) {
    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(from + (to - from) * (i / 3.0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MStatus status;
    MFnNurbsCurve fn;
    const MObject transform = fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    MFnTransform(transform).setTranslation(at, MSpace::kTransform);
    return MFnDagNode(transform).child(0);
  }
  /// Along +Z through the origin, 100 long.
  static MObject alongZ(const MVector& at = MVector()) { return line(MPoint(0, 0, -50), MPoint(0, 0, 50), at); }

  /// The road as the solver's gathering enters it, placed where its curve's transform stands.
  void addRoad(const MObject& curve, const Road& r = Road()) {
    MMatrix placed;
    worldMatrixOf(curve, &placed);
    context.roadCurves.append(curve);
    context.roadSpaces.append(r.space);
    context.roadInverseMatrices.append(placed.inverse());
    context.roadFlowVisible.append(r.flowVisible);
    context.roadVisible.append(r.roadVisible);
    context.roadFlowWidths.append(r.flowWidth);
    context.roadFlowOrients.append(r.flowOrientDegrees * 0.01745f);
    context.roadFlowEdges.append(r.flowEdge);
    context.roadWidths.append(r.roadWidth);
    context.roadIds.append(r.id);
  }
  void addPath(const MObject& curve, float flowWidth, int id = 0) {
    MMatrix placed;
    worldMatrixOf(curve, &placed);
    context.pathCurves.append(curve);
    context.pathSpaces.append(MObject());
    context.pathInverseMatrices.append(placed.inverse());
    context.pathFlowWidths.append(flowWidth);
    context.pathFlowOrients.append(0.0f);
    context.pathFlowEdges.append(0.0f);
    context.pathIds.append(id);
  }

  /// An agent at `at`, turned by `heading` about +Y (towards +X) and then pitched by `pitch` (up).
  size_t agentAt(const MVector& at, double heading = 0.0, double pitch = 0.0) {
    MTransformationMatrix m;
    const double angles[3] = {-pitch, heading, 0.0};
    m.setRotation(angles, MTransformationMatrix::kXYZ);
    m.setTranslation(at, MSpace::kTransform);
    addAgent(1, m.asMatrix());
    context.agentRoadProbes.append(0.0f);
    return context.agentNodes.length() - 1;
  }

  std::vector<float> values(const std::string& keyword, size_t agent) { return sense(keyword, agent).values; }
  float one(const std::string& keyword, size_t agent) {
    const std::vector<float> v = values(keyword, agent);
    EXPECT_EQ(v.size(), 1u) << keyword;
    return v.empty() ? NAN : v[0];
  }
};

TEST_F(CurveSensors, TheRoadExamplesOfAStraightRoad) {
  addRoad(alongZ());
  struct Case {
    double x;
    const char* keyword;
    float expected;
    double heading = 0.0;
  };
  // Flow width 5, edge 0.3, orient 30 degrees: C = 3.5, the push at 4.25 is half of 0.5235.
  const Case cases[] = {
      {0.0, "road.flow", 0.0f},    {0.0, "road.x", 0.0f},       {0.0, "road.ox", 0.0f},
      {4.25, "road.flow", 0.2618f}, {-4.25, "road.flow", -0.2618f}, {3.4, "road.flow", 0.0f},
      {-3.4, "road.flow", 0.0f},   {1.0, "road.x", 0.5f},       {-1.0, "road.x", -0.5f},
      {1.0, "rroad.x", -0.5f},
      // Facing against the curve, 4.25 to the right of the reversed road: the push mirrors.
      {4.25, "rroad.flow", -0.2618f, kPi}, {-4.25, "rroad.flow", 0.2618f, kPi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " at x " + std::to_string(c.x));
    const size_t agent = agentAt(MVector(c.x, 0, 7), c.heading);
    EXPECT_NEAR(one(c.keyword, agent), c.expected, 2e-4f);
  }
  // Against the curve's direction the centred agent faces half a turn away.
  const size_t centred = agentAt(MVector(0, 0, 7));
  EXPECT_NEAR(std::fabs(one("rroad.ox", centred)), 3.14159f, 1e-4f);
  // Facing 30 degrees to the left of the road (towards +X): ox is minus the heading.
  EXPECT_NEAR(one("road.ox", agentAt(MVector(0, 0, 7), 0.5235988)), -0.5235988f, 1e-4f);
}

TEST_F(CurveSensors, ReachIsFlatAndEndsBeforeTheWidth) {
  addRoad(alongZ());
  EXPECT_TRUE(values("road.x", agentAt(MVector(2.0, 0, 0))).empty());  // exactly the road width
  EXPECT_NEAR(one("road.x", agentAt(MVector(1.5, 40, 0))), 0.75f, 1e-4f);  // a bridge above
  // Beyond the end the end point and end tangent measure.
  EXPECT_NEAR(one("road.x", agentAt(MVector(-1.0, 0, 50.5))), -0.5f, 1e-4f);
  EXPECT_TRUE(values("road.x", agentAt(MVector(0, 0, 52.5))).empty());
}

TEST_F(CurveSensors, RoadsCountInTableOrderByVisibilityAndId) {
  Road near;
  near.id = 3;
  Road far;
  far.id = 4;
  far.roadWidth = 4.0f;
  far.flowWidth = 10.0f;
  Road hidden;
  hidden.id = 3;
  hidden.roadVisible = 0;
  hidden.flowVisible = 0;
  addRoad(alongZ(MVector(1, 0, 0)), near);
  addRoad(alongZ(MVector(-2, 0, 0)), far);
  addRoad(alongZ(), hidden);
  const size_t agent = agentAt(MVector(0, 0, 0));
  // road.flow: the first road in reach only; the others one value per road.
  EXPECT_EQ(values("road.flow", agent).size(), 1u);
  const std::vector<float> x = values("road.x", agent);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], -0.5f, 1e-4f);  // 1 to the right of the near road, width 2
  EXPECT_NEAR(x[1], 0.5f, 1e-4f);   // 2 to the left of the far one, width 4
  EXPECT_EQ(values("road[3].x", agent).size(), 1u);
  EXPECT_EQ(values("road[4].flow", agent).size(), 1u);
  EXPECT_TRUE(values("road[5].ox", agent).empty());
}

TEST_F(CurveSensors, EachAgentMeasuresAPlainFormOnceAStepAndSharesTheEmptyAnswer) {
  addRoad(alongZ());
  const size_t first = agentAt(MVector(1, 0, 0));
  const size_t second = agentAt(MVector(1, 0, 0));
  // x before ox and ox before x fill each other's lists with the same values.
  EXPECT_EQ(values("road.x", first), std::vector<float>{0.5f});
  EXPECT_EQ(caches[first].roadOx.length(), 1u);
  const float ox = one("road.ox", second);
  EXPECT_EQ(caches[second].roadX.length(), 1u);
  EXPECT_EQ(one("road.ox", first), ox);
  EXPECT_EQ(one("road.x", second), 0.5f);
  // An agent with no road in reach: its first plain form sets the flag that both directions read,
  // so a road placed later in the same step is not seen by either.
  const size_t away = agentAt(MVector(30, 0, 0));
  EXPECT_TRUE(values("road.x", away).empty());
  EXPECT_TRUE(caches[away].noVisibleRoad);
  addRoad(alongZ(MVector(30, 0, 0)));
  EXPECT_TRUE(values("rroad.ox", away).empty());
  EXPECT_EQ(values("road[0].x", away).size(), 1u);  // the indexed forms ask the curves anew
}

TEST_F(CurveSensors, CurvesAreAskedWhereTheirTransformsPlaceThem) {
  // A road curve whose transform stands 10 along +X: an agent 1 to its left reads 0.5.
  addRoad(alongZ(MVector(10, 0, 0)));
  EXPECT_NEAR(one("road.x", agentAt(MVector(11, 0, 0))), 0.5f, 1e-4f);
  EXPECT_TRUE(values("road.x", agentAt(MVector(1, 0, 0))).empty());
}

TEST_F(CurveSensors, ASlopedRoadIsFollowedByItsHeading) {
  // Rising by 20 degrees along +Z: an agent facing +Z horizontally follows it.
  const double rise = 20.0 * kPi / 180.0;
  addRoad(line(MPoint(0, -50 * std::tan(rise), -50), MPoint(0, 50 * std::tan(rise), 50)));
  const size_t agent = agentAt(MVector(0, 0, 0));
  EXPECT_NEAR(one("road.ox", agent), 0.0f, 1e-5f);
  EXPECT_NEAR(one("road.flow", agent), 0.0f, 1e-5f);
}

TEST_F(CurveSensors, DirectionlessFramesGiveNoValue) {
  // A vertical road leans, but a vertical tangent has no side: nothing rather than NaN.
  addRoad(line(MPoint(0, -50, 0), MPoint(0, 50, 0)));
  const size_t agent = agentAt(MVector(0.5, 0, 0));
  EXPECT_TRUE(values("road.x", agent).empty());
  EXPECT_TRUE(values("road[0].flow", agent).empty());
  // A path along the agent's up axis gives no heading frame.
  addPath(line(MPoint(0, -50, 0), MPoint(0, 50, 0)), 5.0f);
  EXPECT_TRUE(values("path.ox", agent).empty());
}

TEST_F(CurveSensors, PathsMeasureHeadingAndPitchAlongTheAgentsAxes) {
  addPath(alongZ(), 5.0f, 2);
  const double pitch = 0.3;
  const size_t level = agentAt(MVector(0, 1, 0));
  const size_t pitched = agentAt(MVector(0, 1, 0), 0.0, pitch);
  const size_t turned = agentAt(MVector(0, 1, 0), 0.4);
  EXPECT_NEAR(one("path.ox", level), 0.0f, 1e-5f);
  EXPECT_NEAR(one("path.oy", level), 0.0f, 1e-5f);
  EXPECT_NEAR(one("path.oy", pitched), pitch, 1e-4f);
  EXPECT_NEAR(one("path[2].oy", pitched), pitch, 1e-4f);
  EXPECT_NEAR(one("path.ox", turned), -0.4f, 1e-4f);
  // The reach is three-dimensional: 5 above is out.
  const size_t above = agentAt(MVector(0, 5, 0));
  EXPECT_TRUE(values("path[2].ox", above).empty());
  EXPECT_TRUE(values("path.ox", above).empty());
  // Two paths in reach give two values, in table order; once path.ox found none, the indexed
  // forms are silent for that agent.
  addPath(alongZ(MVector(1, 0, 0)), 5.0f, 3);
  EXPECT_EQ(values("path.oy", turned).size(), 2u);
  EXPECT_TRUE(caches[above].noPath);
  EXPECT_TRUE(values("path[3].oy", above).empty());
}

TEST_F(CurveSensors, TheRoadProbeLooksAheadAlongTheAgent) {
  addRoad(alongZ());
  const size_t agent = agentAt(MVector(0, 0, 0), 0.5235988);  // facing 30 degrees to the left
  context.agentRoadProbes.set(2.0f, static_cast<unsigned int>(agent));
  EXPECT_NEAR(one("road.x", agent), 0.5f, 1e-4f);  // 2 ahead is 1 to the left
  context.agentRoadProbes.set(0.01f, static_cast<unsigned int>(agent));
  EXPECT_NEAR(one("road[0].x", agent), 0.0f, 1e-5f);
}

// The geometry lock: taken around each curve's two queries, released after them, and nowhere else.
TEST_F(CurveSensors, TheGeometryLockGuardsOnlyTheCurveQueries) {
  addRoad(alongZ());
  const size_t onRoad = agentAt(MVector(1, 0, 0));
  const size_t cached = agentAt(MVector(1, 0, 0));
  EXPECT_EQ(values("road.x", cached).size(), 1u);  // measured before the region: its list is kept
  caches.resize(context.agentNodes.length());
  context.geometryLock = std::make_unique<MMutexLock>();
  context.geometryLock->lock();
  auto sensed = std::async(std::launch::async, [&] {
    return sensorfixture::senseKeyword("road.x", context, gathered, &caches[onRoad], onRoad).values;
  });
  // While another holder has the lock the curve query waits; a cached value needs no lock.
  EXPECT_EQ(sensed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  auto copied = std::async(std::launch::async, [&] {
    return sensorfixture::senseKeyword("road.ox", context, gathered, &caches[cached], cached).values;
  });
  ASSERT_EQ(copied.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(copied.get().size(), 1u);
  context.geometryLock->unlock();
  ASSERT_EQ(sensed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(sensed.get(), std::vector<float>{0.5f});
  // Left free afterwards.
  ASSERT_TRUE(context.geometryLock->tryLock());
  context.geometryLock->unlock();
}

TEST_F(CurveSensors, SixteenTasksSenseWhatOneLoopSenses) {
  Road wide;
  wide.roadWidth = 6.0f;
  wide.flowWidth = 6.0f;
  addRoad(alongZ(), wide);
  addRoad(line(MPoint(-30, 0, -30), MPoint(30, 0, 30), MVector(1.5, 0, -0.5)), wide);  // under a moved transform
  addPath(line(MPoint(-30, 1, 0), MPoint(30, 1, 0)), 6.0f);
  for (int i = 0; i < 64; ++i) agentAt(MVector((i % 8) - 4.0, 0.5, (i / 8) - 4.0), 0.1 * i);
  const char* keywords[] = {"road.flow", "road.x", "road.ox", "rroad.x", "rroad[0].flow", "path.ox", "path[0].oy"};
  const size_t agents = context.agentNodes.length();
  auto senseAll = [&](std::vector<AgentSenseCache>* senseCaches, size_t first, size_t step,
                      std::vector<std::vector<float>>* out) {
    for (size_t a = first; a < agents; a += step) {
      for (size_t k = 0; k < std::size(keywords); ++k) {
        const std::vector<float> v = sensorfixture::senseKeyword(keywords[k], context, gathered, &(*senseCaches)[a], a).values;
        (*out)[a * std::size(keywords) + k] = v;
      }
    }
  };
  std::vector<AgentSenseCache> loopCaches(agents);
  std::vector<std::vector<float>> loop(agents * std::size(keywords));
  senseAll(&loopCaches, 0, 1, &loop);
  context.geometryLock = std::make_unique<MMutexLock>();
  // The scene's curves under the geometry lock, then each task on copies of its own, which need
  // no geometry lock (held elsewhere meanwhile).
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "task copies" : "geometry lock");
    if (copies) {
      context.copyCurvesForTasks(16);
      ASSERT_EQ(context.roadTaskCurves.size(), 2u);
      ASSERT_EQ(context.roadTaskCurves[1].size(), 16u);
      ASSERT_EQ(context.pathTaskCurves.size(), 1u);
      context.geometryLock->lock();
    }
    std::vector<AgentSenseCache> taskCaches(agents);
    std::vector<std::vector<float>> tasks(agents * std::size(keywords));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 16; ++t) threads.emplace_back([&, t] { senseAll(&taskCaches, t, 16, &tasks); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(tasks, loop);
  }
  context.geometryLock->unlock();
  context.dropTaskCurves();
  EXPECT_TRUE(context.roadTaskCurves.empty());
  size_t sensed = 0;
  for (const auto& v : loop) sensed += v.size();
  EXPECT_GT(sensed, agents * 4);  // the world is not empty
}

}  // namespace
}  // namespace throng
