// The path tube: sample positions, the 144 ring points and 24 flow lines of a unit domain, the
// inner ring's radius, the frames of straight curves and the curve's world matrix.

#include "world/PathSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace throng;

void expectVec(const Vec3& actual, double x, double y, double z, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

// A circle of radius 10 in the XZ plane, centred on the origin, starting at (10, 0, 0) and going
// towards +Z; its normal points to the centre.
CurveFrameSample circle(double u) {
  const double a = u;
  return {{10 * std::cos(a), 0, 10 * std::sin(a)}, {-std::sin(a), 0, std::cos(a)}, {-std::cos(a), 0, -std::sin(a)}};
}

// A straight line along +X whose normal the host cannot give.
CurveFrameSample straightWith(const Vec3& normal, double u) {
  return {{u, 0, 0}, {1, 0, 0}, normal};
}

TEST(PathSampling, AUnitDomainGivesSixSamples) {
  const std::vector<double> params = pathSampleParameters(0.0, 1.0);
  const double expected[] = {0.01, 0.21, 0.41, 0.61, 0.81, 0.99};
  ASSERT_EQ(params.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(params[i], expected[i], 1e-12);

  PathGeometry g;
  samplePathCurve(0.0, 1.0, circle, Matrix44(), 5.0f, 0.3f, 1.0f, &g);
  EXPECT_EQ(g.ringPoints.size(), 144u);
  EXPECT_EQ(g.flowStartPoints.size(), 24u);
  EXPECT_EQ(g.flowEndPoints.size(), 24u);
}

TEST(PathSampling, ShortAndEmptyDomains) {
  const std::vector<double> shortOne = pathSampleParameters(3.0, 3.1);
  ASSERT_EQ(shortOne.size(), 1u);
  EXPECT_NEAR(shortOne[0], 2.99, 1e-12);
  EXPECT_TRUE(pathSampleParameters(3.0, 3.0).empty());
  PathGeometry g;
  samplePathCurve(3.0, 3.0, circle, Matrix44(), 5.0f, 0.3f, 1.0f, &g);
  EXPECT_TRUE(g.ringPoints.empty());
}

TEST(PathSampling, RingsAndFlowLinesSitInTheCurvesFrame) {
  PathGeometry g;
  samplePathCurve(0.0, 0.1, circle, Matrix44(), 5.0f, 1.5f, 2.0f, &g);
  // One sample at u = -0.01. Frame: z the tangent, x the normal (towards the centre), y = z x x.
  const CurveFrameSample at = circle(-0.01);
  const Frame f = pathFrame(at);
  expectVec(f.x, at.normal.x, at.normal.y, at.normal.z);
  expectVec(f.y, 0, -1, 0);  // tangent x inward normal on this circle points down
  ASSERT_EQ(g.ringPoints.size(), 24u);
  // Flow line 0 starts on the frame's y axis at flowWidth and runs flowLen along the tangent.
  expectVec(g.flowStartPoints[0], at.point.x, -5.0, at.point.z);
  const Vec3 d = g.flowEndPoints[0] - g.flowStartPoints[0];
  expectVec(d, 2 * at.tangent.x, 0, 2 * at.tangent.z);
  // Outer ring at radius 5, inner at 5 - 1.5.
  for (size_t j = 0; j < 12; ++j) {
    EXPECT_NEAR(length(g.ringPoints[j] - at.point), 5.0, 1e-9);
    EXPECT_NEAR(length(g.ringPoints[12 + j] - at.point), 3.5, 1e-9);
  }
}

TEST(PathSampling, InnerRingRadiusFromFlowEdge) {
  struct Case {
    float flowWidth, flowEdge;
    double inner;
  };
  for (const Case& c : {Case{5.0f, 0.0f, 5.0}, Case{5.0f, 5.0f, 0.01}, Case{5.0f, 7.0f, 0.01}}) {
    PathGeometry g;
    samplePathCurve(0.0, 0.1, circle, Matrix44(), c.flowWidth, c.flowEdge, 1.0f, &g);
    const Vec3 centre = circle(-0.01).point;
    EXPECT_NEAR(length(g.ringPoints[12] - centre), c.inner, 1e-9) << c.flowEdge;
  }
}

TEST(PathSampling, StraightCurvesTakeTheirFrameFromWorldUp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Vec3& normal : {Vec3{0, 0, 0}, Vec3{nan, nan, nan}, Vec3{1, 0, 0}}) {
    PathGeometry g;
    samplePathCurve(0.0, 1.0, [&](double u) { return straightWith(normal, u); }, Matrix44(), 2.0f, 0.5f, 1.0f,
                    &g);
    ASSERT_EQ(g.ringPoints.size(), 144u);
    for (const Vec3& p : g.ringPoints) ASSERT_TRUE(isFinite(p));
    // x axis = world up, so ring point 3 (90 degrees: sin a along x) sits straight above the curve.
    expectVec(g.ringPoints[3], 0.01, 2.0, 0.0, 1e-3);
  }
  // A vertical tangent falls back to +X.
  const Frame up = pathFrame({{0, 0, 0}, {0, 4, 0}, {0, 0, 0}});
  expectVec(up.x, 1, 0, 0);
  expectVec(up.z, 0, 1, 0);
}

TEST(PathSampling, WorldMatrixPlacesTheTube) {
  Matrix44 world;
  world.m[3][0] = 100.0;  // moved along x
  world.m[1][1] = 2.0;    // and stretched along y
  PathGeometry g;
  samplePathCurve(0.0, 0.1, circle, world, 5.0f, 0.3f, 1.0f, &g);
  const CurveFrameSample at = circle(-0.01);
  expectVec(g.flowStartPoints[0], at.point.x + 100.0, -10.0, at.point.z);
}

}  // namespace
