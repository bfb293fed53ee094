// The environment node types against their attribute tables as the nodes are documented (written
// out here, not taken from the code), their kinds and ids, what a new node holds and the boxes the
// locators report.

#include "core/AttributeTable.h"
#include "world/BoundNode.h"
#include "world/SpotNode.h"
#include "world/WindNode.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;
using T = AttrType;
using Lines = std::vector<std::string>;

constexpr unsigned kBox = kChannelBox;
constexpr unsigned kMsg = kHidden | kNotStored;

const AttrRow kBound[] = {
    {"boundType", "btyp", T::Enum, 0, kBox, 0, 0, "box:sphere"},
    {"boundID", "bid", T::Short, 0, kBox | kMin | kMax, 0, 999},
};
const AttrRow kCrossroad[] = {
    {"radius", "rads", T::Float, 1.0, kBox | kMin, 0.01},
    {"crosswalkRatio", "crswk", T::Float, 0.5, kBox | kMin, 0.1},
    {"carStopRatio", "cstopr", T::Float, 0.2, kBox | kMin | kMax, 0.1, 0.5},
    {"roadWidth", "roadw", T::Float, 10.0, kBox | kMin, 1.0},
    {"socketType", "styp", T::Enum, 0, kBox, 0, 0, "XCross:TCross"},
    {"leftRight", "llrr", T::Enum, 0, kBox, 0, 0, "leftFree:rightFree"},
    {"socket0", "sok0", T::Float, 0, kBox | kMin | kMax, -45, 45},
    {"socket1", "sok1", T::Float, 90, kBox | kMin | kMax, 45, 135},
    {"socket2", "sok2", T::Float, 180, kBox | kMin | kMax, 135, 225},
    {"socket3", "sok3", T::Float, 270, kBox | kMin | kMax, 225, 315},
    {"lightChangeFrame", "lightcf", T::Short, 500, kBox | kMin, 20},
    {"lightChangeOffset", "lightco", T::Short, 0, kBox | kMin, 0},
    {"trafficID", "trfid", T::Short, 0, kBox | kMin, 0},
    {"_EntryMsg", "em", T::Bool, 0, kMsg},
    {"_ParseRoadMsg", "rpmsg", T::Bool, 0, kMsg},
    {"_TrafficMsg", "traffic", T::Bool, 0, kMsg},
};
const AttrRow kRoad[] = {
    {"inCurve", "crv", T::NurbsCurve},
    {"outCurve", "ocrv", T::NurbsCurve},
    {"inTerrain", "tan", T::Mesh},
    {"flowVis", "flwv", T::Bool, 1, kHidden},
    {"roadVis", "rodv", T::Bool, 0, kHidden},
    {"flowWidth", "floww", T::Float, 5.0, kBox | kMin, 0.2},
    {"flowOrient", "flowo", T::Short, 0, kBox | kMin | kMax, -90, 90},
    {"flowEdge", "flwe", T::Float, 0.3, kBox | kMin | kMax, 0, 1},
    {"flowLen", "fln", T::Float, 1.0, kBox | kMin, 0.1},
    {"roadWidth", "roadw", T::Float, 2.0, kBox | kMin, 0.1},
    {"roadID", "rdid", T::Short, 0, kBox | kMin, 0},
    {"_UpdateRoadMsg", "urm", T::Bool, 0},
};
const AttrRow kPath[] = {
    {"inCurve", "crv", T::NurbsCurve},
    {"flowWidth", "floww", T::Float, 5.0, kBox | kMin, 0.2},
    {"flowOrient", "flowo", T::Short, 0, kBox | kMin | kMax, -90, 90},
    {"flowEdge", "flwe", T::Float, 0.3, kBox | kMin | kMax, 0, 1},
    {"flowLen", "fln", T::Float, 1.0, kBox | kMin, 0.1},
    {"roadID", "rdid", T::Short, 0, kBox | kMin, 0},
    {"_UpdateRoadMsg", "urm", T::Bool, 0},
};
const AttrRow kFormation[] = {
    {"inEntity", "enti", T::Bool, 0, kMsg},
    {"outEntity", "oenti", T::Bool, 0, kMsg},
    {"showDigi", "shdgi", T::Bool, 1, kBox},
    {"showDir", "shdir", T::Bool, 0, kBox},
    {"visScale", "visscl", T::Float, 1, kBox | kMin, 0.001},
    {"_EntryMsg", "em", T::Bool, 0, kMsg},
    {"_GetDataMsg", "getd", T::Bool, 0, kMsg},
    {"_FetchDataMsg", "fetchd", T::Bool, 0, kMsg},
};
const AttrRow kSpot[] = {
    {"spotID", "sptid", T::Short, 0, kBox | kMin, 0},
    {"feelMode", "fmode", T::Enum, 0, kBox, 0, 0, "both:onlySpot:onlyField"},
    {"fieldType", "ftype", T::Enum, 0, kBox, 0, 0, "push:pull:vortex"},
    {"magnitude", "magn", T::Float, 10, kKeyable},
    {"boundRadius", "bndr", T::Float, 20, kKeyable | kMin, 0.01},
    {"boundHeight", "bndh", T::Float, 20, kKeyable | kMin, 0.01},
    {"factor", "ftcr", T::Float, 5, kKeyable},
};
const AttrRow kWind[] = {
    {"windMag", "wmg", T::Float, 30, kBox},
    {"windNoise", "wns", T::Float, 30, kBox | kMin, 0},
    {"windFreq", "fps", T::Float, 0.2, kBox | kMin | kMax, 0, 3},
    {"windFreqNoise", "fpsn", T::Float, 0.5, kBox | kMin | kMax, 0, 1},
    {"noiseResult", "nsrlt", T::Float, 0, kNotStored},
    {"jitterMag", "jtmg", T::Float, 300, kBox | kMin, 0},
};
const AttrRow kTerrain[] = {
    {"terrain", "trn", T::Mesh},
    {"dynamicFriction", "df", T::Float, 0.5},
    {"staticFriction", "sf", T::Float, 0.5},
    {"restitution", "rt", T::Float, 0.5},
    {"isAnim", "isa", T::Bool, 0},
    {"isPlane", "isp", T::Bool, 0},
};
const AttrRow kZone[] = {
    {"inTerrain", "terr", T::Mesh},
    {"zoneGeo", "zng", T::Mesh},
    {"zoneID", "znid", T::Short, 0, kBox | kMin, 0},
    {"autoRepelDistance", "repdt", T::Float, 0, kBox | kMin, 0},
    {"_UpdateZoneMsg", "urm", T::Bool, 0},
};

