// NURBS curves: de Boor values worked by hand, derivatives, closest points, length, rational
// curves, the curve shape in the graph and bad input.

#include <maya/MDagPath.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTransform.h>
#include <mayahost/Geometry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "MathTestHelpers.h"

namespace {

class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

using mathtest::expectXyz;

// Degree 2, CVs (0,0) (1,2) (3,2) (4,0), host knots 0 0 1 2 2 (padded: 0 0 0 1 2 2 2), domain [0, 2].
MObject archData() {
  MPointArray cvs;
  for (auto p : {MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 2, 0), MPoint(4, 0, 0)}) cvs.append(p);
  MDoubleArray knots;
  for (double k : {0.0, 0.0, 1.0, 2.0, 2.0}) knots.append(k);
  MObject data = MFnNurbsCurveData().create();
  MStatus s;
  MFnNurbsCurve().create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, false, data, &s);
  EXPECT_TRUE(s);
  return data;
}

TEST_F(CurveTest, PointsAndDerivativesMatchHandWorkedDeBoor) {
  MFnNurbsCurve fn(archData());
  EXPECT_EQ(fn.numCVs(), 4);
  EXPECT_EQ(fn.numSpans(), 2);
  EXPECT_EQ(fn.numKnots(), 5);
  double start = -1, end = -1;
  fn.getKnotDomain(start, end);
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(end, 2.0);
  // t = 0.5 (span [0,1)): first round alphas 0.25 and 0.5 give (1.5,2) and (0.5,1); second round
  // alpha 0.5 gives (1, 1.5). t = 1.5 mirrors it; t = 1 meets the middle knot at (2, 2).
  struct Case {
    double t, x, y;
  };
  const Case cases[] = {{0.0, 0, 0}, {0.5, 1.0, 1.5}, {1.0, 2, 2}, {1.5, 3.0, 1.5}, {2.0, 4, 0}};
  for (const Case& c : cases) {
    MPoint p;
    ASSERT_TRUE(fn.getPointAtParam(c.t, p));
    SCOPED_TRACE(c.t);
    expectXyz(p, c.x, c.y, 0);
  }
  MPoint outside;
  EXPECT_EQ(fn.getPointAtParam(2.5, outside), MS::kInvalidParameter);
  // Derivative control points 2(P1-P0)/1, 2(P2-P1)/2, 2(P3-P2)/1 = (2,4), (2,0), (2,-4) over 0 0 1 2 2.
  MPoint at;
  MVector d1, d2;
  fn.getDerivativesAtParm(0.5, at, d1, MSpace::kObject, &d2);
  EXPECT_NEAR(d1.x, 2.0, 1e-12);
  EXPECT_NEAR(d1.y, 2.0, 1e-12);
  EXPECT_NEAR(d2.y, -4.0, 1e-12);
  MVector t = fn.tangent(0.5);
  EXPECT_NEAR(t.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(t.y, std::sqrt(0.5), 1e-12);
  MVector top = fn.tangent(1.0);
  EXPECT_NEAR(top.x, 1.0, 1e-12);
  MVector n = fn.normal(1.0);
  EXPECT_NEAR(n.y, -1.0, 1e-12);  // towards the bend
}

TEST_F(CurveTest, ClosestPointsAndTheirParameters) {
  MFnNurbsCurve fn(archData());
  struct Case {
    const char* what;
    MPoint query;
    double param;
    MPoint point;
  };
  const double off = 0.3 / std::sqrt(2.0);
  const Case cases[] = {
      // The top's radius of curvature is |C'|^2/|C''| = 4/4 = 1, so from 3 above it is nearest.
      {"above the top", MPoint(2, 5, 0), 1.0, MPoint(2, 2, 0)},
      // 0.3 out along the normal at t = 0.5 (tangent (1,1)/sqrt 2), on the convex side.
      {"off t = 0.5", MPoint(1 - off, 1.5 + off, 0), 0.5, MPoint(1, 1.5, 0)},
      {"beyond the start", MPoint(-1, -1, 0), 0.0, MPoint(0, 0, 0)},
      {"beyond the end", MPoint(6, -1, 0), 2.0, MPoint(4, 0, 0)},
      {"on the curve", MPoint(3, 1.5, 0), 1.5, MPoint(3, 1.5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double param = -1;
    MPoint p = fn.closestPoint(c.query, &param, 0.01);
    EXPECT_NEAR(param, c.param, 1e-9);
    expectXyz(p, c.point.x, c.point.y, c.point.z, 1e-9);
  }
}

// A curve that winds back past itself: the nearest point often lies on a span whose CVs' box is
// not the nearest box, or on a span far along the curve from the one nearest in parameter.
TEST_F(CurveTest, ClosestPointsOfAWindingCurveAreTheNearestOfADenseWalk) {
  std::vector<MPoint> cvs;
  for (int i = 0; i < 14; ++i) {
    const double angle = 0.9 * i;
    cvs.push_back(MPoint((2.0 + 0.6 * i) * std::cos(angle), 0.4 * std::sin(2.0 * i), (2.0 + 0.6 * i) * std::sin(angle)));
  }
  std::vector<double> knots;
  for (int i = 0; i < 16; ++i) knots.push_back(std::clamp(i - 2, 0, 11) * 1.0);
  mhost::CurveGeometry curve;
  std::string error;
  ASSERT_TRUE(curve.set(cvs, knots, 3, mhost::CurveGeometry::kOpen, &error)) << error;
  std::vector<MPoint> walk;
  const int steps = 8000;
  for (int k = 0; k <= steps; ++k) walk.push_back(curve.pointAt(curve.domainEnd() * k / steps));
  // Queries all over the spiral, many about as far from two of its arms.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> across(-11.0, 11.0), up(-0.6, 0.6);
  int farther = 0;
  for (int q = 0; q < 1500; ++q) {
    const MPoint query(across(random), up(random), across(random));
    double nearest = 1e300;
    for (const MPoint& p : walk) nearest = std::min(nearest, p.distanceTo(query));
    double param = -1.0;
    const MPoint found = curve.closestPoint(query, &param);
    if (!(found.distanceTo(query) <= nearest + 1e-9)) ++farther;
    ASSERT_EQ(curve.pointAt(param).distanceTo(found), 0.0) << q;
  }
  EXPECT_EQ(farther, 0) << "queries answered with a point farther than the walk's nearest";
}

// Moving the CVs moves every answer: nothing of the old curve is kept, and a copy made before keeps
// the old curve.
TEST_F(CurveTest, NewCVsMoveTheAnswersAndCopiesKeepTheOldCurve) {
  mhost::CurveGeometry curve;
  ASSERT_TRUE(curve.set({MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 2, 0), MPoint(4, 0, 0)}, {0, 0, 1, 2, 2}, 2,
                        mhost::CurveGeometry::kOpen, nullptr));
  const mhost::CurveGeometry before = curve;
  ASSERT_TRUE(curve.setCVs({MPoint(0, 0, 10), MPoint(1, -2, 10), MPoint(3, -2, 10), MPoint(4, 0, 10)}));
  expectXyz(curve.pointAt(0.5), 1.0, -1.5, 10.0);
  expectXyz(before.pointAt(0.5), 1.0, 1.5, 0.0);
  double param = -1.0;
  expectXyz(curve.closestPoint(MPoint(2, -5, 10), &param), 2.0, -2.0, 10.0, 1e-9);
  EXPECT_NEAR(param, 1.0, 1e-9);
  expectXyz(curve.tangentAt(1.0), 1.0, 0.0, 0.0, 1e-12);
  EXPECT_NEAR(curve.length(), before.length(), 1e-9);
}

TEST_F(CurveTest, LengthAndParameterFromLength) {
  // A degree-1 curve of legs 5 and 12.
  MPointArray cvs;
  for (auto p : {MPoint(0, 0, 0), MPoint(3, 4, 0), MPoint(3, 4, 12)}) cvs.append(p);
  MDoubleArray knots;
  for (double k : {0.0, 1.0, 2.0}) knots.append(k);
  MObject data = MFnNurbsCurveData().create();
  MFnNurbsCurve line;
  line.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, data);
  EXPECT_NEAR(line.length(), 17.0, 1e-9);
  EXPECT_NEAR(line.findParamFromLength(5.0), 1.0, 1e-9);
  EXPECT_NEAR(line.findParamFromLength(11.0), 1.5, 1e-9);
  EXPECT_NEAR(line.findParamFromLength(40.0), 2.0, 1e-12);
  EXPECT_NEAR(line.findLengthFromParam(0.5), 2.5, 1e-9);

  // The arch against a fine polyline, and the parameter at half its length is the middle (symmetry).
  MFnNurbsCurve arch(archData());
  double polyline = 0;
  MPoint previous;
  arch.getPointAtParam(0, previous);
  const int kSteps = 20000;
  for (int i = 1; i <= kSteps; ++i) {
    MPoint p;
    arch.getPointAtParam(2.0 * i / kSteps, p);
    polyline += p.distanceTo(previous);
    previous = p;
  }
  double length = arch.length(1e-9);
  EXPECT_NEAR(length, polyline, 1e-6);
  EXPECT_NEAR(arch.findParamFromLength(length / 2), 1.0, 1e-8);
}

TEST_F(CurveTest, RationalQuarterCircleStaysOnTheCircle) {
  MPointArray cvs;
  const double w = std::sqrt(0.5);
  for (auto p : {MPoint(1, 0, 0, 1), MPoint(1, 1, 0, w), MPoint(0, 1, 0, 1)}) cvs.append(p);
  MDoubleArray knots;
  for (double k : {0.0, 0.0, 1.0, 1.0}) knots.append(k);
  MObject data = MFnNurbsCurveData().create();
  MFnNurbsCurve fn;
  ASSERT_TRUE(fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, data) == data);
  for (double t = 0; t <= 1.0; t += 0.125) {
    MPoint p;
    fn.getPointAtParam(t, p);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12) << t;
    EXPECT_NEAR(fn.tangent(t) * MVector(p.x, p.y, 0), 0.0, 1e-12) << t;
  }
  MPoint middle;
  fn.getPointAtParam(0.5, middle);
  expectXyz(middle, w, w, 0);
  EXPECT_NEAR(fn.length(1e-9), M_PI / 2, 1e-8);
}

