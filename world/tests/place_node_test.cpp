// The placement node in the host: its attributes as documented, the records it computes when its
// message is pulled (rings, meshes, curves, blocks, groups, terrain, types, user edits), the
// warnings of missing shapes, and its drawing read back from snapshots of the view.

#include "core/AttributeTable.h"
#include "core/Random.h"
#include "world/PlaceNode.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>

#include <mayahost/Strings.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;
using T = AttrType;

constexpr double kDeg = M_PI / 180.0;

// The attributes as the node is documented, in creation order.
const AttrRow kPlaceRows[] = {
    {"disable", "dsble", T::Bool, 0, kChannelBox},
    {"placeId", "plid", T::Short, 0, kHidden | kNotStored},
    {"groupVar", "grpv", T::Float, 0, kArray},
    {"inTerrain", "terrain", T::Mesh},
    {"inCurve", "crv", T::NurbsCurve, 0, kHidden},
    {"inPolygon", "poly", T::Mesh, 0, kHidden},
    {"placeType", "ptype", T::Enum, 0, kChannelBox, 0, 0, "point:circle:polygon:curve:formation:custom:posLock"},
    {"showDigi", "digi", T::Bool, 0, kChannelBox},
    {"numOfAgent", "noa", T::Int, 1, kKeyable | kMin, 1},
    {"scale", "sca", T::Float, 1, kKeyable | kMin, 0.05},
    {"noise", "nos", T::Float, 0, kKeyable | kMin, 0},
    {"seed", "sd", T::Float, 0, kArray | kHidden},
    {"colorSeed", "csd", T::Float, 0, kArray | kHidden},
    {"proportion", "ppt", T::Float, 0, kArray | kHidden},
    {"angle", "ag", T::Short, 0, kKeyable | kMin | kMax, 0, 359},
    {"orient", "ort", T::Short, 0, kKeyable | kMin | kMax, 0, 359},
    {"orientRandom", "or", T::Short, 0, kKeyable | kMin | kMax, 0, 100},
    {"column", "col", T::Short, 1, kKeyable | kMin, 1},
    {"distance", "dt", T::Float, 2, kKeyable | kMin, 0},
    {"rowOffset", "roff", T::Float, 0, kKeyable},
    {"colOffset", "coff", T::Float, 0, kKeyable},
    {"rowNoise", "rnois", T::Float, 0, kKeyable},
    {"colNoise", "cnois", T::Float, 0, kKeyable},
    {"height", "h", T::Float, 0, kKeyable},
    {"heightRandom", "hr", T::Float, 0, kKeyable | kMin, 0},
    {"userOffset", "usrof", T::Float, -1, kArray},
    {"followTerrain", "ftn", T::Bool, 0, kKeyable},
    {"radius", "r", T::Float, 0, kKeyable},
    {"agentPlace", "ap", T::Float, 0, kArray | kArrayBuilder},
    {"placement", "place", T::Compound, 0, kArray | kArrayBuilder, 0, 0, nullptr, 1},
    {"extraPlace", "expd", T::Float, 0, kArray},
    {"extraPlacement", "expl", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"parentSet", "pnt", T::String, 0, kArray | kHidden},
    {"boundMode", "bbxmd", T::Bool, 0, kChannelBox},
    {"formationEntity", "fmteti", T::Bool, 0},
    {"ptRadiusFactor", "ptrf", T::Float, 0, kChannelBox},
    {"_EntryMsg", "_em", T::Bool, 0, kHidden},
    {"_SelfUpdateMsg", "_sum", T::Bool, 1, kHidden},
    {"_UpdatePlaceMsg", "_upm", T::Bool, 0, kHidden},
    {"_UpdateDataBlockMsg", "_icupm", T::Bool, 0, kHidden},
    // Ours, after the documented ones: the bases of the records the user edits moved, saved with
    // the scene so that an edit holds once across reopens.
    {"appliedOffset", "apof", T::Float, 0, kArray | kHidden},
};

