// The road and path nodes in a scene: the road's draw moving the output curve under the input
// curve's parent and laying it flat or onto the terrain, when it rebuilds, what it draws; the
// path's tube and drawing.

#include "core/SceneLookups.h"
#include "world/PathNode.h"
#include "world/RoadNode.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;

class RoadNode : public WorldTest {
 protected:
  // "block" at (5, 3, 0) holds the input curve "roadIn" (raised by 2) whose CVs run along z; the
  // output curve "roadOut" starts elsewhere, at (-7, 0, 4), and so does the road.
  void SetUp() override {
    WorldTest::SetUp();
    mel("createNode transform -n block; setAttr block.translate 5 3 0;");
    input_ = curve("roadIn", {MPoint(0, 1, 0), MPoint(0, 1, 5), MPoint(0, 1, 10)}, {0, 1, 2});
    mel("parent roadIn block; setAttr roadIn.translate 0 2 0;");
    output_ = curve("roadOut", {MPoint(0, 0, 0), MPoint(1, 0, 0), MPoint(2, 0, 0)}, {0, 1, 2});
    mel("setAttr roadOut.translate -7 0 4; setAttr roadOut.rotateY 30;");
    road_ = create("HrdRoad", "road");
    mel("setAttr transform1.translate 1 1 1;");
    connect(input_, "worldSpace[0]", road_, "inCurve");
    connect(output_, "worldSpace[0]", road_, "outCurve");
  }
  HrdRoad& node() { return *static_cast<HrdRoad*>(MFnDependencyNode(road_).userNode()); }
  MPointArray outputWorldCvs() {
    MPointArray cvs;
    MDagPath path;
    MDagPath::getAPathTo(output_, path);
    MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld);
    return cvs;
  }
  static void expectPoint(const MPoint& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
  }
  MObject input_, output_, road_;
};

TEST_F(RoadNode, FirstDrawLaysTheOutputCurveFlatInTheInputCurvesParentSpace) {
  lookDown(40.0);
  grab();
  const MObject block = named("block");
  EXPECT_EQ(parentOf(parentOf(output_)), block);
  EXPECT_EQ(parentOf(parentOf(road_)), block);
  for (const char* t : {"roadOut", "transform1"}) {
    for (const char* a : {"tx", "ty", "tz", "rx", "ry", "rz"})
      EXPECT_EQ(plug(named(t), a).asDouble(), 0.0) << t << "." << a;
  }
  // y = 0 in the block's space, which lies at height 3; x and z as the input curve has them.
  const MPointArray cvs = outputWorldCvs();
  ASSERT_EQ(cvs.length(), 3u);
  expectPoint(cvs[0], 5, 3, 0);
  expectPoint(cvs[1], 5, 3, 5);
  expectPoint(cvs[2], 5, 3, 10);
  // Domain 2: the start sample and ten more; flow lines on (flowVis), edges off (roadVis).
  EXPECT_TRUE(node().geometryValid());
  EXPECT_EQ(node().geometry().centerPoints.size(), 11u);
  EXPECT_EQ(node().geometry().leftEdgePoints.size(), 1u);
  EXPECT_EQ(node().geometry().flowStartPoints.size(), 100u);
}

TEST_F(RoadNode, RebuildsOnlyAfterTheInputCurveOrTerrainChanges) {
  plug(road_, "roadVis").setValue(true);
  lookDown(40.0);
  grab();
  EXPECT_NEAR(node().geometry().leftEdgePoints[0].x, 2.0, 1e-9);
  plug(road_, "roadWidth").setValue(4.0f);
  grab();
  EXPECT_NEAR(node().geometry().leftEdgePoints[0].x, 2.0, 1e-9);  // not yet
  // The user moves the output curve away; it stays there until the next rebuild.
  mel("setAttr roadOut.translate 0 50 0;");
  grab();
  EXPECT_NEAR(outputWorldCvs()[0].y, 53.0, 1e-9);
  // Moving a CV of the input curve changes inCurve: the next draw rebuilds everything.
  MFnNurbsCurve(input_).setCV(2, MPoint(0, 1, 12));
  grab();
  EXPECT_NEAR(node().geometry().leftEdgePoints[0].x, 4.0, 1e-9);
  EXPECT_EQ(parentOf(parentOf(output_)), named("block"));
  expectPoint(outputWorldCvs()[2], 5, 3, 12);
}

TEST_F(RoadNode, TerrainCarriesTheRoadAndMissesKeepTheirHeight) {
  // Ground y = x / 2 + 1 over x, z in [-15, 15] (in the terrain mesh's own space).
  mhost::PolyPlaneOptions o;
  o.width = 30;
  o.height = 30;
  o.subdivisionsX = 4;
  o.subdivisionsY = 4;
  mhost::MeshGeometry g = mhost::polyPlaneGeometry(o);
  std::vector<MPoint> points = g.points();
  for (MPoint& p : points) p.y = p.x / 2 + 1;
  g.setPoints(points);
  mhost::NodePtr ground = mhost::makeMesh("ground", g);
  const MObject groundShape = mhost::objectHandle(mhost::meshShapeOf(ground.get())->shared_from_this());
  connect(groundShape, "outMesh", road_, "inTerrain");
  MFnNurbsCurve(input_).setCV(0, MPoint(30, 1, 0));  // beyond the ground

  plug(road_, "roadVis").setValue(true);
  lookDown(40.0);
  grab();
  EXPECT_TRUE(node().hasTerrain());
  const MPointArray cvs = outputWorldCvs();
  expectPoint(cvs[0], 35, 6, 0);  // missed: keeps its height (3 in the block), not the origin
  expectPoint(cvs[1], 5, 4, 5);   // on the ground at x = 0 (y = 1 in the block's space)
  // The edges of a sample on the ground lie on it: 2 either side of x = 0 at z = 5 or so.
  const RoadGeometry& geometry = node().geometry();
  const Vec3& left = geometry.leftEdgePoints.back();
  EXPECT_NEAR(left.y, left.x / 2 + 1, 1e-4);
}