struct Documented {
  const char* type;
  unsigned int id;
  bool locator;
  AttrTable table;
};

const Documented kDocumented[] = {
    {"HrdBound", 1140868, true, AttrTable(kBound)},         {"HrdCrossroad", 1140901, true, AttrTable(kCrossroad)},
    {"HrdRoad", 1140883, true, AttrTable(kRoad)},           {"HrdPath", 1140906, true, AttrTable(kPath)},
    {"HrdFormation", 1140900, true, AttrTable(kFormation)}, {"HrdSpot", 1140884, true, AttrTable(kSpot)},
    {"HrdWind", 1140885, true, AttrTable(kWind)},           {"HrdTerrain", 1140882, false, AttrTable(kTerrain)},
    {"HrdZone", 1140886, true, AttrTable(kZone)},
};

class EnvironmentTables : public WorldTest {};

TEST_F(EnvironmentTables, EveryTypeHasItsDocumentedAttributesKindAndId) {
  for (const Documented& d : kDocumented) {
    SCOPED_TRACE(d.type);
    const MObject node = create(d.type);
    ASSERT_FALSE(node.isNull());
    const MFnDependencyNode fn(node);
    EXPECT_EQ(fn.typeId(), MTypeId(d.id));
    EXPECT_EQ(node.hasFn(MFn::kLocator), d.locator);
    EXPECT_EQ(compareWithTable(node, d.table), Lines());
  }
}

