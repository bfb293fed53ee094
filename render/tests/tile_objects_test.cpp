// The objects of a tile: the agents a tile holds by their ranges, the weighted variant rule, the
// agents' records and render meshes, the visibility ranges by the agent's place among all agents,
// the pose text of a mesh, the scene's renderables and the time put back after the second sample.

#include "render/DispatchRenderCmd.h"
#include "render/TileObjects.h"

#include "RenderFixture.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

namespace {

using namespace rendertest;
using throng::AgentRenderRecord;
using throng::RibGeometryEntry;

// Runs a fixture script in a Maya scene to make a crowd of three agents and checks what is
// gathered from it for a tile. The crowd tests begin with openCrowd, which fills agents_. From
// there buildAgentRenderRecords turns agents into records and a mesh list, and sampleFrameObjects
// fills one item per mesh, so the items are sized to that list first. The variant, pose text and
// scene tests need no crowd.
const std::string kTileCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";

std::string tileAgentName(const MObject& agent) { return MFnDependencyNode(agent).name().asChar(); }

// Writes the agent's tile range into elements 0 to 3 of renderScheme: first column, last column,
// first row, last row. Both ends count, so 0, 1, 0, 0 puts the agent in tiles (0, 0) and (1, 0).
void setTileRange(const MObject& agent, short c0, short c1, short r0, short r1) {
  const short values[4] = {c0, c1, r0, r1};
  MPlug scheme = MFnDependencyNode(agent).findPlug("renderScheme");
  for (unsigned int i = 0; i < 4; ++i) scheme.elementByLogicalIndex(i).setShort(values[i]);
}

class TileObjects : public RenderTest {
 protected:
  void openCrowd() {
    // The time is set to 12 here, and the second-sample test expects to find it again.
    mel(throngtest::readFile(kTileCrowd) + "\nexportCrowd 3;\ncurrentTime 12;");
    agents_ = throng::collectAgents();
    ASSERT_EQ(agents_.size(), 3u);
  }
  std::vector<std::string> tileNames(int x, int y) {
    std::vector<std::string> names;
    for (const MObject& a : throng::collectTileAgents(state_.settings, x, y)) names.push_back(tileAgentName(a));
    return names;
  }

  throng::RenderCommandState state_;
  std::vector<MObject> agents_;
};

TEST_F(TileObjects, AgentsOfATileByTheirRanges) {
  openCrowd();
  setTileRange(agents_[0], 0, 1, 0, 0);
  setTileRange(agents_[1], 1, 0, 0, 0);  // first column past the last: no tile
  setTileRange(agents_[2], 0, 0, 1, 1);
  const std::string a0 = tileAgentName(agents_[0]), a1 = tileAgentName(agents_[1]), a2 = tileAgentName(agents_[2]);
  EXPECT_EQ(tileNames(0, 0), (std::vector<std::string>{a0}));
  EXPECT_EQ(tileNames(1, 0), (std::vector<std::string>{a0}));
  EXPECT_EQ(tileNames(0, 1), (std::vector<std::string>{a2}));
  EXPECT_TRUE(tileNames(1, 1).empty());
  EXPECT_TRUE(tileNames(2, 0).empty());

  // Every visible agent in every tile with the switch on.
  state_.settings.rmAttr[5] = true;
  EXPECT_EQ(tileNames(1, 1), (std::vector<std::string>{a0, a1, a2}));
  mel("setAttr " + a1 + ".visibility 0;");
  // Visibility still counts with the switch on, while tile (5, 5), outside all three ranges, shows
  // that the ranges do not.
  EXPECT_EQ(tileNames(5, 5), (std::vector<std::string>{a0, a2}));
}

TEST_F(TileObjects, WeightedVariantsFollowTheCumulativeSums) {
  // Weights 1, 0, 3: cumulative sums 1, 1, 4.
  const std::vector<std::int16_t> weights = {1, 0, 3};
  // The first variant whose sum reaches t wins: 1.0 still falls to variant 0, while 1.0001 passes
  // both sums of 1 and lands on variant 2. Variant 1 adds nothing to the sum, so no t can select
  // it.
  const struct {
    float t;
    int variant;
  } cases[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 0}, {1.0001f, 2}, {2.5f, 2}, {3.999f, 2}};
  for (const auto& c : cases) EXPECT_EQ(throng::weightedGeometryVariant(weights, c.t), c.variant) << c.t;
  // With a total of 0 no sum reaches 0.5, and the answer falls back to variant 0.
  EXPECT_EQ(throng::weightedGeometryVariant({0, 0}, 0.5f), 0);

  // On a variant group: a variant of weight 0 is never picked, whatever the agent.
  mel("group -em -n part; group -em -n v0 -p part; group -em -n v1 -p part; group -em -n v2 -p part;"
      "polyCube -n m0; parent m0 v0; polyCube -n m1; parent m1 v1; polyCube -n m2; parent m2 v2;"
      "addAttr -ln geoWeight -at short v0; addAttr -ln geoWeight -at short v1; addAttr -ln geoWeight -at short v2;"
      "setAttr v0.geoWeight 0; setAttr v1.geoWeight 5; setAttr v2.geoWeight 0;");
  for (int agentId : {0, 1, 7, 300, 65537}) {
    MDagPathArray meshes;
    throng::pickGeometryVariant(pathOf("part"), &meshes, agentId, 2);
    ASSERT_EQ(meshes.length(), 1u);
    EXPECT_NE(std::string(meshes[0].fullPathName().asChar()).find("|part|v1|m1|"), std::string::npos) << agentId;
  }
}

