// The geometry commands (polyCube, polyPlane, polySphere, polyUnite, curve, skinCluster), component selection
// through select, and meshes, curves and skin clusters through scene files.

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MSelectionList.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Selection.h>

#include <gtest/gtest.h>

#include "HostTestSupport.h"

namespace {

// Runs geometry commands as MEL text and reads the resulting nodes back through Maya's function
// sets, comparing counts, positions and names worked out by hand. Each test starts from a fresh
// scene and reset MEL state, so automatic names such as pCube1 and curve1 can be predicted.
// Commands go through run when they must succeed and through fails when they must not, while path
// turns a node name into the DAG path that the function sets take. The last test joins these
// pieces: it builds a sphere, a curve and a skinned cube, saves them as text, runs that text in a
// new scene and compares the shapes.
class GeometryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    mhost::resetMelState();
  }

  // Uses EXPECT and not ASSERT because ASSERT can only return from a void function. A failed
  // command is therefore reported and the test carries on with whatever result it has.
  mhost::ScriptResult run(const std::string& text) {
    mhost::ScriptResult r;
    EXPECT_TRUE(mhost::runMelText(text, false, &r)) << text;
    return r;
  }
  // The log is cleared first, so the returned errors belong to this command alone and callers can
  // insist on exactly one.
  std::vector<std::string> fails(const std::string& text) {
    mhost::clearLog();
    mhost::ScriptResult r;
    EXPECT_FALSE(mhost::runMelText(text, false, &r)) << text;
    return mhost::loggedTexts(mhost::MessageKind::Error);
  }
  // The statuses are dropped, so a name that matches nothing shows up only in the caller's own
  // checks. For a primitive's name the path leads to the transform, and callers that need the
  // shape extend it.
  static MDagPath path(const char* name) {
    MSelectionList list;
    list.add(name);
    MDagPath p;
    list.getDagPath(0, p);
    return p;
  }
};

TEST_F(GeometryCommandTest, PolygonPrimitivesAreMadeNamedAndSelected) {
  mhost::ScriptResult r = run("polyCube -ch 0 -n \"box\";");
  EXPECT_EQ(r.strings, std::vector<std::string>({"box"}));
  MSelectionList selected = mhost::activeSelection();
  ASSERT_EQ(selected.length(), 1u);
  MDagPath p;
  selected.getDagPath(0, p);
  EXPECT_EQ(p.partialPathName(), MString("box"));
  // The name box is taken, so the second cube gets a number added. The unnamed cube after it still
  // starts at pCube1.
  EXPECT_EQ(run("polyCube -n box;").strings, std::vector<std::string>({"box1"}));
  EXPECT_EQ(run("polyCube -w 2 -h 4 -d 6;").strings, std::vector<std::string>({"pCube1"}));
  MBoundingBox bounds = mhost::objectBounds(mhost::findDagNodeByPath("pCube1"));
  EXPECT_DOUBLE_EQ(bounds.height(), 4.0);
  EXPECT_DOUBLE_EQ(bounds.depth(), 6.0);
  EXPECT_EQ(MFnMesh(path("pCube1")).numVertices(), 8);

  run("polyPlane -w 10 -h 10 -sx 2 -sy 2 -n ground;");
  // Two divisions each way give 3 x 3 = 9 vertices.
  EXPECT_EQ(MFnMesh(path("ground")).numVertices(), 9);
  run("polySphere -r 2 -sx 8 -sy 4;");
  MFnMesh sphere(path("pSphere1"));
  // Four divisions in height leave 3 rings of 8 vertices between the poles, and the 2 poles bring
  // the total to 26.
  EXPECT_EQ(sphere.numVertices(), 8 * 3 + 2);
  EXPECT_EQ(sphere.numPolygons(), 8 * 4);

  struct Bad {
    const char* text;
    const char* error;
  };
  // The values sit just outside what is accepted: a width of 0, 0 divisions where 1 is the least,
  // and 2 where a sphere needs 3.
  const Bad bad[] = {{"polyCube -w 0;", "polyCube: -w must be above 0."},
                     {"polyPlane -sx 0;", "polyPlane: -sx takes a whole number from 1 to 10000."},
                     {"polySphere -sx 2;", "polySphere: a sphere needs -sx 3 or more and -sy 2 or more."}};
  for (const Bad& b : bad) {
    std::vector<std::string> errors = fails(b.text);
    ASSERT_EQ(errors.size(), 1u) << b.text;
    EXPECT_NE(errors[0].find(b.error), std::string::npos) << errors[0];
  }
}

