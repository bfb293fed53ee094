// Road sampling: where the samples fall for the domains a road can have, the edges and flow lines
// of a sample (their count, offsets and turns), the terrain variant and the output curve's
// vertices.

#include "world/RoadSampling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace throng;

constexpr double kTolerance = 1e-5;

void expectRoadVec(const Vec3& actual, double x, double y, double z, double tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

// A straight road along +Z: u knot units go 10 u along z.
CurvePointAndTangent alongZ(double u) {
  return {{0.0, 0.0, 10.0 * u}, {0.0, 0.0, 10.0}};
}

// A straight road along +X.
CurvePointAndTangent alongX(double u) {
  return {{10.0 * u, 0.0, 0.0}, {3.0, 0.0, 0.0}};
}

TEST(RoadSampling, SampleParametersForTheDomainsARoadCanHave) {
  struct Case {
    double u0, u1;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {0.0, 0.1, {}},
      {0.0, 0.2, {0.19}},
      {0.0, 1.0, {0.21, 0.41, 0.61, 0.81, 0.99}},
      {2.0, 3.0, {2.21, 2.41, 2.61, 2.81, 2.99}},
      {0.1, 0.3, {0.29}},  // 0.3 - 0.1 is a hair below 0.2 in doubles
      {1.0, 1.0, {}},
      {1.0, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u0 << " to " << c.u1);
    const std::vector<double> params = roadSampleParameters(c.u0, c.u1);
    ASSERT_EQ(params.size(), c.expected.size());
    for (size_t i = 0; i < params.size(); ++i) EXPECT_NEAR(params[i], c.expected[i], 1e-12);
  }
}

TEST(RoadSampling, ShortDomainGivesOnlyTheStartSample) {
  RoadSettings s;
  s.roadVis = true;
  RoadGeometry g;
  sampleRoadCurve(0.0, 0.1, alongZ, s, &g);
  EXPECT_EQ(g.centerPoints.size(), 1u);
  EXPECT_EQ(g.leftEdgePoints.size(), 1u);
  EXPECT_EQ(g.rightEdgePoints.size(), 1u);
  EXPECT_TRUE(g.flowStartPoints.empty());

  RoadGeometry none;
  sampleRoadCurve(0.5, 0.5, alongZ, s, &none);
  EXPECT_TRUE(none.centerPoints.empty());
  EXPECT_TRUE(none.leftEdgePoints.empty());
}

TEST(RoadSampling, ArraysFollowTheSwitches) {
  struct Case {
    bool flowVis, roadVis;
    size_t edges, flows;
  };
  // Domain 1: the start sample and five more; ten flow lines a sample after the start.
  for (const Case& c : {Case{true, true, 6, 50}, Case{true, false, 1, 50}, Case{false, true, 6, 0},
                        Case{false, false, 1, 0}}) {
    RoadSettings s;
    s.flowVis = c.flowVis;
    s.roadVis = c.roadVis;
    RoadGeometry g;
    sampleRoadCurve(0.0, 1.0, alongZ, s, &g);
    EXPECT_EQ(g.centerPoints.size(), 6u);
    EXPECT_EQ(g.leftEdgePoints.size(), c.edges);
    EXPECT_EQ(g.rightEdgePoints.size(), c.edges);
    EXPECT_EQ(g.flowStartPoints.size(), c.flows);
    EXPECT_EQ(g.flowEndPoints.size(), c.flows);
  }
}

TEST(RoadSampling, EdgesLieRoadWidthAcrossTheHeading) {
  RoadSettings s;
  s.roadVis = true;
  s.roadWidth = 2.0f;
  RoadGeometry z;
  sampleRoadCurve(0.0, 0.2, alongZ, s, &z);
  // Heading 0: the frame's x axis is +X.
  expectRoadVec(z.leftEdgePoints[0], 2, 0, 0);
  expectRoadVec(z.rightEdgePoints[0], -2, 0, 0);
  expectRoadVec(z.centerPoints[1], 0, 0, 1.9);
  expectRoadVec(z.leftEdgePoints[1], 2, 0, 1.9);

  // Heading 90 degrees: the frame's x axis is (cos h, 0, -sin h) = -Z.
  RoadGeometry x;
  sampleRoadCurve(0.0, 0.2, alongX, s, &x);
  expectRoadVec(x.leftEdgePoints[0], 0, 0, -2);
  expectRoadVec(x.rightEdgePoints[0], 0, 0, 2);
}

// The angle (degrees) by which a flow line turns from the road's direction +Z towards +X.
double turnDegrees(const Vec3& start, const Vec3& end) {
  return std::atan2(end.x - start.x, end.z - start.z) * 180.0 / M_PI;
}

TEST(RoadSampling, FlowLinesSitAtFiveOffsetsEachSideAndTurnInTheirEdge) {
  RoadSettings s;
  s.flowWidth = 5.0f;
  s.flowLen = 1.0f;
  s.flowOrientDegrees = 90.0f;
  s.flowEdge = 1.0f;
  RoadGeometry g;
  sampleRoadCurve(0.0, 0.2, alongZ, s, &g);
  ASSERT_EQ(g.flowStartPoints.size(), 10u);
  // Per offset H = 1 … 5: the + side, then the - side; with flowEdge 1 each turns by H / 5 of
  // flowOrient (0.01745 radians a degree), away from the centre line.
  for (int k = 0; k < 5; ++k) {
    const double h = k + 1.0;
    const double turn = 90.0 * 0.01745 * 180.0 / M_PI * h / 5.0;
    SCOPED_TRACE(h);
    expectRoadVec(g.flowStartPoints[2 * k], h, 0, 1.9);
    expectRoadVec(g.flowStartPoints[2 * k + 1], -h, 0, 1.9);
    EXPECT_NEAR(turnDegrees(g.flowStartPoints[2 * k], g.flowEndPoints[2 * k]), turn, 1e-3);
    EXPECT_NEAR(turnDegrees(g.flowStartPoints[2 * k + 1], g.flowEndPoints[2 * k + 1]), -turn, 1e-3);
    const Vec3 d = g.flowEndPoints[2 * k] - g.flowStartPoints[2 * k];
    EXPECT_NEAR(length(d), 1.0, kTolerance);
  }

  // flowEdge 0: nothing turns. flowEdge 0.3 (inner band 3.5 wide, span 1.5): only H = 4 and 5,
  // by (H - 3.5) / 1.5 of flowOrient; a negative flowOrient turns towards the centre line.
  s.flowEdge = 0.0f;
  RoadGeometry straight;
  sampleRoadCurve(0.0, 0.2, alongZ, s, &straight);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_NEAR(turnDegrees(straight.flowStartPoints[i], straight.flowEndPoints[i]), 0.0, 1e-9);
  s.flowEdge = 0.3f;
  s.flowOrientDegrees = -60.0f;
  RoadGeometry edge;
  sampleRoadCurve(0.0, 0.2, alongZ, s, &edge);
  const double expected[5] = {0, 0, 0, -60 * 0.01745 * 180 / M_PI * 0.5 / 1.5, -60 * 0.01745 * 180 / M_PI * 1.5 / 1.5};
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR(turnDegrees(edge.flowStartPoints[2 * k], edge.flowEndPoints[2 * k]), expected[k], 1e-3) << k;
}

TEST(RoadSampling, TerrainProjectsEdgesAndFlowsAndTiltsSteepFrames) {
  // Terrain y = x / 2 everywhere west of x = 3; no ground east of it (the projection keeps those).
  const TerrainProjection terrain = [](const Vec3& p) {
    return p.x < 3.0 ? Vec3{p.x, p.x / 2.0, p.z} : p;
  };
  RoadSettings s;
  s.roadVis = true;
  s.flowWidth = 1.0f;
  RoadGeometry g;
  projectRoadOntoTerrain(0.0, 0.2, alongZ, s, terrain, &g);
  expectRoadVec(g.leftEdgePoints[0], 2, 1, 0);
  expectRoadVec(g.rightEdgePoints[0], -2, -1, 0);
  expectRoadVec(g.centerPoints[1], 0, 0, 1.9);  // the curve's own points are not projected
  expectRoadVec(g.flowStartPoints[8], 1, 0.5, 1.9);

  // A road beyond the terrain keeps the heights it has.
  s.roadWidth = 4.0f;
  RoadGeometry beyond;
  projectRoadOntoTerrain(0.0, 0.2, alongZ, s, terrain, &beyond);
  expectRoadVec(beyond.leftEdgePoints[0], 4, 0, 0);

  // A steep climb (|T.y| >= 0.5 after normalising): z along the tangent, y the part of world up
  // across it, so a flow line points along the slope. The start sample keeps the heading frame.
  const RoadCurveQuery climb = [](double u) {
    return CurvePointAndTangent{{0.0, 10.0 * u, 10.0 * u}, {0.0, 2.0, 2.0}};
  };
  const TerrainProjection none = [](const Vec3& p) { return p; };
  RoadSettings flow;
  flow.flowWidth = 1.0f;
  flow.flowLen = 2.0f;
  RoadGeometry steep;
  projectRoadOntoTerrain(0.0, 0.2, climb, flow, none, &steep);
  const Vec3 d = steep.flowEndPoints[0] - steep.flowStartPoints[0];
  expectRoadVec(d, 0, std::sqrt(2.0), std::sqrt(2.0));
}

Matrix44 roadTranslation(double x, double y, double z) {
  Matrix44 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

TEST(RoadSampling, OutputVerticesLieFlatInTheInputCurvesParentSpace) {
  const std::vector<Vec3> cvs = {{0, 3, 0}, {1, -2, 5}};
  const Matrix44 local = roadTranslation(1, 4, 0);   // the input curve's transform
  const Matrix44 parent = roadTranslation(10, 2, 0); // its parent, in the world
  const Matrix44 outputInverse = roadTranslation(-10, -2, 0);  // the output curve sits on the parent
  const std::vector<Vec3> flat = roadOutputVertices(cvs, local, parent, outputInverse, nullptr);
  ASSERT_EQ(flat.size(), 2u);
  expectRoadVec(flat[0], 1, 0, 0);
  expectRoadVec(flat[1], 2, 0, 5);

  // With terrain: projected where there is ground, unchanged (height kept) where there is none.
  const TerrainProjection terrain = [](const Vec3& p) {
    return p.z < 1.0 ? Vec3{p.x, 7.0, p.z} : p;
  };
  const std::vector<Vec3> onGround = roadOutputVertices(cvs, local, parent, outputInverse, &terrain);
  expectRoadVec(onGround[0], 1, 7, 0);
  expectRoadVec(onGround[1], 2, 2, 5);
}

}  // namespace