TEST_F(CurveTest, CurveShapeInTheGraphAndBadInput) {
  std::string error;
  mhost::NodePtr road =
      mhost::makeCurve("road", {MPoint(0, 0, 0), MPoint(1, 2, 0), MPoint(3, 2, 0), MPoint(4, 0, 0)},
                       {0, 0, 1, 2, 2}, 2, mhost::CurveGeometry::kOpen, &error);
  ASSERT_TRUE(road) << error;
  EXPECT_EQ(MFnDagNode(mhost::objectHandle(road)).child(0).apiType(), MFn::kNurbsCurve);
  MFnTransform(mhost::objectHandle(road)).setTranslation(MVector(0, 0, 10), MSpace::kTransform);
  MDagPath path;
  MDagPath::getAPathTo(mhost::objectHandle(road), path);
  MFnNurbsCurve fn(path);
  MPoint p;
  fn.getPointAtParam(0.5, p, MSpace::kWorld);
  expectXyz(p, 1, 1.5, 10);
  double param = -1;
  fn.closestPoint(MPoint(2, 5, 10), &param, 0.01, MSpace::kWorld);
  EXPECT_NEAR(param, 1.0, 1e-9);
  // worldSpace[0] carries the placement.
  MObject shape = MFnDagNode(mhost::objectHandle(road)).child(0);
  MObject world = hosttest::plug(shape, "worldSpace").elementByLogicalIndex(0).asMObject();
  MFnNurbsCurve(world).getPointAtParam(0.5, p, MSpace::kWorld);
  expectXyz(p, 1, 1.5, 10);
  // Moving a CV reaches the outputs.
  MPointArray cvs;
  fn.getCVs(cvs);
  cvs[1] = MPoint(1, 4, 0);
  ASSERT_TRUE(fn.setCVs(cvs));
  ASSERT_TRUE(fn.updateCurve());
  fn.getPointAtParam(0.5, p);
  expectXyz(p, 1.0, 2.75, 0);  // 0.625 * (1,4) + 0.125 * (3,2)

  struct Bad {
    const char* what;
    std::vector<MPoint> cvs;
    std::vector<double> knots;
    int degree;
  };
  const Bad bad[] = {
      {"degree 0", {MPoint(0, 0, 0), MPoint(1, 0, 0)}, {0, 1}, 0},
      {"too few CVs", {MPoint(0, 0, 0), MPoint(1, 0, 0)}, {0, 0, 1}, 2},
      {"wrong knot count", {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0)}, {0, 1}, 2},
      {"decreasing knots", {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0)}, {0, 2, 1, 3}, 2},
      {"empty domain", {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0)}, {0, 0, 0, 0}, 2},
  };
  size_t before = mhost::Scene::current().nodes().size();
  for (const Bad& b : bad) {
    std::string why;
    EXPECT_FALSE(mhost::makeCurve("", b.cvs, b.knots, b.degree, 1, &why)) << b.what;
    EXPECT_FALSE(why.empty()) << b.what;
  }
  EXPECT_EQ(mhost::Scene::current().nodes().size(), before);
}

}  // namespace
