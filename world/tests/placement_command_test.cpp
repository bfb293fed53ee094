// The placement commands on crowds built with MEL: the agents a placement makes (names, flags,
// transforms, skeletons, seeded values), its refusals, its modes and the progress window,
// de-placement, inverse placement round trips, the type listing, the cloth table's skin clusters,
// and the channel requests of the post-placement steps.

#include "core/AgentCreationTemplate.h"
#include "core/Random.h"
#include "motion/ChannelInterface.h"
#include "world/ClothBindingTable.h"
#include "world/PlaceNode.h"
#include "world/PostPlacementSteps.h"

#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MProgressWindow.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStringArray.h>
#include <mayahost/Geometry.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Strings.h>

#include <cmath>

#include "PlacementFixture.h"

namespace {

using namespace placementtest;
using throng::PlaceRecord;
using throng::PlaceRecords;

Lines names(std::initializer_list<int> numbers) {
  Lines out;
  for (int n : numbers) out.push_back("HrdAgent" + std::to_string(n));
  return out;
}

TEST_F(PlacementTest, ThreePointsGiveHrdAgentOneToThreeWithSkeletonsFlagsAndTransforms) {
  buildTypes({"a"});
  mel(placeMel("crowd", 3) + "setAttr crowd.translate 10 0 0;\nsetAttr crowd.rotateY 90;\n"
      "setAttr crowdShape.orient 30;\nsetAttr crowdShape.boundMode 1;\n"
      "setAttr crowdShape.proportion[0] 1; setAttr crowdShape.proportion[1] 1; setAttr crowdShape.proportion[2] 1;\n"
      "setAttr -type \"string\" throngGlobal.cmdMaster[8] \"print \\\"placed hook\\\\n\\\"\";\n");
  mhost::clearLog();
  EXPECT_EQ(placement(), 1);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({"placed hook\n"}));
  EXPECT_EQ(agentNames(), names({1, 2, 3}));
  EXPECT_EQ(errors(), Lines()) << "the rest pose runs after placing";

  const PlaceRecords records = throng::readPlaceRecords(named("crowdShape"), 3);
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "HrdAgent" + std::to_string(i);
    SCOPED_TRACE(name);
    ASSERT_TRUE(exists(name + "Shape"));
    EXPECT_FALSE(MFnDependencyNode(named(name)).canBeWritten());
    EXPECT_FALSE(MFnDependencyNode(named(name + "Shape")).canBeWritten());
    throng::HrdAgent* a = agent(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton().root, nullptr);
    EXPECT_EQ(a->skeleton().root->name, "hips_a");
    EXPECT_EQ(a->skeleton().boneCount(), 1u);  // the spine below the root
    EXPECT_EQ(a->agentId(), static_cast<uint32_t>(i));
    EXPECT_EQ(plugOf(name + "Shape", "agentId").asInt(), i);
    EXPECT_EQ(plugOf(name + "Shape", "tempTypeId").asShort(), 0);
    EXPECT_EQ(plugOf(name + "Shape", "placeAgentId").asInt(), i - 1);
    EXPECT_TRUE(plugOf(name + "Shape", "boundMode").asBool());
    // The type has no sound range of its own: the bound box's diagonal from above, sqrt(2^2 + 4^2).
    EXPECT_NEAR(plugOf(name + "Shape", "soundRange").asFloat(), std::sqrt(20.0), 1e-5);
    // The place transform turned 90 degrees about y and moved by 10 along x: the record's (x, z)
    // lands at (10 + z, -x); the y rotation stays the point's own heading.
    const PlaceRecord& r = records[static_cast<size_t>(i - 1)];
    const MMatrix m = worldMatrix(name);
    EXPECT_NEAR(m[3][0], 10 + r[3], 1e-3);
    EXPECT_NEAR(m[3][2], -r[1], 1e-3);
    EXPECT_NEAR(plugOf(name, "rotateY").asDouble(), r[5] * 0.01745, 1e-5);
    EXPECT_EQ(r[5], 30.0f);
  }
  // Placed agents are not written with the scene, and the template is disarmed again.
  const std::string scene = mhost::sceneText();
  EXPECT_EQ(scene.find("HrdAgent1"), std::string::npos);
  EXPECT_NE(scene.find("crowdShape"), std::string::npos);
  EXPECT_EQ(throng::agentCreationTemplate.armed, 0);
  mel("createNode HrdAgent -n strayShape;");
  EXPECT_EQ(agent("stray")->skeleton().boneCount(), 0u);

  // A second placement is refused while agents exist.
  mhost::clearLog();
  EXPECT_EQ(placement("-am 0"), 0);
  EXPECT_EQ(errors().back(), "Already placed, please de-placement first.");
}