TEST_F(GeometryCommandTest, PolyUniteJoinsMeshesInWorldSpaceAndDeletesThem) {
  run("polyCube -w 2 -h 2 -d 2 -n left; setAttr left.translate -3 0 0; group -n holder left; "
      "setAttr holder.translate 0 5 0; polyPlane -w 2 -h 2 -sx 1 -sy 1 -n floor;");
  EXPECT_EQ(run("polyUnite -n both left floor;").strings, std::vector<std::string>({"both"}));
  MFnMesh both(path("both"));
  ASSERT_EQ(both.numVertices(), 8 + 4);
  EXPECT_EQ(both.numPolygons(), 6 + 1);
  MPointArray points;
  both.getPoints(points);
  // The cube's first vertex (-1 -1 1) where its transform and group put it; the plane's after it.
  EXPECT_EQ(points[0], MPoint(-4, 4, 1));
  MBoundingBox plane;
  // The cube takes vertices 0 to 7, so the plane's four are 8 to 11.
  for (unsigned v = 8; v < 12; ++v) plane.expand(points[v]);
  EXPECT_EQ(plane.min(), MPoint(-1, 0, -1));
  EXPECT_EQ(plane.max(), MPoint(1, 0, 1));
  MIntArray counts, connects;
  both.getVertices(counts, connects);
  // The cube's 6 faces with 4 corners each fill entries 0 to 23, which makes entry 24 the plane's
  // first corner.
  EXPECT_EQ(connects[24], 8);  // the plane's face numbers its own vertices after the cube's
  EXPECT_EQ(both.numUVs(), 14 + 4);
  EXPECT_EQ(mhost::findDagNodeByPath("left"), nullptr);
  EXPECT_EQ(mhost::findDagNodeByPath("floor"), nullptr);

  run("polyCube -n lone; curve -d 1 -p 0 0 0 -p 1 0 0 -n wire;");
  // A single mesh, a curve among the inputs and an unknown name are all refused, and the mesh
  // named in each must survive.
  for (const char* text : {"polyUnite lone;", "polyUnite lone wire;", "polyUnite lone nowhere;"})
    EXPECT_FALSE(fails(text).empty()) << text;
  EXPECT_NE(mhost::findDagNodeByPath("lone"), nullptr);
}

TEST_F(GeometryCommandTest, CurveCommandGivesTheHostsUniformKnots) {
  EXPECT_EQ(run("curve -d 2 -p 0 0 0 -p 1 2 0 -p 3 2 0 -p 4 0 0;").strings,
            std::vector<std::string>({"curve1"}));
  MFnNurbsCurve fn(path("curve1"));
  MDoubleArray knots;
  fn.getKnots(knots);
  // Four CVs of degree 2 need 4 + 2 - 1 = 5 knots. The end knots are repeated twice, as the degree
  // asks, leaving two spans over 0 to 2.
  EXPECT_EQ(mhost::itemsOf(knots), (std::vector<double>{0, 0, 1, 2, 2}));
  MPoint p;
  fn.getPointAtParam(0.5, p);
  // On the first span, blending the first three CVs at 0.5 gives (0.5, 1) and (1.5, 2), and
  // halfway between those is (1, 1.5).
  EXPECT_TRUE(p.isEquivalent(MPoint(1, 1.5, 0), 1e-12));
  run("curve -d 1 -p 0 0 0 -p 3 4 0 -k 0 -k 5 -n road;");
  EXPECT_NEAR(MFnNurbsCurve(path("road")).length(), 5.0, 1e-9);
  // Two CVs are too few for degree 3, which needs at least 4.
  std::vector<std::string> errors = fails("curve -d 3 -p 0 0 0 -p 1 0 0;");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("curve: a curve of degree d needs more than d CVs."), std::string::npos)
      << errors[0];
}

TEST_F(GeometryCommandTest, SkinClusterCommandBindsEachVertexToTheNearestJoint) {
  // Height 4 in 4 divisions puts the vertex rows at y = -2, -1, 0, 1 and 2. With the hip at 0 and
  // the knee at 2, the row at y = 1 is equally far from both.
  run("polyCube -w 1 -h 4 -d 1 -sy 4 -n post;");
  mhost::runMelText("createNode joint -n hip; createNode joint -n knee -p hip; setAttr knee.translateY 2;",
                    false, nullptr);
  mhost::ScriptResult r = run("skinCluster hip knee post;");
  ASSERT_EQ(r.strings.size(), 1u);
  EXPECT_EQ(r.strings[0], "skinCluster1");
  MDagPath shape = path("post");
  shape.extendToShape();
  // Taken after binding but before the knee moves, so the difference measures only what the joint
  // does.
  MPointArray before;
  MFnMesh(shape).getPoints(before);
  run("setAttr knee.translateX 1;");
  MPointArray after;
  MFnMesh(shape).getPoints(after);
  for (unsigned v = 0; v < before.length(); ++v) {
    // Nearer the knee (y above 1) follows it; nearer the hip stays.
    double moved = after[v].x - before[v].x;
    // Only the row at y = 2 moves by 1. The tied row at y = 1 must stay with the hip, which is why
    // the comparison is strict.
    EXPECT_DOUBLE_EQ(moved, before[v].y > 1.0 ? 1.0 : 0.0) << v << " at y " << before[v].y;
  }
  // The command needs both joints and a mesh, and each of these calls lacks one of them.
  EXPECT_FALSE(fails("skinCluster post;").empty());
  EXPECT_FALSE(fails("skinCluster hip knee;").empty());
}