TEST_F(TileObjects, RecordsHoldEachAgentsMeshesAndLeaveOutUnknownTypes) {
  openCrowd();
  std::vector<MObject> agents = agents_;
  mel("setAttr " + tileAgentName(agents_[1]) + ".tempTypeId 99;");
  std::vector<AgentRenderRecord> records;
  std::vector<MDagPath> all;
  // Two agents remain with three meshes each, hence 6. The call also removes the skipped agent
  // from the list it is given, so the test passes a copy and agents_ stays whole.
  EXPECT_EQ(throng::buildAgentRenderRecords(&agents, &records, &all), 6);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(agents, (std::vector<MObject>{agents_[0], agents_[2]}));
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_NE(warnings()[0].find(tileAgentName(agents_[1])), std::string::npos);
  // The place counts the agents before the removal: the third agent keeps 2 although its record is
  // now at index 1.
  EXPECT_EQ(records[1].scenePosition, 2);
  EXPECT_EQ(records[0].geometryIndices, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(records[0].rootJoint.isNull());
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(std::string(all[3].partialPathName().asChar()), std::string(all[0].partialPathName().asChar()));
}

TEST_F(TileObjects, VisibilityRangesHideAtBothEndsByTheAgentsPlaceAmongAll) {
  openCrowd();
  // The tile holds the second agent only: its ranges are the second element's.
  std::vector<MObject> agents = {agents_[1]};
  std::vector<AgentRenderRecord> records;
  std::vector<MDagPath> all;
  ASSERT_EQ(throng::buildAgentRenderRecords(&agents, &records, &all), 3);
  const std::string body = all[0].partialPathName().asChar();
  // Element 0 hides from 1 to 100 and element 1 from 10 to 12. Looking up the agent by its place
  // in the tile, 0, would hide frames 9 and 13 as well and fail the test.
  mel("createNode HrdGeoVisInfo -n vis; setAttr -type \"string\" vis.geometryName \"" + body + "\";"
      "setAttr vis.rangeCount[0] 1; setAttr vis.startFrameMaster[0].startFrameSet[0] 1;"
      "setAttr vis.endFrameMaster[0].endFrameSet[0] 100;"
      "setAttr vis.rangeCount[1] 1; setAttr vis.startFrameMaster[1].startFrameSet[0] 10;"
      "setAttr vis.endFrameMaster[1].endFrameSet[0] 12;");
  const struct {
    int frame;
    bool hidden;
  } cases[] = {{9, false}, {10, true}, {11, true}, {12, true}, {13, false}};
  for (const auto& c : cases) {
    mel("currentTime " + std::to_string(c.frame) + ";");
    // New items for each frame, so a hidden flag cannot carry over from the frame before.
    std::vector<RibGeometryEntry> items(all.size());
    throng::sampleFrameObjects(&state_, 0, {}, agents, records, &items, true);
    EXPECT_EQ(items[0].hidden, c.hidden) << c.frame;
    EXPECT_FALSE(items[1].hidden) << c.frame;
  }
}

TEST_F(TileObjects, TheSecondSampleIsAFrameLaterAndTheTimeIsPutBack) {
  openCrowd();
  mel("setAttr " + tileAgentName(agents_[0]) + ".visibility 1;");
  std::vector<MObject> agents = {agents_[0]};
  std::vector<AgentRenderRecord> records;
  std::vector<MDagPath> all;
  ASSERT_EQ(throng::buildAgentRenderRecords(&agents, &records, &all), 3);
  state_.settings.motionBlur = true;
  std::vector<RibGeometryEntry> items(all.size());
  throng::sampleFrameObjects(&state_, 0, {}, agents, records, &items, true);
  // Fills the same items as sample 0 did, so each ends up with two matrices.
  throng::sampleFrameObjects(&state_, 1, {}, agents, records, &items, true);
  EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 12.0);
  for (const RibGeometryEntry& item : items) {
    EXPECT_TRUE(item.sample0 && item.sample1);
    EXPECT_TRUE(item.isAgent);
    EXPECT_EQ(item.sampleMatrices.length(), 2u);
  }
}

TEST_F(TileObjects, PoseTextMarksBonesThatDoNotMoveTheMesh) {
  const std::vector<std::string> bones = {"a ", "b ", "c ", "d ", "e "};
  const std::vector<int> used = {0, 3};
  // A bone outside the used list becomes a star but keeps its slot, so the five positions still
  // line up with the bones. A null list, as in the next check, stars the whole pose.
  EXPECT_EQ(throng::meshPoseText(bones, &used), "a * * d * ");
  EXPECT_EQ(throng::meshPoseText(bones, nullptr), "* * * * * ");
}

TEST_F(TileObjects, SceneRenderablesAndShadowLights) {
  // The cube a_dummyShape_1 is visible, so it is its name that keeps it out; the other cube is
  // left out for its visibility.
  mel("polyCube -n box; nurbsPlane -n sheet; createNode transform -n key_t; createNode spotLight -n key -p key_t;"
      "setAttr key.useDepthMapShadows 1; createNode transform -n fill_t; createNode pointLight -n fill -p fill_t;"
      "polyCube -n a_dummyShape_1; polyCube -n hidden; setAttr hidden.visibility 0;");
  std::vector<MDagPath> paths, lights;
  throng::collectSceneRenderables(&paths, &lights);
  std::vector<std::string> names;
  for (const MDagPath& p : paths) names.push_back(p.partialPathName().asChar());
  EXPECT_EQ(names, (std::vector<std::string>{"boxShape", "sheetShape", "key", "fill"}));
  // Both lights are among the renderables, but the shadow list takes just the spot light, whose
  // depth map shadows are on.
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(std::string(lights[0].partialPathName().asChar()), "key");
}

}  // namespace