class PlaceNode : public WorldTest {
 protected:
  MObject place(const char* name, int count, short kind = 0, const MObject& parent = MObject::kNullObj) {
    MObject shape;
    if (parent.isNull()) {
      shape = create("HrdPlace", name);
    } else {
      const MObject transform = MFnDagNode().create("transform", name, parent);
      shape = MFnDagNode().create("HrdPlace", (std::string(name) + "Shape").c_str(), transform);
    }
    plug(shape, "numOfAgent").setValue(count);
    plug(shape, "placeType").setValue(kind);
    return shape;
  }
  static PlaceRecords update(const MObject& shape) {
    plug(shape, "_UpdatePlaceMsg").asBool();
    return readPlaceRecords(shape, plug(shape, "numOfAgent").asInt());
  }
  static void setFloats(const MObject& shape, const char* name, const std::vector<float>& values) {
    const MPlug array = plug(shape, name);
    for (size_t i = 0; i < values.size(); ++i) array.elementByLogicalIndex(static_cast<unsigned>(i)).setValue(values[i]);
  }
  static void disconnect(const MObject& from, const char* fromPlug, const MObject& to, const char* toPlug) {
    mel("disconnectAttr " + mhost::str(MFnDependencyNode(from).name()) + "." + fromPlug + " " +
        mhost::str(MFnDependencyNode(to).name()) + "." + toPlug + ";");
  }
  static HrdPlace& node(const MObject& shape) { return *static_cast<HrdPlace*>(MFnDependencyNode(shape).userNode()); }
};

TEST_F(PlaceNode, AttributesAsDocumented) {
  const MObject shape = create("HrdPlace");
  EXPECT_EQ(compareWithTable(shape, AttrTable(kPlaceRows)), std::vector<std::string>());
  EXPECT_EQ(MFnDependencyNode(shape).typeId().id(), 1140872u);
  // A new place: one agent at the origin.
  const PlaceRecords records = update(shape);
  ASSERT_EQ(records.size(), 1u);
  for (float v : records[0]) EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(plug(shape, "_SelfUpdateMsg").asBool());
}

TEST_F(PlaceNode, RingsAndStableRandomsWhenTheCountChanges) {
  const MObject shape = place("crowd", 10);
  plug(shape, "noise").setValue(0.5f);
  const PlaceRecords ten = update(shape);
  // Agent 7 stands on ring 2 at 60 degrees, jittered by its own randoms.
  EXPECT_NEAR(ten[7][1], 0.5f * seededRandom(7, 35.75f, true) + 4 * std::sin(60 * kDeg), 1e-4);
  EXPECT_NEAR(ten[7][3], 0.5f * seededRandom(7, 44.37f, false) + 4 * std::cos(60 * kDeg), 1e-4);
  EXPECT_EQ(plug(shape, "seed").numElements(), 10u);

  plug(shape, "numOfAgent").setValue(20);
  const PlaceRecords twenty = update(shape);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(twenty[i][1], ten[i][1]) << i;
    EXPECT_EQ(twenty[i][3], ten[i][3]) << i;
    EXPECT_EQ(twenty[i][5], ten[i][5]) << i;
  }
  plug(shape, "numOfAgent").setValue(10);
  update(shape);
  EXPECT_EQ(plug(shape, "seed").numElements(), 10u);
  EXPECT_EQ(plug(shape, "colorSeed").numElements(), 10u);
  EXPECT_EQ(readPlaceRecords(shape, 20)[15], twenty[15]);  // kept, read by nobody
  EXPECT_EQ(plug(shape, "colorSeed").elementByLogicalIndex(3).asFloat(), seededRandom(3, 44.37f, false));
}

TEST_F(PlaceNode, CustomPlacesKeepTheirRecords) {
  const MObject shape = place("custom", 2, HrdPlace::kCustom);
  PlaceRecords mine(2, PlaceRecord{});
  mine[1] = {3, 1, 2, 3, 10, 20, 30, 3};
  writePlaceRecords(shape, mine, 2);
  plug(shape, "distance").setValue(9.0f);
  plug(shape, "orientRandom").setValue(short(100));
  EXPECT_EQ(update(shape), mine);
}