TEST_F(GeometryCommandTest, SelectTakesVertexComponents) {
  run("polyCube -n cube;");
  run("select cube.vtx[3] cube.vtx[5];");
  run("select -add cube.vtx[1];");
  MSelectionList selected = mhost::activeSelection();
  // Adding a vertex of the same mesh extends the existing entry instead of making a second one.
  ASSERT_EQ(selected.length(), 1u);
  MDagPath p;
  MObject component;
  selected.getDagPath(0, p, component);
  MIntArray elements;
  MFnSingleIndexedComponent(component).getElements(elements);
  // Vertices keep the order in which they were picked and are not sorted.
  EXPECT_EQ(mhost::itemsOf(elements), (std::vector<int>{3, 5, 1}));
  std::vector<std::string> errors = fails("select cube.vtx[99];");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("No object matches name: cube.vtx[99]"), std::string::npos);
}

TEST_F(GeometryCommandTest, GeometryComesBackFromASceneFile) {
  run("polySphere -r 2 -sx 6 -sy 4 -n ball;");
  run("curve -d 2 -p 0 0 0 -p 1 2 0 -p 3 2 0 -p 4 0 0 -n arch;");
  run("polyCube -h 4 -sy 2 -n post; createNode joint -n hip; createNode joint -n knee -p hip; setAttr "
      "knee.translateY 2;");
  // Moving the knee before saving means the file must restore the joints, the binding and the bent
  // pose together for the points to match.
  run("skinCluster hip knee post; setAttr knee.translateX 1;");
  MPointArray ball, post;
  MFnMesh(path("ball")).getPoints(ball);
  MDagPath postShape = path("post");
  postShape.extendToShape();
  MFnMesh(postShape).getPoints(post);
  std::string text = mhost::sceneText();
  EXPECT_NE(text.find("-type \"mesh\""), std::string::npos);
  // The five knots 0 0 1 2 2 follow their count, and the 4 after them counts the CVs.
  EXPECT_NE(text.find("-type \"nurbsCurve\" 2 2 0 no 3 5 0 0 1 2 2 4"), std::string::npos);

  // The file's statements after its unit line, run in a new scene, as opening it does.
  hosttest::freshScene();
  ASSERT_EQ(text.rfind("currentUnit", 0), 0u);
  // Everything up to the first line break is cut off, which is why the text must begin with the
  // unit line.
  ASSERT_TRUE(mhost::runMelText(text.substr(text.find('\n') + 1), false, nullptr));

  MPointArray ballAgain, postAgain;
  MFnMesh(path("ball")).getPoints(ballAgain);
  ASSERT_EQ(ballAgain.length(), ball.length());
  for (unsigned v = 0; v < ball.length(); ++v) EXPECT_TRUE(ballAgain[v].isEquivalent(ball[v], 1e-9)) << v;
  MDagPath postShapeAgain = path("post");
  postShapeAgain.extendToShape();
  MFnMesh(postShapeAgain).getPoints(postAgain);
  ASSERT_EQ(postAgain.length(), post.length());
  for (unsigned v = 0; v < post.length(); ++v) EXPECT_TRUE(postAgain[v].isEquivalent(post[v], 1e-9)) << v;
  MPoint p;
  MFnNurbsCurve(path("arch")).getPointAtParam(1.5, p);
  // The arch is symmetric about x = 2, so parameter 1.5 mirrors the point (1, 1.5) found at 0.5 on
  // the same curve.
  EXPECT_TRUE(p.isEquivalent(MPoint(3, 1.5, 0), 1e-12));

  // Damaged data fails the statement with its reason.
  std::vector<std::string> errors = fails("setAttr ballShape.inMesh -type \"mesh\" 3 0 0 0 1 0 0;");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad mesh data"), std::string::npos) << errors[0];
}

}  // namespace