TEST_F(PlacementTest, RefusalsLeaveTheSceneWithoutAgents) {
  // No place node.
  buildTypes({"a"});
  EXPECT_EQ(placement(), 0);
  EXPECT_EQ(errors().back(), "Cannot find place node or original agents");
  // A type without a bound box.
  mel(placeMel("crowd", 2) + "delete bbox_a;");
  EXPECT_EQ(placement(), 0);
  EXPECT_EQ(errors().back(), "Some original agents do not have bounding box. Please create it for them.");
  // A busy progress window refuses the run before any agent exists.
  mel("group -em -n bbox_a -p OriginalAgent_a; createNode HrdBoundBox -n bbox_aShape -p bbox_a;");
  ASSERT_TRUE(MProgressWindow::reserve());
  EXPECT_EQ(placement(), 0);
  EXPECT_EQ(errors().back(), "Progress window already in use.");
  EXPECT_TRUE(agentNames().empty());
  MProgressWindow::endProgress();
  EXPECT_EQ(placement(), 1);
  EXPECT_EQ(agentNames(), names({1, 2}));
  // A range placement without the settings node, which holds the range, fails and says so.
  placement("-am 1");
  mel("delete throngGlobal;");
  EXPECT_EQ(placement("-am 4"), 0);
  EXPECT_EQ(errors().back(),
            "Cannot place a range of agents (mode 4) without the HrdGlobal node: its placeAgent holds the range.");
  EXPECT_TRUE(agentNames().empty());
}

TEST_F(PlacementTest, NumbersRunAcrossPlacesAndSkipsRangesAndUnknownTypesConsumeThem) {
  buildTypes({"a", "b"});
  mel(placeMel("first", 3) + placeMel("second", 3) +
      "setAttr firstShape.proportion[0] 2; setAttr firstShape.proportion[1] 2; setAttr firstShape.proportion[2] 1;\n"
      // The middle point of the second place is skipped; its others name a type that does not exist.
      "setAttr secondShape.placeType 5;\n"
      "setAttr secondShape.extraPlacement[1].extraPlace[4] 1;\n"
      "setAttr secondShape.placement[0].agentPlace[0] 1;\n"
      "setAttr secondShape.placement[2].agentPlace[0] 7;\n");
  EXPECT_EQ(placement(), 1);
  EXPECT_EQ(agentNames(), names({1, 2, 3, 4}));
  EXPECT_EQ(plugOf("HrdAgent1Shape", "tempTypeId").asShort(), 1);  // group position 2 is type 1
  EXPECT_EQ(plugOf("HrdAgent4Shape", "tempTypeId").asShort(), 0);
  EXPECT_EQ(plugOf("HrdAgent4Shape", "placeId").asShort(), 1);
  EXPECT_EQ(warnings(), Lines({"Some agents cannot be placed, please set proportion first."}));

  // Mode 4 places only the running numbers 2 and 3.
  EXPECT_EQ(placement("-am 1"), -1);
  EXPECT_TRUE(agentNames().empty());
  mel("setAttr secondShape.disable 1; setAttr throngGlobal.placeAgent[0] 2; setAttr throngGlobal.placeAgent[1] 3;");
  EXPECT_EQ(placement("-am 4"), 1);
  EXPECT_EQ(agentNames(), names({2, 3}));
  // De-placing twice: the second run deletes nothing and reports nothing.
  placement("-actionMode 1");
  mhost::clearLog();
  placement("-am 1");
  EXPECT_TRUE(errors().empty() && warnings().empty());
  // Mode 7 only sends the closing message.
  EXPECT_EQ(placement("-am 7"), -1);
  EXPECT_TRUE(agentNames().empty());
}

