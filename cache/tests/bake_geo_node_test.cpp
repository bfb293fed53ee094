// HrdBakeGeo: its attributes and defaults, and the baked arrays kept through a save and reopen.

#include "cache/tests/CacheSceneFixture.h"

#include "cache/BakeGeoNode.h"
#include "core/AttributeTable.h"

namespace {

using cachetest::Lines;
using cachetest::plugOf;
using throng::AttrRow;
using BakeAttrType = throng::AttrType;

// The node's attributes in the order its type adds them, as the bake node is specified.
const AttrRow kSpecifiedBakeGeo[] = {
    {"geoId", "geoi", BakeAttrType::Short, 0, throng::kHidden | throng::kNotStored},
    {"length", "len", BakeAttrType::Short, 0, throng::kHidden},
    {"actionList", "actlt", BakeAttrType::String, 0, throng::kHidden | throng::kArray},
    {"nbPoints", "nbpt", BakeAttrType::Int, 0, throng::kHidden},
    {"geoData", "geod", BakeAttrType::Float, 0, throng::kHidden | throng::kArray},
    {"geoDataRoot", "geodr", BakeAttrType::Compound, 0, throng::kHidden | throng::kArray, 0, 0, nullptr, 1},
    {"geoLink", "geolk", BakeAttrType::Bool, 0},
};

// Adds nothing to the shared cache scene; it only gives these tests a suite name of their own.
class BakeGeoScene : public cachetest::CacheScene {};

TEST_F(BakeGeoScene, ANewNodeHoldsTheDefaultsAndNoFrames) {
  mel("createNode HrdBakeGeo -n bake;");
  const MObject node = cachetest::named("bake");
  // Maya finds a node's type in a binary scene by this id, so a changed id would leave nodes in
  // saved scenes unrecognised.
  EXPECT_EQ(MFnDependencyNode(node).typeId().id(), 1140905u);
  // The comparison answers with lines of text, and an empty list means the node agrees with the
  // specified rows.
  EXPECT_EQ(throng::compareWithTable(node, throng::AttrTable(kSpecifiedBakeGeo)), Lines());
  EXPECT_EQ(plugOf("bake", "length").asShort(), 0);
  EXPECT_EQ(plugOf("bake", "nbPoints").asInt(), 0);
  EXPECT_EQ(plugOf("bake", "geoDataRoot").numElements(), 0u);
  EXPECT_FALSE(plugOf("bake", "geoLink").asBool());
}

TEST_F(BakeGeoScene, TheBakedFramesSurviveSaveAndReopenButTheGeometryIdDoesNot) {
  // Every value differs from its default, geoId included, so a default read later means the value
  // was not saved. The geoData indices leave gaps on purpose.
  mel("createNode HrdBakeGeo -n bake; setAttr bake.length 2; setAttr bake.nbPoints 2; setAttr bake.geoId 5;"
      "setAttr bake.geoLink 1; setAttr -type \"string\" bake.actionList[0] \"walk\";"
      "setAttr bake.geoDataRoot[0].geoData[0] 1.5; setAttr bake.geoDataRoot[0].geoData[5] -2;"
      "setAttr bake.geoDataRoot[1].geoData[2] 4.25;");
  const std::string scene = file("baked.ma");
  ASSERT_TRUE(mhost::saveSceneFile(scene));
  // Emptying the scene first means the values read below can come only from the file.
  mhost::Scene::current().newScene();
  ASSERT_TRUE(mhost::openSceneFile(scene)) << mhost::scriptEditorText();

  EXPECT_EQ(plugOf("bake", "length").asShort(), 2);
  EXPECT_EQ(plugOf("bake", "nbPoints").asInt(), 2);
  // 5 was set, but the attribute carries kNotStored, so the reopened node is back at the default
  // 0.
  EXPECT_EQ(plugOf("bake", "geoId").asShort(), 0);
  EXPECT_TRUE(plugOf("bake", "geoLink").asBool());
  EXPECT_EQ(melResult("getAttr bake.actionList[0];").strings, (std::vector<std::string>{"walk"}));
  EXPECT_EQ(plugOf("bake", "geoDataRoot").numElements(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(melResult("getAttr bake.geoDataRoot[0].geoData[0];").doubles.at(0)), 1.5f);
  // Elements 1 to 4 were never set; the value must come back at index 5, not packed down to index
  // 1.
  EXPECT_FLOAT_EQ(static_cast<float>(melResult("getAttr bake.geoDataRoot[0].geoData[5];").doubles.at(0)), -2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(melResult("getAttr bake.geoDataRoot[1].geoData[2];").doubles.at(0)), 4.25f);
}

}  // namespace
