// NURBS surfaces: CVs, host-style knots and the knot domain of a 4 x 4 degree-3 plane against
// hand values, evaluation, the surface-CV iterator's row orders, trims as regions, boundaries and
// parameter-space edge curves, the nurbsPlane command, MItGeometry over every geometry kind, and
// all of it back from a scene file.

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MItGeometry.h>
#include <maya/MItSurfaceCV.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <mayahost/Access.h>
#include <mayahost/SceneFile.h>
#include <mayahost/SurfaceGeometry.h>

#include "MelTestSupport.h"

namespace {

using hosttest::node;

// An unknown name gives a default-constructed path. Given a transform's name, the path ends at the
// transform and is not extended to the shape.
MDagPath pathTo(const char* name) {
  MSelectionList list;
  MDagPath path;
  if (list.add(name)) list.getDagPath(0, path);
  return path;
}

// Copies into a std::vector so that a whole array can be compared in one expectation and printed
// when it differs.
std::vector<double> items(const MDoubleArray& a) {
  std::vector<double> out;
  for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
  return out;
}

// Compares the weight too. It defaults to 1, which suits evaluated points and the CVs of
// non-rational surfaces; rational CVs pass their own.
void expectPoint(const MPoint& p, double x, double y, double z, double w = 1.0) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
  EXPECT_NEAR(p.z, z, 1e-12);
  EXPECT_NEAR(p.w, w, 1e-12);
}

// Building and checking are separate helpers so that the same expectations run on the fresh
// surface and on the one read back from scene text.
class SurfaceTest : public hosttest::MelFixture {
 protected:
  // A 2 x 2 plane (4 x 4 CVs, degree 3) with a square hole from 0.25 to 0.75 in u and v.
  void buildTrimmedPlane() {
    // One patch of degree 3 gives 1 + 3 = 4 CVs in each direction.
    mel("nurbsPlane -n sheet -w 2 -d 3;");
    mhost::Node* shape = mhost::surfaceShapeOf(mhost::nodeOf(node("sheet")));
    // A failed ASSERT leaves just this helper, and the calling test goes on with its next
    // statement.
    ASSERT_NE(shape, nullptr);
    // Works on a copy of the shape's output: the trims are set on the copy, and the shape changes
    // when setSurfaceGeometry stores it.
    mhost::SurfaceGeometry g = mhost::surfaceOutput(shape)->geometry();
    std::string why;
    ASSERT_TRUE(
        g.setTrims(mhost::holeTrims(g, {{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}}), &why))
        << why;
    ASSERT_TRUE(mhost::setSurfaceGeometry(shape, g));
  }

  // What a reopened scene must give back of the trimmed plane.
  void expectTrimmedPlane() {
    // The function set accepts the transform and reaches the surface shape below it.
    MFnNurbsSurface fn(node("sheet"));
    EXPECT_EQ(fn.numCVsInU(), 4);
    EXPECT_EQ(fn.numCVsInV(), 4);
    EXPECT_TRUE(fn.isTrimmedSurface());
    ASSERT_EQ(fn.numRegions(), 1u);
    // The region is what remains of the sheet: boundary 0 is its outer edge and boundary 1 the
    // hole.
    ASSERT_EQ(fn.numBoundaries(0), 2u);
    EXPECT_EQ(fn.boundaryType(0, 0), MFnNurbsSurface::kOuter);
    EXPECT_EQ(fn.boundaryType(0, 1), MFnNurbsSurface::kInner);
    // The outer boundary has one edge for each side of the domain, while the whole hole is a
    // single degree-1 curve.
    EXPECT_EQ(fn.numEdges(0, 0), 4u);
    ASSERT_EQ(fn.numEdges(0, 1), 1u);
    // The last argument asks for the curve in parameter space, where x is u, y is v and z stays 0.
    MObjectArray hole = fn.edge(0, 1, 0, true);
    ASSERT_EQ(hole.length(), 1u);
    MFnNurbsCurve curve(hole[0]);
    EXPECT_EQ(curve.degree(), 1);
    MPointArray cvs;
    curve.getCVs(cvs);
    // The hole was given as four corners; the fifth point repeats the first and closes the loop.
    const double want[5][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, {0.25, 0.25}};
    ASSERT_EQ(cvs.length(), 5u);
    for (unsigned int i = 0; i < 5; ++i) expectPoint(cvs[i], want[i][0], want[i][1], 0.0);
    // The outer boundary walks the domain's edges: v = 0 first, from u = 0 to 1.
    MFnNurbsCurve first(fn.edge(0, 0, 0, true)[0]);
    first.getCVs(cvs);
    ASSERT_EQ(cvs.length(), 2u);
    expectPoint(cvs[0], 0, 0, 0);
    expectPoint(cvs[1], 1, 0, 0);
  }
};