TEST_F(PlacementTest, ParentsIgnoreAndSelection) {
  buildTypes({"a"});
  mel(placeMel("squad", 2, "") + "group -em -n street; parent squad street;\n" + placeMel("custom", 4) +
      "setAttr custom.translate 0 0 0;\n"
      "group -em -n home; setAttr home.translate 10 0 0;\n"
      "setAttr customShape.placeType 5;\n"
      "setAttr -type \"string\" customShape.parentSet[0] \"home\";\n"
      "setAttr -type \"string\" customShape.parentSet[1] \"world\";\n"
      "setAttr customShape.placement[0].agentPlace[1] 12;\n"
      "setAttr customShape.placement[0].agentPlace[0] 1; setAttr customShape.placement[1].agentPlace[0] 1;\n"
      "setAttr customShape.placement[2].agentPlace[0] 1; setAttr customShape.placement[3].agentPlace[0] 1;\n");
  // -ignore 1: only the custom place, whose agents have parents of their own.
  EXPECT_EQ(placement("-ign 1"), 1);
  EXPECT_EQ(agentNames(), names({1, 2, 3, 4})) << "the skipped place consumes no numbers";
  MDagPath path;
  MDagPath::getAPathTo(named("HrdAgent1"), path);
  EXPECT_EQ(mhost::str(path.fullPathName()), "|home|HrdAgent1");
  EXPECT_NEAR(worldMatrix("HrdAgent1")[3][0], 12.0, 1e-4);  // relative to the parent at x = 10
  for (int n : {2, 3, 4}) {
    MDagPath::getAPathTo(named("HrdAgent" + std::to_string(n)), path);
    EXPECT_EQ(path.length(), 1u) << n;  // "world", and the padded entries: at the world root
  }
  placement("-am 1");

  // Everything: the squad's agents go under its parent "street".
  EXPECT_EQ(placement(), 1);
  MDagPath::getAPathTo(named("HrdAgent1"), path);
  EXPECT_EQ(mhost::str(path.fullPathName()), "|street|HrdAgent1");
  placement("-am 1");

  // Mode 2 with an empty selection places nothing, and still succeeds; with the street selected,
  // only the squad.
  mel("select -cl;");
  EXPECT_EQ(placement("-am 2"), 1);
  EXPECT_TRUE(agentNames().empty());
  mel("select -r street;");
  EXPECT_EQ(placement("-am 2"), 1);
  EXPECT_EQ(agentNames(), names({1, 2}));
}

TEST_F(PlacementTest, ProgressWindowCancelStopsOnePlaceOnly) {
  buildTypes({"a"});
  mel(placeMel("first", 5) + placeMel("second", 2, "") + "group -em -n far; parent second far;\n");
  mhost::scriptProgressCancel(1);
  EXPECT_EQ(placement(), 1);
  // The first place stopped after its second point; the second place ran whole.
  EXPECT_EQ(agentNames(), names({1, 2, 3, 4}));
  EXPECT_NE(std::find(mhost::loggedTexts(mhost::MessageKind::Info).begin(),
                      mhost::loggedTexts(mhost::MessageKind::Info).end(), "Progress interrupted!"),
            mhost::loggedTexts(mhost::MessageKind::Info).end());
  // The window is free again afterwards.
  EXPECT_TRUE(MProgressWindow::reserve());
  MProgressWindow::endProgress();

  // A host without 3-D views places without the window, and says so.
  placement("-am 1");
  mhost::setNumberOf3dViews(0);
  mhost::clearProgressRecord();
  mhost::clearLog();
  EXPECT_EQ(placement(), 1);
  EXPECT_EQ(agentNames().size(), 7u);
  EXPECT_TRUE(mhost::progressRecord().empty());
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({"Turn off progress feedback automatically.\n"}));
}

