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
#include <thread>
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

// Threads asking a fresh curve at once (the first asks make the closest point's samples) get the
// answers one thread gets from the same curve set apart.
TEST_F(CurveTest, ClosestPointsAskedFromManyThreadsAtOnceAreTheSameAsFromOne) {
  std::vector<MPoint> cvs;
  for (int i = 0; i < 30; ++i) cvs.push_back(MPoint(3.0 * i, std::sin(0.7 * i), 4.0 * std::cos(0.4 * i)));
  std::vector<double> knots;
  for (int i = 0; i < 32; ++i) knots.push_back(std::clamp(i - 2, 0, 27) * 1.0);
  mhost::CurveGeometry curve;
  ASSERT_TRUE(curve.set(cvs, knots, 3, mhost::CurveGeometry::kOpen, nullptr));
  constexpr int kThreads = 4, kQueries = 300;
  std::vector<std::vector<double>> params(kThreads, std::vector<double>(kQueries));
  const auto query = [](int q) { return MPoint(0.3 * q - 5.0, 1.0 + 0.01 * q, 2.0 * std::sin(0.1 * q)); };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int q = 0; q < kQueries; ++q) curve.closestPoint(query(q), &params[t][q]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  mhost::CurveGeometry apart;
  ASSERT_TRUE(apart.set(cvs, knots, 3, mhost::CurveGeometry::kOpen, nullptr));
  for (int q = 0; q < kQueries; ++q) {
    double param = -1.0;
    apart.closestPoint(query(q), &param);
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(params[t][q], param) << t << " " << q;
  }
}

// Moving the CVs moves every answer: nothing of the old curve is kept, and a copy made before keeps
// The curve evaluated and searched the plain way: de Boor's algorithm on the curve and on each
// derivative curve, each finding its own span, and every sample of every span ranked before
// Newton's method runs from the best three. The stand-in must give the same answers to the bit.
struct PlainCurveSearch {
  struct Point4 {
    double v[4] = {0, 0, 0, 0};
  };
  std::vector<Point4> cvs, first, second;
  std::vector<double> knots, firstKnots, secondKnots;
  int degree;
  const mhost::CurveGeometry& curve;

  static Point4 combine(const Point4& a, double wa, const Point4& b, double wb) {
    Point4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * wa + b.v[i] * wb;
    return r;
  }
  static int span(const std::vector<double>& U, int p, int n, double t) {
    if (t >= U[n]) {
      int k = n - 1;
      while (k > p && U[k] == U[k + 1]) --k;
      return k;
    }
    if (t <= U[p]) return p;
    int k = p;
    while (!(t < U[k + 1])) ++k;
    return k;
  }
  static Point4 deBoor(const std::vector<Point4>& P, const std::vector<double>& U, int p, double t) {
    const int k = span(U, p, static_cast<int>(P.size()), t);
    Point4 d[10];
    std::copy(P.begin() + (k - p), P.begin() + (k + 1), d);
    for (int r = 1; r <= p; ++r) {
      for (int j = p; j >= r; --j) {
        const double left = U[j + k - p], denom = U[j + 1 + k - r] - left;
        const double alpha = denom == 0.0 ? 0.0 : (t - left) / denom;
        d[j] = combine(d[j - 1], 1.0 - alpha, d[j], alpha);
      }
    }
    return d[p];
  }
  static void derivative(const std::vector<Point4>& P, const std::vector<double>& U, int p,
                         std::vector<Point4>* Q, std::vector<double>* V) {
    for (size_t i = 0; i + 1 < P.size(); ++i) {
      const double denom = U[i + p + 1] - U[i + 1];
      Point4 q;
      for (int c = 0; c < 4 && denom != 0.0; ++c) q.v[c] = (P[i + 1].v[c] - P[i].v[c]) * (p / denom);
      Q->push_back(q);
    }
    V->assign(U.begin() + 1, U.end() - 1);
  }

  explicit PlainCurveSearch(const mhost::CurveGeometry& c) : degree(c.degree()), curve(c) {
    for (const MPoint& cv : c.cvs()) cvs.push_back({{cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w}});
    knots.push_back(c.knots().front());
    knots.insert(knots.end(), c.knots().begin(), c.knots().end());
    knots.push_back(c.knots().back());
    derivative(cvs, knots, degree, &first, &firstKnots);
    if (degree >= 2) derivative(first, firstKnots, degree - 1, &second, &secondKnots);
  }
  void eval(double t, MPoint* c, MVector* d1, MVector* d2) const {
    const Point4 a = deBoor(cvs, knots, degree, t);
    const double w = a.v[3];
    const MVector pos(a.v[0] / w, a.v[1] / w, a.v[2] / w);
    *c = MPoint(pos.x, pos.y, pos.z);
    if (!d1) return;
    const Point4 a1 = deBoor(first, firstKnots, degree - 1, t);
    *d1 = (MVector(a1.v[0], a1.v[1], a1.v[2]) - pos * a1.v[3]) / w;
    const Point4 a2 = degree >= 2 ? deBoor(second, secondKnots, degree - 2, t) : Point4();
    *d2 = (MVector(a2.v[0], a2.v[1], a2.v[2]) - *d1 * (2.0 * a1.v[3]) - pos * a2.v[3]) / w;
  }
  MPoint closestPoint(const MPoint& query, double* param) const {
    const double a = curve.domainStart(), b = curve.domainEnd();
    const MPoint target = MPoint(query).cartesianize();
    std::vector<std::pair<double, double>> ranked;
    const auto sample = [&](double t) {
      MPoint c;
      eval(t, &c, nullptr, nullptr);
      ranked.emplace_back(c.distanceTo(target), t);
    };
    const int perSpan = std::max(8, 4 * degree);
    for (size_t i = degree - 1; i + 1 < curve.cvs().size(); ++i) {
      const double lo = curve.knots()[i], hi = curve.knots()[i + 1];
      for (int s = 0; s < perSpan && hi > lo; ++s) sample(lo + (hi - lo) * s / perSpan);
    }
    sample(b);
    std::stable_sort(ranked.begin(), ranked.end());
    double bestT = ranked[0].second, bestD = ranked[0].first;
    for (size_t r = 0; r < 3 && r < ranked.size(); ++r) {
      double t = ranked[r].second;
      for (int iter = 0; iter < 40; ++iter) {
        MPoint c;
        MVector d1, d2;
        eval(t, &c, &d1, &d2);
        const MVector diff = c - query;
        const double f = diff * d1, df = d2 * diff + d1 * d1;
        if (df <= 0.0) break;
        const double next = std::clamp(t - f / df, a, b);
        const bool done = std::fabs(next - t) <= 1e-15 * (1.0 + std::fabs(t));
        t = next;
        if (done) break;
      }
      MPoint c;
      eval(t, &c, nullptr, nullptr);
      if (c.distanceTo(target) < bestD) {
        bestD = c.distanceTo(target);
        bestT = t;
      }
    }
    *param = bestT;
    MPoint c;
    eval(bestT, &c, nullptr, nullptr);
    return c;
  }
};