TEST_F(EnvironmentTables, LocatorBoxes) {
  auto box = [](const MObject& node) {
    return static_cast<MPxLocatorNode*>(MFnDependencyNode(node).userNode())->boundingBox();
  };
  auto bounded = [](const MObject& node) {
    return static_cast<MPxLocatorNode*>(MFnDependencyNode(node).userNode())->isBounded();
  };
  // The bound: the unit cube for either shape.
  const MObject bound = create("HrdBound");
  plug(bound, "boundType").setValue(1);
  EXPECT_TRUE(bounded(bound));
  EXPECT_EQ(box(bound).min(), MPoint(-1, -1, -1));
  EXPECT_EQ(box(bound).max(), MPoint(1, 1, 1));
  // The spot: the larger of radius and height, on every axis.
  const MObject spot = create("HrdSpot");
  plug(spot, "boundRadius").setValue(5.0f);
  plug(spot, "boundHeight").setValue(30.0f);
  EXPECT_TRUE(bounded(spot));
  EXPECT_EQ(box(spot).min(), MPoint(-30, -30, -30));
  EXPECT_EQ(box(spot).max(), MPoint(30, 30, 30));
  // The wind's arrow.
  const MObject wind = create("HrdWind");
  EXPECT_TRUE(bounded(wind));
  EXPECT_EQ(box(wind).min(), MPoint(-1.5, -1.5, -3));
  EXPECT_EQ(box(wind).max(), MPoint(1.5, 1.5, 3));
  for (const char* unbounded : {"HrdCrossroad", "HrdRoad", "HrdPath", "HrdZone"})
    EXPECT_FALSE(bounded(create(unbounded))) << unbounded;
}

TEST(SpotPalette, OwnRowsThenTheLocatorPalette) {
  struct Row {
    int16_t index;
    float r, g, b;
  };
  const Row rows[] = {
      {0, 0.2f, 1.0f, 0.2f},  {1, 1.0f, 0.2f, 0.2f},   {2, 0.2f, 0.2f, 1.0f},   {3, 1.0f, 1.0f, 0.2f},
      {9, 1.0f, 0.2f, 0.2f},  {12, 0.8f, 0.85f, 0.85f}, {14, 0.5f, 0.5f, 0.5f}, {15, 0.2f, 1.0f, 0.2f},
      {-3, 0.2f, 1.0f, 0.2f},
  };
  for (const Row& row : rows) {
    float rgb[3] = {-1, -1, -1};
    setSpotColorFromIndex(rgb, row.index);
    EXPECT_FLOAT_EQ(rgb[0], row.r) << row.index;
    EXPECT_FLOAT_EQ(rgb[1], row.g) << row.index;
    EXPECT_FLOAT_EQ(rgb[2], row.b) << row.index;
  }
}

TEST_F(EnvironmentTables, SavedScenesKeepSettingsButNotWorkingValues) {
  const MObject wind = create("HrdWind", "gust");
  plug(wind, "noiseResult").setValue(4.0f);
  plug(wind, "windMag").setValue(12.0f);
  const MObject crossroad = create("HrdCrossroad", "junction");
  plug(crossroad, "socketType").setValue(1);
  const std::string text = mhost::sceneText();
  EXPECT_EQ(text.find("nsrlt"), std::string::npos) << text;
  EXPECT_EQ(text.find("noiseResult"), std::string::npos) << text;
  mhost::Scene::current().newScene();
  ASSERT_TRUE(mhost::runMelText(text, "environment scene"));
  EXPECT_FLOAT_EQ(plug(named("gust"), "windMag").asFloat(), 12.0f);
  EXPECT_FLOAT_EQ(plug(named("gust"), "noiseResult").asFloat(), 0.0f);
  EXPECT_EQ(plug(named("junction"), "socketType").asShort(), 1);
}

}  // namespace