TEST_F(PlacementTest, PlaceInverseDeplaceAndPlaceAgainReproduceTheWorld) {
  buildTypes({"a", "b"});
  mel(placeMel("crowd", 6) + "setAttr crowd.translate 3 0 -2;\nsetAttr crowdShape.noise 0.4;\n"
      "setAttr crowdShape.orientRandom 50;\n"
      "setAttr crowdShape.proportion[0] 1; setAttr crowdShape.proportion[1] 1; setAttr crowdShape.proportion[2] 0.5;\n"
      "setAttr crowdShape.proportion[3] 2; setAttr crowdShape.proportion[4] 2; setAttr crowdShape.proportion[5] 0.5;\n"
      "group -em -n Placement_Set;\n");
  ASSERT_EQ(placement(), 1);
  const Lines agents = agentNames();
  ASSERT_EQ(agents.size(), 6u);
  std::vector<MMatrix> before;
  std::vector<short> types;
  std::vector<float> scales, delays;
  for (const std::string& a : agents) {
    before.push_back(worldMatrix(a));
    types.push_back(plugOf(a + "Shape", "tempTypeId").asShort());
    scales.push_back(plugOf(a + "Shape", "agentScale").asFloat());
  }
  EXPECT_NE(std::count(types.begin(), types.end(), 0), 6) << "both types are dealt";

  std::string selection = "select -r";
  for (const std::string& a : agents) selection += " " + a;
  mel(selection + ";");
  MString made;
  ASSERT_TRUE(MGlobal::executeCommand("HrdInvPlacementCmd;", made));
  EXPECT_EQ(mhost::str(made), "HrdPlace1");
  MDagPath path;
  MDagPath::getAPathTo(named("HrdPlace1"), path);
  EXPECT_EQ(mhost::str(path.fullPathName()), "|Placement_Set|HrdPlace1");
  EXPECT_EQ(plugOf("HrdPlace1Shape", "placeType").asShort(), 5);
  EXPECT_EQ(mhost::str(plugOf("HrdPlace1Shape", "parentSet").elementByLogicalIndex(0).asString()), "world");

  placement("-am 1");
  EXPECT_TRUE(agentNames().empty());
  mel("setAttr crowdShape.disable 1;");
  ASSERT_EQ(placement(), 1);
  ASSERT_EQ(agentNames(), agents);
  for (size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(agents[i]);
    const MMatrix after = worldMatrix(agents[i]);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(after[r][c], before[i][r][c], 2e-3);
    EXPECT_EQ(plugOf(agents[i] + "Shape", "tempTypeId").asShort(), types[i]);
  }

  // Placing the original place again draws the same seeded values.
  placement("-am 1");
  mel("setAttr crowdShape.disable 0; setAttr HrdPlace1Shape.disable 1;");
  ASSERT_EQ(placement(), 1);
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_EQ(plugOf(agents[i] + "Shape", "agentScale").asFloat(), scales[i]);
    float low = 1, high = 1;
    EXPECT_EQ(scales[i], throng::seededRandomInRange(static_cast<uint32_t>(i), 37.787f, &low, &high));
  }

  // Nothing selected: refused, nothing made.
  mel("select -cl;");
  mhost::clearLog();
  MGlobal::executeCommand("HrdInvPlacementCmd;");
  EXPECT_EQ(errors(), Lines({"Abort: you should select some agents firstly."}));
  EXPECT_FALSE(exists("HrdPlace2"));
}

TEST_F(PlacementTest, SeededStartDelaysAndScalesFromTheTypeRanges) {
  buildTypes({"a"});
  mel(placeMel("crowd", 8) +
      "setAttr Agent_a.startDelayRand 10; setAttr Agent_a.scaleMin 0.5; setAttr Agent_a.scaleMax 1.5;\n"
      "setAttr Agent_a.soundRange 0.5;\n");
  ASSERT_EQ(placement(), 1);
  for (int j = 0; j < 8; ++j) {
    const std::string shape = "HrdAgent" + std::to_string(j + 1) + "Shape";
    float lo = 0, hi = 10, slo = 0.5f, shi = 1.5f;
    EXPECT_EQ(plugOf(shape, "startDelay").asShort(),
              static_cast<short>(throng::seededRandomInRange(static_cast<uint32_t>(j), 29.573f, &lo, &hi)));
    EXPECT_EQ(plugOf(shape, "agentScale").asFloat(),
              throng::seededRandomInRange(static_cast<uint32_t>(j), 37.787f, &slo, &shi));
    EXPECT_EQ(plugOf(shape, "agentScaleOrg").asFloat(), plugOf(shape, "agentScale").asFloat());
    EXPECT_EQ(plugOf(shape, "soundRange").asFloat(), 0.5f);  // 0.5 is used unchanged
    // The closing message took the placed scale.
    EXPECT_EQ(agent("HrdAgent" + std::to_string(j + 1))->scale(), plugOf(shape, "agentScale").asFloat());
  }
}