// Curves of every kind a scene holds: the main job's road, low and high degrees (the highest
// beyond what the stand-in evaluates on the stack), knots repeated inside the domain, rational
// weights and a winding curve; queries near and far, on both sides of each.
TEST_F(CurveTest, ClosestPointsPointsAndDerivativesAreThoseOfThePlainSearchToTheBit) {
  struct Kind {
    const char* what;
    int degree;
    int cvs;
    bool repeated, rational, winding;
  };
  const Kind kinds[] = {
      {"the main job's road", 3, 8, false, false, false},
      {"a polyline", 1, 9, false, false, true},
      {"degree 2, repeated knots", 2, 10, true, false, true},
      {"rational cubic", 3, 12, false, true, true},
      {"rational degree 5, repeated knots", 5, 14, true, true, true},
      {"degree 9", 9, 16, false, true, true},
  };
  std::mt19937 random(71);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), weight(0.3, 3.0);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    std::vector<MPoint> cvs;
    if (!kind.winding) {
      for (MPoint p : {MPoint(-50, 0, 30), MPoint(-25, 0, 12), MPoint(-5, 0, 18), MPoint(15, 0, 34),
                       MPoint(40, 0, 22), MPoint(65, 0, 5), MPoint(95, 0, 0), MPoint(130, 0, 0)})
        cvs.push_back(p);
    }
    for (int i = 0; kind.winding && i < kind.cvs; ++i) {
      const double angle = 0.9 * i, radius = 2.0 + 0.6 * i;
      cvs.push_back(MPoint(radius * std::cos(angle), 0.4 * std::sin(2.0 * i), radius * std::sin(angle),
                           kind.rational ? weight(random) : 1.0));
    }
    // Host knots clamped at both ends; with `repeated`, every third interior knot doubled.
    std::vector<double> knots;
    const int count = static_cast<int>(cvs.size()) + kind.degree - 1;
    double value = 0.0;
    for (int i = 0; i < count; ++i) {
      const bool inside = i >= kind.degree && i < static_cast<int>(cvs.size());
      if (inside && !(kind.repeated && i % 3 == 0 && i > kind.degree)) value += 1.0 + 0.25 * (i % 2);
      knots.push_back(value);
    }
    mhost::CurveGeometry curve;
    std::string error;
    ASSERT_TRUE(curve.set(cvs, knots, kind.degree, mhost::CurveGeometry::kOpen, &error)) << error;
    const PlainCurveSearch plain(curve);
    const double reach = kind.winding ? 14.0 : 80.0;
    int differ = 0;
    for (int q = 0; q < 1000; ++q) {
      const double scale = q % 10 == 0 ? 20.0 : 1.0;  // some far away
      const MPoint query(45 + reach * unit(random) * scale, unit(random) * (kind.winding ? 1.0 : 3.0),
                         15 + reach * unit(random) * scale);
      const MPoint shifted = kind.winding ? query - MVector(45, 0, 15) : query;
      double param = -1.0, plainParam = -2.0;
      const MPoint found = curve.closestPoint(shifted, &param);
      const MPoint expected = plain.closestPoint(shifted, &plainParam);
      if (param != plainParam || found.x != expected.x || found.y != expected.y || found.z != expected.z)
        ++differ;
    }
    EXPECT_EQ(differ, 0) << "closest points not those of the plain search";
    // Points and derivatives all along the domain, at the knots too.
    std::vector<double> params(curve.knots().begin(), curve.knots().end());
    for (int i = 0; i <= 500; ++i)
      params.push_back(curve.domainStart() + (curve.domainEnd() - curve.domainStart()) * i / 500);
    for (double t : params) {
      MPoint c;
      MVector d1, d2, second;
      plain.eval(curve.clampParam(t), &c, &d1, &d2);
      const MPoint at = curve.pointAt(t);
      const MVector first = curve.derivativeAt(t, &second);
      EXPECT_TRUE(at.x == c.x && at.y == c.y && at.z == c.z) << t;
      EXPECT_TRUE(first.x == d1.x && first.y == d1.y && first.z == d1.z) << t;
      EXPECT_TRUE(second.x == d2.x && second.y == d2.y && second.z == d2.z) << t;
    }
  }
}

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