TEST_F(SurfaceTest, AFourByFourDegreeThreePlaneHasTheHandCVsKnotsAndDomain) {
  mel("nurbsPlane -n sheet -w 2 -d 3;");
  MFnNurbsSurface fn(node("sheet"));
  EXPECT_EQ(fn.numCVsInU(), 4);
  EXPECT_EQ(fn.numCVsInV(), 4);
  EXPECT_EQ(fn.degreeU(), 3);
  EXPECT_EQ(fn.degreeV(), 3);
  EXPECT_EQ(fn.numSpansInU(), 1);
  EXPECT_EQ(fn.formInU(), MFnNurbsSurface::kOpen);
  MDoubleArray knots;
  fn.getKnotsInU(knots);
  // Knot vectors follow the host's convention of CVs + degree - 1 entries, here 4 + 3 - 1 = 6,
  // without the extra knot at each end that other conventions add.
  EXPECT_EQ(items(knots), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  fn.getKnotsInV(knots);
  EXPECT_EQ(items(knots), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  // Starts at values that cannot be right, so a call that fills in nothing fails the comparison.
  double u0 = -1, u1 = -1, v0 = -1, v1 = -1;
  fn.getKnotDomain(u0, u1, v0, v1);
  EXPECT_EQ((std::vector<double>{u0, u1, v0, v1}), (std::vector<double>{0, 1, 0, 1}));
  // U runs along +X, V along -Z; the CVs sit at thirds.
  MPoint p;
  ASSERT_TRUE(fn.getCV(0, 0, p));
  expectPoint(p, -1, 0, 1);
  // One third along U gives x = -1 + 2/3 = -1/3, and two thirds along V gives z = 1 - 4/3 = -1/3.
  fn.getCV(1, 2, p);
  expectPoint(p, -1.0 / 3, 0, -1.0 / 3);
  fn.getCV(3, 3, p);
  expectPoint(p, 1, 0, -1);
  MPointArray all;
  fn.getCVs(all);
  ASSERT_EQ(all.length(), 16u);
  expectPoint(all[1 * 4 + 2], -1.0 / 3, 0, -1.0 / 3);  // flat index u * numCVsInV + v
  // The plane is linear in its parameters: u = 0.25 gives x = -1 + 0.5 = -0.5, and v = 0.5 gives z
  // = 1 - 1 = 0.
  fn.getPointAtParam(0.25, 0.5, p);
  expectPoint(p, -0.5, 0, 0);
  // With U along +X and V along -Z, the cross product U x V points along +Y.
  MVector n = fn.normal(0.3, 0.7);
  EXPECT_NEAR(n.y, 1.0, 1e-12);
  // The valid U indices are 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(fn.getCV(4, 0, p), MS::kInvalidParameter);
  EXPECT_FALSE(fn.isTrimmedSurface());
  EXPECT_EQ(fn.numRegions(), 0u);
  // The shape joins the default shading group, as the primitives do.
  MObjectArray sets, components;
  MFnDagNode(node("sheetShape")).getConnectedSetsAndMembers(0, sets, components, true);
  ASSERT_EQ(sets.length(), 1u);
  EXPECT_EQ(MFnDependencyNode(sets[0]).name(), MString("initialShadingGroup"));
}

TEST_F(SurfaceTest, CreateBuildsRationalSurfacesThatEvaluateAsTheyShould) {
  // A quadratic arch in U (3 CVs, y = 0, 1, 0 with weight 2 in the middle) swept straight in V.
  MPointArray cvs;
  // V runs in the inner loop because create expects the flat order u * numCVsInV + v, the order
  // getCVs returns.
  for (int u = 0; u < 3; ++u)
    for (int v = 0; v < 2; ++v) cvs.append(MPoint(u, u == 1 ? 1.0 : 0.0, v, u == 1 ? 2.0 : 1.0));
  MDoubleArray ku, kv;
  // Three CVs of degree 2 need 3 + 2 - 1 = 4 knots in U; two CVs of degree 1 need 2 in V.
  for (double k : {0.0, 0.0, 1.0, 1.0}) ku.append(k);
  for (double k : {0.0, 1.0}) kv.append(k);
  MFnNurbsSurface fn;
  MStatus s;
  // With a null parent, create makes a new transform above the surface and returns that transform,
  // while fn works on the surface itself.
  MObject top =
      fn.create(cvs, ku, kv, 2, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, true, MObject(), &s);
  ASSERT_TRUE(s);
  EXPECT_TRUE(top.hasFn(MFn::kTransform));
  EXPECT_EQ(fn.numCVsInU(), 3);
  EXPECT_EQ(fn.numCVsInV(), 2);
  MPoint p;
  fn.getCV(1, 0, p);
  // The CV comes back as it was given, with its weight in w and x, y, z not multiplied by it.
  expectPoint(p, 1, 1, 0, 2);
  // Rational Bezier at u = 1/2: (0.25 P0 + 2 * 0.5 * P1 + 0.25 P2) / (0.25 + 1 + 0.25).
  fn.getPointAtParam(0.5, 0.25, p);
  // The denominator is 1.5, so y = 1 / 1.5 = 2/3 and x = (1 + 0.25 * 2) / 1.5 = 1. The evaluated
  // point is already divided through, so its w is 1.
  expectPoint(p, 1, 2.0 / 3, 0.25);
  // On data.
  MFnNurbsSurfaceData data;
  // A data object as parent holds the surface without any DAG node, and create then returns that
  // same object.
  MObject owner = data.create();
  MFnNurbsSurface onData;
  ASSERT_EQ(
      onData.create(cvs, ku, kv, 2, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, owner, &s),
      owner);
  EXPECT_EQ(onData.numCVsInU(), 3);
  // Bad input makes nothing.
  struct BadCase {
    const char* what;
    std::vector<double> knotsU;
    unsigned int degreeU;
  };
  const BadCase bad[] = {
      {"too few knots", {0.0, 1.0}, 2},
      {"knots going down", {0.0, 1.0, 0.5, 1.0}, 2},
      {"an empty domain", {0.0, 0.0, 0.0, 0.0}, 2},
      {"degree 0", {0.0, 1.0, 2.0}, 0},
  };
  // Taken before the failing calls so that the count at the end proves none of them left a node
  // behind.
  const size_t before = mhost::Scene::current().nodes().size();
  for (const BadCase& c : bad) {
    MDoubleArray k;
    for (double x : c.knotsU) k.append(x);
    MFnNurbsSurface f;
    // The CVs and the V side are the valid ones from above, so a refusal can come only from the U
    // knots or the U degree.
    f.create(cvs, k, kv, c.degreeU, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, true, MObject(), &s);
    EXPECT_EQ(s, MS::kInvalidParameter) << c.what;
  }
  EXPECT_EQ(mhost::Scene::current().nodes().size(), before);
}

TEST_F(SurfaceTest, TheSurfaceCVIteratorWalksRowsInEitherDirection) {
  mel("nurbsPlane -n sheet -u 2 -v 1 -d 1;");  // 3 CVs in U, 2 in V
  // Walks either with nextRow and isRowDone or with next alone. Both must give the same order,
  // which shows that next goes on into the following row by itself.
  auto walk = [](MItSurfaceCV& it, bool byRows) {
    std::vector<std::pair<int, int>> order;
    if (byRows) {
      for (; !it.isDone(); it.nextRow())
        for (; !it.isRowDone(); it.next()) {
          int u = -1, v = -1;
          it.getIndex(u, v);
          order.emplace_back(u, v);
        }
    } else {
      for (; !it.isDone(); it.next()) {
        int u = -1, v = -1;
        it.getIndex(u, v);
        order.emplace_back(u, v);
      }
    }
    return order;
  };
  using Order = std::vector<std::pair<int, int>>;
  // The third argument of the iterator picks the order: false lets V change fastest, true lets U
  // change fastest.
  const Order vFastest{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
  const Order uFastest{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (bool byRows : {true, false}) {
    MItSurfaceCV notInU(node("sheetShape"), false);
    EXPECT_EQ(walk(notInU, byRows), vFastest);
    // This iterator starts from a path to the transform and the other from the shape node, so both
    // ways in are covered.
    MItSurfaceCV inU(pathTo("sheet"), MObject::kNullObj, true);
    EXPECT_EQ(walk(inU, byRows), uFastest);
  }
  // A row left early: nextRow goes on with the next row.
  MItSurfaceCV it(node("sheetShape"), false);
  // A row here holds one u and runs over v. From (0, 0) the step goes straight to (1, 0) and skips
  // (0, 1).
  it.nextRow();
  int u = -1, v = -1;
  it.getIndex(u, v);
  EXPECT_EQ(std::make_pair(u, v), std::make_pair(1, 0));
  // Positions and moves.
  EXPECT_EQ(it.index(), 2);
  expectPoint(it.position(), 0, 0, 0.5);
  // The iterator already exists when the transform moves, and its world position must still take
  // in the new translation.
  mel("setAttr sheet.translateY 3;");
  expectPoint(it.position(MSpace::kWorld), 0, 3, 0.5);
  // No space is given, so the point is in object space; the CV reads back with y = 1, untouched by
  // the translation of 3.
  ASSERT_TRUE(it.setPosition(MPoint(0, 1, 0.5)));
  MPoint p;
  MFnNurbsSurface(node("sheet")).getCV(1, 0, p);
  expectPoint(p, 0, 1, 0.5);
}

TEST_F(SurfaceTest, TrimsAreRegionsOfBoundariesOfEdgesInParameterSpace) {
  buildTrimmedPlane();
  expectTrimmedPlane();
  MFnNurbsSurface fn(node("sheet"));
  // The centre lies in the hole, (0.1, 0.6) on the sheet that remains, and 1.5 outside the domain
  // altogether.
  EXPECT_FALSE(fn.isPointInTrimmedRegion(0.5, 0.5));
  EXPECT_TRUE(fn.isPointInTrimmedRegion(0.1, 0.6));
  EXPECT_FALSE(fn.isPointInTrimmedRegion(1.5, 0.5));
  // The same hole placed on the surface, in object space.
  MObjectArray placed = fn.edge(0, 1, 0, false);
  ASSERT_EQ(placed.length(), 1u);
  MPointArray cvs;
  MFnNurbsCurve(placed[0]).getCVs(cvs);
  ASSERT_GT(cvs.length(), 2u);
  // The hole's corner (0.25, 0.25) lands at x = -1 + 0.5 = -0.5 and z = 1 - 0.5 = 0.5.
  expectPoint(cvs[0], -0.5, 0, 0.5);
  // Questions about trims that do not exist.
  MStatus s;
  // The plane has region 0 alone, so region 1 must be reported through the status.
  fn.numBoundaries(1, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  // Boundaries 0 and 1 exist. Asking for boundary 2 gives an empty array along with the failed
  // status.
  EXPECT_EQ(fn.edge(0, 2, 0, true, &s).length(), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  // A trim outside the domain is refused.
  mhost::SurfaceGeometry g = mhost::nurbsPlaneGeometry({});
  std::string why;
  // The corner at u = 1.5 is beyond the domain of 0 to 1, and the reason must say so.
  EXPECT_FALSE(g.setTrims(mhost::holeTrims(g, {{{0.5, 0.5}, {1.5, 0.5}, {0.5, 0.9}}}), &why));
  EXPECT_NE(why.find("parameter domain"), std::string::npos);
}

TEST_F(SurfaceTest, SurfacesAndTrimsComeBackFromASceneFile) {
  buildTrimmedPlane();
  // An untrimmed surface with different patch counts in U and V would expose swapped directions,
  // and moving it makes the world-space comparison cover the transform too.
  mel("nurbsPlane -n plain -w 3 -lr 2 -u 2 -v 3; setAttr plain.translateX 4;");
  MPointArray before;
  MFnNurbsSurface(node("plain")).getCVs(before, MSpace::kWorld);
  const std::string text = mhost::sceneText();
  // The words can be read against the plane built above: degree 3 twice, six knots for each
  // direction, then 16 CVs starting at (-1, 0, 1).
  EXPECT_NE(text.find("-type \"nurbsSurface\" 3 3 0 0 no 6 0 0 0 1 1 1 6 0 0 0 1 1 1 16 -1 0 1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" trimmed 1 2 1 4 1 "), std::string::npos) << text;
  hosttest::freshScene();
  ASSERT_TRUE(mhost::runMelText(text, "surfaces.ma")) << mhost::scriptEditorText();
  expectTrimmedPlane();
  MPointArray after;
  MFnNurbsSurface plain(node("plain"));
  plain.getCVs(after, MSpace::kWorld);
  ASSERT_EQ(after.length(), before.length());
  // Compared exactly, without a tolerance, so the text must carry enough digits to restore each
  // coordinate.
  for (unsigned int i = 0; i < after.length(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(plain.numSpansInV(), 3);
  // Writing the reloaded scene must give the same text again, which also covers what the checks
  // above do not look at.
  EXPECT_EQ(mhost::sceneText(), text);
  // Bad surface words fail the setAttr with the reason.
  mel("createNode nurbsSurface -n broken;");
  // Six knots of degree 3 call for 4 x 4 = 16 CVs, but the words announce 15.
  EXPECT_NE(failing("setAttr broken.create -type \"nurbsSurface\" 3 3 0 0 no 6 0 0 0 1 1 1 6 0 0 0 1 1 1 15;")
                .find("bad nurbsSurface data"),
            std::string::npos);
}

TEST_F(SurfaceTest, NurbsPlaneFlagsAndErrors) {
  struct Case {
    const char* command;
    int cvsU, cvsV;
    const char* error;  ///< null when the command works
  };
  // The expected counts are patches + degree in each direction: -d 1 -u 2 -v 3 gives 3 and 4, and
  // a plain call with one patch of degree 3 gives 4 and 4.
  const Case cases[] = {
      {"nurbsPlane -d 1 -u 2 -v 3", 3, 4, nullptr},
      {"nurbsPlane -degree 2 -patchesU 1", 3, 3, nullptr},
      {"nurbsPlane -ax 0 1 0 -w 5", 4, 4, nullptr},
      {"nurbsPlane -d 0", 0, 0, "-d takes a whole number from 1 to 7"},
      {"nurbsPlane -u 1.5", 0, 0, "-u takes a whole number"},
      {"nurbsPlane -w -1", 0, 0, "must be above 0"},
      {"nurbsPlane -ax 1 0 0", 0, 0, "only the axis 0 1 0"},
      {"nurbsPlane -bogus 1", 0, 0, "Invalid flag"},
  };
  for (const Case& c : cases) {
    if (c.error) {
      EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
      continue;
    }
    std::vector<std::string> made = strings(c.command);
    ASSERT_EQ(made.size(), 1u) << c.command;
    MFnNurbsSurface fn(node(made[0].c_str()));
    EXPECT_EQ(fn.numCVsInU(), c.cvsU) << c.command;
    EXPECT_EQ(fn.numCVsInV(), c.cvsV) << c.command;
    // The command leaves the new plane selected under the name it returned.
    EXPECT_EQ(strings("ls -sl"), made) << c.command;
  }
  // Three commands worked, so exactly three shapes exist and are numbered without gaps; the
  // refused commands left nothing behind.
  EXPECT_EQ(strings("ls -type nurbsSurface"),
            (std::vector<std::string>{"nurbsPlaneShape1", "nurbsPlaneShape2", "nurbsPlaneShape3"}));
}

TEST_F(SurfaceTest, MItGeometryWalksThePointsOfEveryGeometryKind) {
  mel("polyCube -n box; nurbsPlane -n sheet -d 1; curve -n road -d 1 -p 0 0 0 -p 1 0 0 -p 2 0 0;"
      "setAttr box.translateX 10;");
  struct Case {
    const char* name;
    int count;
  };
  // The expected counts are the cube's 8 corners, the 2 x 2 CVs of a one-patch degree-1 plane and
  // the curve's 3 points. The names mix transforms and a shape, and the iterator has to accept
  // both.
  for (const Case& c : {Case{"box", 8}, Case{"sheetShape", 4}, Case{"road", 3}}) {
    MObject object = node(c.name);
    MItGeometry it(object);
    EXPECT_EQ(it.count(), c.count) << c.name;
    int walked = 0;
    // The index has to start at 0 and rise by one, whatever the kind of geometry.
    for (; !it.isDone(); it.next()) EXPECT_EQ(it.index(), walked++);
    EXPECT_EQ(walked, c.count) << c.name;
  }
  MItGeometry box(pathTo("box"));
  MPoint first = box.position();
  expectPoint(box.position(MSpace::kWorld), first.x + 10, first.y, first.z);
  // The box stands at x = 10, so the world point (10, 5, 0) is stored as (0, 5, 0) in object
  // space, which a second iterator then reads from the shape.
  ASSERT_TRUE(box.setPosition(MPoint(10, 5, 0), MSpace::kWorld));
  MPointArray points;
  MItGeometry(pathTo("boxShape")).allPositions(points);
  expectPoint(points[0], 0, 5, 0);
  // Moving every CV of the surface at once.
  MObject sheet = node("sheet");
  MItGeometry cvs(sheet);
  cvs.allPositions(points);
  for (unsigned int i = 0; i < points.length(); ++i) points[i].y = 2;
  ASSERT_TRUE(cvs.setAllPositions(points));
  MPoint p;
  // With every CV at y = 2 the surface is flat at that height, so its middle is (0, 2, 0).
  MFnNurbsSurface(sheet).getPointAtParam(0.5, 0.5, p);
  expectPoint(p, 0, 2, 0);
  // The array must have one position for each point, so an empty one is refused.
  EXPECT_EQ(cvs.setAllPositions(MPointArray()), MS::kInvalidParameter);
  MObject none = node("time1");
  MStatus s;
  // A node without geometry fails through the status, and the iterator is done from the start, so
  // a loop over it would not run.
  MItGeometry nothing(none, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_TRUE(nothing.isDone());
}

}  // namespace