TEST_F(PlaceNode, UserEditsAddOnceOnEveryKind) {
  // A point place: agent 3 turns by 90 on top of its heading at every computation.
  const MObject point = place("edited", 7);
  plug(point, "orient").setValue(short(30));
  setFloats(point, "userOffset", {3, 0, 0, 0, 0, 90, 0, 0});
  EXPECT_EQ(update(point)[3][5], 120.0f);
  plug(point, "noise").setValue(0.1f);
  EXPECT_EQ(update(point)[3][5], 120.0f);

  // A circle place keeps its positions: the edit moves agent 1 once, however often it recomputes.
  const MObject circle = place("circle", 2, HrdPlace::kCircle, MFnDagNode().create("transform", "apart"));
  PlaceRecords base(2, PlaceRecord{});
  base[1][1] = 5.0f;
  writePlaceRecords(circle, base, 2);
  setFloats(circle, "userOffset", {1, 1.5f, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(update(circle)[1][1], 6.5f) << i;
    plug(circle, "noise").setValue(0.1f * (i + 1));  // dirty it again
  }
  // A record rewritten since is the new base.
  base[1][1] = -2.0f;
  writePlaceRecords(circle, base, 2);
  plug(circle, "noise").setValue(0.7f);
  EXPECT_EQ(update(circle)[1][1], -0.5f);
}

// A circle or locked place edited by the user, saved and reopened three times in a row (each
// opening makes new nodes, which remember nothing of the last computation): the edit holds once.
TEST_F(PlaceNode, UserEditsHoldOnceAcrossSavesAndReopens) {
  const std::string scene = ::testing::TempDir() + "place_edits_" + std::to_string(getpid()) + ".ma";
  struct Case {
    short kind;
    const char* name;
  };
  for (const Case& c : {Case{HrdPlace::kCircle, "circle"}, Case{HrdPlace::kPosLock, "posLock"}}) {
    SCOPED_TRACE(c.name);
    mhost::Scene::current().newScene();
    MObject shape = place("edited", 2, c.kind);
    PlaceRecords base(2, PlaceRecord{});
    base[1] = {0, 2, 0, -3, 10, 20, 30, 0};
    writePlaceRecords(shape, base, 2);
    setFloats(shape, "userOffset", {1, 5, 0, 1, 0, 0, 45, 0});
    EXPECT_EQ(update(shape)[1][1], 7.0f);
    const std::string name = mhost::str(MFnDependencyNode(shape).name());
    for (int cycle = 1; cycle <= 3; ++cycle) {
      SCOPED_TRACE(cycle);
      ASSERT_TRUE(mhost::saveSceneFile(scene));
      mhost::Scene::current().newScene();
      ASSERT_TRUE(mhost::openSceneFile(scene));
      shape = named(name.c_str());
      ASSERT_FALSE(shape.isNull()) << name;
      const PlaceRecord r = update(shape)[1];
      EXPECT_EQ(r[1], 7.0f);
      EXPECT_EQ(r[2], 0.0f);
      EXPECT_EQ(r[3], -2.0f);
      EXPECT_EQ(r[4], 10.0f);
      EXPECT_EQ(r[6], 75.0f);
      // A locked place draws its headings anew; the circle keeps its own.
      if (c.kind == HrdPlace::kCircle) {
        EXPECT_EQ(r[5], 20.0f);
      }
    }
    // A changed edit replaces the old one on the same base.
    setFloats(shape, "userOffset", {1, -1, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(update(shape)[1][1], 1.0f);
    EXPECT_EQ(update(shape)[1][6], 30.0f);
  }
  std::remove(scene.c_str());
}

// A circle place beside a point place under one parent: the point place's group step spaces the
// circle's edited records after the circle added its edit; the edit still holds once.
TEST_F(PlaceNode, AGroupPartnersEditHoldsOnce) {
  const MObject home = MFnDagNode().create("transform", "home");
  // The circle first: the group pushes its first member away from the others.
  const MObject circle = place("ring", 1, HrdPlace::kCircle, home);
  const MObject points = place("points", 1, HrdPlace::kPoint, home);
  plug(circle, "distance").setValue(0.0f);
  plug(points, "distance").setValue(4.0f);
  PlaceRecords near(1, PlaceRecord{});
  near[0][1] = 0.5f;  // beside the point place's agent at the origin: the group pushes it away
  writePlaceRecords(circle, near, 1);
  setFloats(circle, "userOffset", {0, 0, 0, 0, 0, 0, 90, 0});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    plug(points, "noise").setValue(0.1f * static_cast<float>(i));  // recomputes both
    update(points);
    EXPECT_GT(readPlaceRecords(circle, 1)[0][1], 0.5f);
    EXPECT_EQ(readPlaceRecords(circle, 1)[0][6], 90.0f);
    plug(circle, "noise").setValue(0.1f * static_cast<float>(i));
    EXPECT_EQ(update(circle)[0][6], 90.0f);
  }
}

TEST_F(PlaceNode, PolygonPlacementStaysOnTheMeshAndWarnsWithoutOne) {
  // An L: the square [0, 4] x [0, 4] without its corner x > 2, z > 2.
  mhost::MeshGeometry lShape;
  std::string error;
  ASSERT_TRUE(lShape.setTopology({{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}}, {6},
                                 {0, 5, 4, 3, 2, 1}, &error))
      << error;
  mhost::NodePtr ground = mhost::makeMesh("lGround", lShape);
  const MObject groundShape = mhost::objectHandle(mhost::meshShapeOf(ground.get())->shared_from_this());

  const MObject shape = place("onMesh", 40, HrdPlace::kPolygon);
  plug(shape, "distance").setValue(0.0f);  // no spacing: the points stay where the rays met
  connect(groundShape, "outMesh", shape, "inPolygon");
  const PlaceRecords records = update(shape);
  for (int j = 0; j < 40; ++j) {
    EXPECT_TRUE(records[j][1] >= 0 && records[j][1] <= 4 && records[j][3] >= 0 && records[j][3] <= 4) << j;
    EXPECT_FALSE(records[j][1] > 2 && records[j][3] > 2) << j << " " << records[j][1] << " " << records[j][3];
  }
  EXPECT_EQ(mhost::scriptEditorText().find("Warning"), std::string::npos);

  disconnect(groundShape, "outMesh", shape, "inPolygon");
  const PlaceRecords rings = update(shape);
  EXPECT_EQ(rings[0][1], 0.0f);
  EXPECT_NE(mhost::scriptEditorText().find(
                "No mesh detected for HrdPlace node, attach mesh or change distribution type."),
            std::string::npos);
}

TEST_F(PlaceNode, CurveRowsAndTheFallBackToRings) {
  const MObject line = curve("track", {{0, 0, 0}, {0, 0, 10}}, {0, 1});
  const MObject shape = place("rows", 14, HrdPlace::kCurve);
  connect(line, "worldSpace[0]", shape, "inCurve");
  PlaceRecords records = update(shape);
  for (int k = 0; k < 7; ++k) {
    EXPECT_NEAR(records[k][1], 0.0f, 1e-4) << k;
    EXPECT_NEAR(records[k][3], 10.0 * k / 6, 1e-4) << k;
    EXPECT_NEAR(records[7 + k][1], 2.0f, 1e-4) << k;
  }
  EXPECT_FALSE(node(shape).curveFellBack());

  disconnect(line, "worldSpace[0]", shape, "inCurve");
  plug(shape, "orient").setValue(short(45));
  records = update(shape);
  EXPECT_TRUE(node(shape).curveFellBack());
  EXPECT_EQ(records[3][5], 45.0f);  // the heading pass runs on the rings
  EXPECT_NE(mhost::scriptEditorText().find(
                "No curve detected for HrdPlace node, attach curve or change distribution type."),
            std::string::npos);
}

TEST_F(PlaceNode, BlockFormationAndTypesFromProportion) {
  const MObject shape = place("block", 10, HrdPlace::kFormation);
  plug(shape, "column").setValue(short(5));
  setFloats(shape, "proportion", {0, 0, 0.3f, 1, 1, 0.3f});
  const PlaceRecords records = update(shape);
  EXPECT_NEAR(records[0][1], 4.0f, 1e-5);
  EXPECT_NEAR(records[0][3], 1.0f, 1e-5);
  EXPECT_NEAR(records[9][1], -4.0f, 1e-5);
  EXPECT_NEAR(records[9][3], -1.0f, 1e-5);
  int ones = 0;
  for (const PlaceRecord& r : records) ones += r[0] == 1.0f;
  EXPECT_EQ(ones, 5);
}

TEST_F(PlaceNode, APlaceGroupIsSpacedTogetherAndSetOnItsTerrain) {
  const MObject group = MFnDagNode().create("transform", "squad");
  const MObject a = place("left", 1, HrdPlace::kPoint, group);
  const MObject b = place("right", 1, HrdPlace::kPoint, group);
  const MObject alone = place("alone", 1);
  // Terrain y = x / 2 under the group.
  mhost::PolyPlaneOptions o;
  o.width = 30;
  o.height = 30;
  mhost::MeshGeometry g = mhost::polyPlaneGeometry(o);
  std::vector<MPoint> points = g.points();
  for (MPoint& p : points) p.y = p.x / 2;
  g.setPoints(points);
  mhost::NodePtr ground = mhost::makeMesh("ground", g);
  connect(mhost::objectHandle(mhost::meshShapeOf(ground.get())->shared_from_this()), "outMesh", b,
          "inTerrain");
  plug(b, "localPositionX").setValue(0.5);
  update(alone);

  const PlaceRecords left = update(a);
  const PlaceRecords right = readPlaceRecords(b, 1);
  // Both centres were 0.5 apart in x: the first is pushed away from the second.
  EXPECT_FLOAT_EQ(left[0][1], -0.5f);
  EXPECT_FLOAT_EQ(left[0][3], -1.0f);
  EXPECT_FLOAT_EQ(right[0][1], 0.0f);
  // The second stands on the terrain at x = 0.5.
  EXPECT_NEAR(right[0][2], 0.25f, 1e-4);
  EXPECT_EQ(left[0][2], 0.0f);
  EXPECT_TRUE(plug(b, "_SelfUpdateMsg").asBool());
  EXPECT_EQ(readPlaceRecords(alone, 1)[0][1], 0.0f);  // another parent: untouched
}

TEST_F(PlaceNode, DrawingShowsArrowsDigitsAndOutline) {
  const MObject shape = place("drawn", 7);
  lookDown(12.0, 240);
  mhost::Picture p = grab();
  const Rgb typeZero = bytesOf({1.0f, 0.7f, 0.7f});
  // The arrow of agent 6 at (0, 0, 2) points along +z: its tip at (0, 0, 3).
  EXPECT_TRUE(colourNear(p, MPoint(0, 0, 3), typeZero));
  EXPECT_TRUE(colourNear(p, MPoint(0.5, 0, 1.5), typeZero));
  // The outline: radius 1.1 x 2 round the origin.
  EXPECT_TRUE(colourNear(p, MPoint(2.2, 0, 0), typeZero));
  EXPECT_TRUE(blankNear(p, MPoint(3.5, 0, 3.5)));
  EXPECT_TRUE(node(shape).isBounded());
  const MBoundingBox box = node(shape).boundingBox();
  EXPECT_NEAR(box.min().y, -1.0, 1e-9);  // flat placement widened by 1
  EXPECT_NEAR(box.max().x, 2 * std::sin(120 * kDeg), 1e-4);

  plug(shape, "disable").setValue(true);
  EXPECT_TRUE(colourNear(grab(), MPoint(0, 0, 3), {0, 0, 0}));
  plug(shape, "disable").setValue(false);

  // Type 20 shows the default colour; digits draw beside the agents.
  setFloats(shape, "proportion", {20, 20, 1});
  const int before = drawnPixels(grab());
  plug(shape, "showDigi").setValue(true);
  plug(shape, "scale").setValue(1.0f);
  p = grab();
  EXPECT_TRUE(colourNear(p, MPoint(0, 0, 3), bytesOf({0.41f, 0.67f, 1.0f})));
  EXPECT_GT(drawnPixels(p), before);
}

}  // namespace

namespace {

TEST_F(PlaceNode, PlacerMeshesOfTheListedTypesAreDrawnLit) {
  registerNodeTypes({"HrdAgentGroup"});
  const MObject group = MFnDagNode().create("HrdAgentGroup", "Agent_a");
  MFnDagNode().create("transform", "PlacerShape_a", group);
  mhost::PolyCubeOptions cube;
  cube.width = cube.depth = 1.6;
  mhost::NodePtr box = mhost::makePolyCube("placerBox", cube);
  mel("parent placerBox PlacerShape_a;");

  const MObject shape = place("dressed", 1);
  plug(shape, "scale").setValue(0.2f);
  lookDown(6.0, 120);
  const int arrowsOnly = drawnPixels(grab());
  setFloats(shape, "proportion", {0, 0, 1});
  const mhost::Picture p = grab();
  // The cube covers its agent's square, drawn in the type's colour and lit from the view.
  EXPECT_GT(drawnPixels(p), arrowsOnly + 200);
  EXPECT_FALSE(blankNear(p, MPoint(0.6, 0, 0.6), 1));
  EXPECT_TRUE(blankNear(p, MPoint(1.5, 0, -1.5), 1));
}

}  // namespace