TEST_F(PlacementTest, ListingModes) {
  buildTypes({"a", "b"});
  // Agent_empty has no skeleton; a group whose first original agent holds no joint has none either.
  mel("createNode HrdAgentGroup -n Agent_c -p Throng_Contents; group -em -n OriginalAgent_c1 -p Agent_c;\n"
      "group -em -n OriginalAgent_c2 -p Agent_c; select -cl; joint -n lone; parent lone OriginalAgent_c2;");
  MStringArray result;
  ASSERT_TRUE(MGlobal::executeCommand("HrdListPlaceAgentsCmd;", result));
  EXPECT_EQ(result.length(), 2u);
  EXPECT_EQ(mhost::str(result[0]), "Agent_a");
  EXPECT_EQ(mhost::str(result[1]), "Agent_b");
  ASSERT_TRUE(MGlobal::executeCommand("HrdListPlaceAgentsCmd -allAgent 1;", result));
  EXPECT_EQ(result.length(), 4u);
  EXPECT_EQ(mhost::str(result[3]), "Agent_c");
  MIntArray positions;
  ASSERT_TRUE(MGlobal::executeCommand("HrdListPlaceAgentsCmd -all 2;", positions));
  ASSERT_EQ(positions.length(), 2u);
  EXPECT_EQ(positions[0], 1);
  EXPECT_EQ(positions[1], 2);
}

TEST_F(PlacementTest, ClothSkinClustersAreSwitchedOffAndComeBackAtDeplacement) {
  buildTypes({"a"});
  mel(placeMel("crowd", 1) + "createNode HrdCloth -n clothShape; createNode HrdCloth -n looseShape;");
  mel("polyPlane -n cape; skinCluster -n capeSkin hips_a cape;\n"
      "setAttr capeSkin.envelope 0.75; connectAttr capeShape.outMesh clothShape.cloth;");

  ASSERT_EQ(placement(), 1);
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.0f);
  ASSERT_EQ(throng::clothBindingTable.clothNodes.length(), 1u);
  EXPECT_EQ(throng::clothBindingTable.clothNodes[0], named("clothShape"));
  EXPECT_EQ(throng::clothBindingTable.records.size(), 1u);
  placement("-am 1");
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.75f);
  EXPECT_EQ(throng::rememberedClothEnvelopes(), 0u);

  // Saved while placed and opened again (new nodes, no crowd): the artist's envelope is kept with
  // the cluster, through a placement after the reopening too, and de-placement gives it back.
  const std::string scene = ::testing::TempDir() + "placed_cloth_" + std::to_string(getpid()) + ".ma";
  auto saveAndReopen = [&scene]() {
    ASSERT_TRUE(mhost::saveSceneFile(scene));
    mhost::Scene::current().newScene();
    ASSERT_TRUE(mhost::openSceneFile(scene));
    std::remove(scene.c_str());
  };
  ASSERT_EQ(placement(), 1);
  saveAndReopen();
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.0f);
  EXPECT_EQ(throng::rememberedClothEnvelopes(), 1u);
  ASSERT_EQ(placement(), 1);
  placement("-am 1");
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.75f);
  // An envelope the artist set after the reopening replaces the kept one.
  ASSERT_EQ(placement(), 1);
  saveAndReopen();
  mel("setAttr capeSkin.envelope 0.5;");
  ASSERT_EQ(placement(), 1);
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.0f);
  placement("-am 1");
  EXPECT_EQ(plugOf("capeSkin", "envelope").asFloat(), 0.5f);
  EXPECT_EQ(throng::rememberedClothEnvelopes(), 0u);
}