TEST_F(RoadNode, DrawsNothingWithoutBothCurves) {
  mel("disconnectAttr roadOutShape.worldSpace[0] road.outCurve;");
  lookDown(40.0);
  EXPECT_EQ(drawnPixels(grab()), 0);
  EXPECT_FALSE(node().geometryValid());
  EXPECT_NE(parentOf(parentOf(output_)), named("block"));
}

TEST_F(RoadNode, DrawsTheCentreLineEdgesAndFlowLinesInItsColour) {
  plug(road_, "roadVis").setValue(true);
  plug(road_, "roadID").setValue(1);
  lookDown(40.0);
  grab();  // the first draw moves the road; the next shows it in place
  const mhost::Picture p = grab();
  const Rgb red = bytesOf({1.0f, 0.1f, 0.1f});
  // The road runs along z at world x = 5 from z = 0 to 10: centre dashes, edges at x = 3 and 7,
  // flow lines out to 5 either side.
  EXPECT_TRUE(colourNear(p, MPoint(5, 3, 0.1), red, 1));
  EXPECT_TRUE(colourNear(p, MPoint(3, 3, 6), red, 1));
  EXPECT_TRUE(colourNear(p, MPoint(7, 3, 6), red, 1));
  EXPECT_TRUE(colourNear(p, MPoint(10, 3, 4.6), red, 1));
  EXPECT_TRUE(blankNear(p, MPoint(12, 3, 5), 1));
  plug(road_, "flowVis").setValue(false);
  plug(road_, "roadVis").setValue(false);
  EXPECT_EQ(drawnPixels(grab()), 0);
}

class RoadAtTheWorldRoot : public WorldTest {};

TEST_F(RoadAtTheWorldRoot, OutputCurveJoinsAnInputCurveThere) {
  const MObject input = curve("ground", {MPoint(0, 4, 0), MPoint(3, 4, 3)}, {0, 1});
  mel("setAttr ground.translateY 2; createNode transform -n holder;");
  const MObject output = curve("flat", {MPoint(0, 0, 0), MPoint(1, 0, 0)}, {0, 1});
  mel("parent flat holder; setAttr holder.translate 1 2 3;");
  const MObject road = create("HrdRoad", "road");
  connect(input, "worldSpace[0]", road, "inCurve");
  connect(output, "worldSpace[0]", road, "outCurve");
  lookDown(20.0);
  grab();
  MDagPath path;
  MDagPath::getAPathTo(output, path);
  EXPECT_EQ(path.fullPathName(), MString("|flat|flatShape"));
  MPointArray cvs;
  MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld);
  ASSERT_EQ(cvs.length(), 2u);
  EXPECT_NEAR(cvs[1].x, 3.0, 1e-9);
  EXPECT_NEAR(cvs[1].y, 0.0, 1e-9);
  EXPECT_NEAR(cvs[1].z, 3.0, 1e-9);
}

class TerrainNode : public WorldTest {};

TEST_F(TerrainNode, ReadersFindItsMeshOnlyWhenConnected) {
  const MObject terrain = create("HrdTerrain", "groundInfo");
  EXPECT_EQ(collectTerrainMeshes().length(), 0u);
  mhost::NodePtr ground = mhost::makePolyPlane("ground");
  const MObject shape = mhost::objectHandle(mhost::meshShapeOf(ground.get())->shared_from_this());
  connect(shape, "outMesh", terrain, "terrain");
  const MObjectArray meshes = collectTerrainMeshes();
  ASSERT_EQ(meshes.length(), 1u);
  EXPECT_EQ(meshes[0], shape);
}

class PathNode : public WorldTest {};

TEST_F(PathNode, TubeOfAUnitDomainAndItsDrawing) {
  // A straight degree-1 curve along x from (0, 0, 0) to (10, 0, 0), its transform at z = 2.
  const MObject line = curve("line", {MPoint(0, 0, 0), MPoint(10, 0, 0)}, {0, 1});
  mel("setAttr line.translateZ 2;");
  const MObject path = create("HrdPath", "path");
  connect(line, "worldSpace[0]", path, "inCurve");
  plug(path, "roadID").setValue(2);
  lookFront(30.0);
  const mhost::Picture p = grab();
  const HrdPath& node = *static_cast<HrdPath*>(MFnDependencyNode(path).userNode());
  EXPECT_EQ(node.geometry().ringPoints.size(), 144u);
  EXPECT_EQ(node.geometry().flowStartPoints.size(), 24u);
  // Straight: the rings stand across x, with the frame's x axis up; world coordinates.
  for (const Vec3& v : node.geometry().ringPoints) ASSERT_TRUE(isFinite(v));
  EXPECT_NEAR(node.geometry().flowStartPoints[0].z, 2.0 + 5.0, 1e-3);
  // Seen from the front, each ring is a line across y from -5 to 5 at its sample.
  const Rgb green = bytesOf({0.1f, 1.0f, 0.1f});
  EXPECT_TRUE(colourNear(p, MPoint(2.1, 4.0, 0), green, 1));
  EXPECT_TRUE(colourNear(p, MPoint(9.9, -4.0, 0), green, 1));
  EXPECT_TRUE(blankNear(p, MPoint(5.0, 7.0, 0), 1));

  // Changing the curve rebuilds the tube.
  MFnNurbsCurve(line).setCV(1, MPoint(20, 0, 0));
  grab();
  EXPECT_NEAR(node.geometry().ringPoints.back().x, 20 * 0.99, 1e-3);
}

}  // namespace