TEST_F(PlacementTest, PostPlacementStepsSendTheirChannelRequests) {
  buildTypes({"a", "b"});
  mel(placeMel("crowd", 3) + placeMel("others", 1, "") + "group -em -n elsewhere; parent others elsewhere;\n"
      "setAttr othersShape.proportion[0] 2; setAttr othersShape.proportion[1] 2; setAttr othersShape.proportion[2] 1;\n"
      "setAttr crowdShape.proportion[0] 1; setAttr crowdShape.proportion[1] 1; setAttr crowdShape.proportion[2] 1;\n"
      "createNode HrdVarHost -n moodHost;\n"
      "setAttr moodHost.avActive[0] 1; setAttr -type \"string\" moodHost.avNames[0] \"mood\";\n"
      "setAttr moodHost.avMin[0] 1; setAttr moodHost.avMax[0] 2;\n"
      "setAttr moodHost.avActive[1] 1; setAttr -type \"string\" moodHost.avNames[1] \"x\";\n"
      "connectAttr moodHost.avActive[0] Agent_a.groupVar[0];\n"
      "setAttr Agent_a.cdNum 2; setAttr -type \"string\" Agent_a.cdNames[0] \"left\";\n"
      "setAttr -type \"string\" Agent_a.cdNames[1] \"right\";\n");
  ASSERT_EQ(placement(), 1);
  ASSERT_EQ(agentNames().size(), 4u);
  // The agents answered the placement's own requests: type a's agents hold "mood", drawn by
  // their scene position; the agent of type b has none.
  for (uint32_t a = 0; a < 3; ++a) {
    const throng::AgentVariables& v = agent("HrdAgent" + std::to_string(a + 1))->variables();
    ASSERT_EQ(v.names.length(), 1u) << a;
    EXPECT_EQ(mhost::str(v.names[0]), "mood");
    float lo = 1, hi = 2;
    EXPECT_EQ(v.values[0], throng::seededRandomInRange(a, 13.537f, &lo, &hi));
  }
  EXPECT_EQ(agent("HrdAgent4")->variables().names.length(), 0u);

  struct Sent {
    std::string agent;
    int code;
    std::vector<std::string> names;
    std::vector<float> values;
  };
  std::vector<Sent> sent;
  const throng::ChannelSender record = [&sent](const MObject& agent, throng::ChannelData& request) {
    Sent s{mhost::str(MFnDependencyNode(MFnDagNode(agent).parent(0)).name()), request.code, {}, {}};
    for (unsigned i = 0; i < request.nameList.length(); ++i)
      s.names.push_back(mhost::str(request.nameList[i]));
    if (request.code == throng::kChannelPlacedVariables) {
      for (unsigned i = 0; i < throng::agentCreationTemplate.variableNames.length(); ++i)
        s.names.push_back(mhost::str(throng::agentCreationTemplate.variableNames[i]));
      s.values = throng::agentCreationTemplate.variableValues;
    }
    if (request.code == throng::kChannelCustomCount) request.intB = 4;  // the bones' slots
    sent.push_back(s);
  };

  // The host reaches type a's group: its three agents (scene positions 0 to 2) get "mood" only.
  throng::applyVariableHosts(record);
  ASSERT_EQ(sent.size(), 3u);
  for (size_t a = 0; a < 3; ++a) {
    EXPECT_EQ(sent[a].code, 36);
    EXPECT_EQ(sent[a].agent, "HrdAgent" + std::to_string(a + 1));
    EXPECT_EQ(sent[a].names, Lines({"mood"}));
    float lo = 1, hi = 2;
    EXPECT_EQ(sent[a].values, std::vector<float>({throng::seededRandomInRange(static_cast<uint32_t>(a), 13.537f, &lo, &hi)}));
  }

  // Custom-data marks: nothing while the switch is off; with it on the first agent of type a is
  // counted and named, the other two share its marks; type b has no names.
  sent.clear();
  throng::markCustomDataBones(record);
  EXPECT_TRUE(sent.empty());
  mel("setAttr throngGlobal.hookCustomData 1;");
  throng::markCustomDataBones(record);
  std::vector<std::pair<std::string, int>> sequence;
  for (const Sent& s : sent) sequence.emplace_back(s.agent, s.code);
  EXPECT_EQ(sequence, (std::vector<std::pair<std::string, int>>{{"HrdAgent1", 38},
                                                                {"HrdAgent1", 39},
                                                                {"HrdAgent1", 40},
                                                                {"HrdAgent2", 41},
                                                                {"HrdAgent1", 40},
                                                                {"HrdAgent3", 41}}));
  EXPECT_EQ(sent[1].names, Lines({"left", "right"}));
}

}  // namespace
