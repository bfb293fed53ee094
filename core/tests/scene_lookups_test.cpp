#include "core/SceneLookups.h"
#include "core/PluginNodeIndex.h"

#include "SceneFixture.h"

#include <maya/MDGModifier.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <mayahost/Geometry.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scenefixture::SceneTest;
using Names = std::vector<std::string>;

Names lookupNamesOf(const MObjectArray& nodes) {
  Names names;
  for (unsigned int i = 0; i < nodes.length(); ++i) {
    names.push_back(nodes[i].isNull() ? "(null)" : mhost::str(MFnDependencyNode(nodes[i]).name()));
  }
  return names;
}

std::vector<int> valuesOf(const MIntArray& values) {
  std::vector<int> out;
  for (unsigned int i = 0; i < values.length(); ++i) out.push_back(values[i]);
  return out;
}

std::vector<float> valuesOf(const MFloatArray& values) {
  std::vector<float> out;
  for (unsigned int i = 0; i < values.length(); ++i) out.push_back(values[i]);
  return out;
}

// Agent groups in creation order (their positions 0 to 4):
//   Throng_Contents
//     grpC            created last but moved to the first child: scene order is creation order
//       xOriginalAgent_C / rootC (joint)            the marker may stand anywhere in the name
//     grpNoJoint      its first original agent holds no joint, a later one does: no type
//       OriginalAgent_empty / holderA / bbA (bound box)
//       OriginalAgent_late / jointLate
//     grpB
//       Setup_B       no marker: skipped
//       OriginalAgent_B / hipsB (joint) / spineB (joint) / bbB (bound box)
//   Throng_Contents1 / grpNear / OriginalAgent_N / jointN    the parent's name must match exactly
//   grpTop / OriginalAgent_T / jointT                        under the world
class AgentTypes : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    MObject contents = dag("transform", "Throng_Contents");
    MObject grpNoJoint = dag("HrdAgentGroup", "grpNoJoint", contents);
    MObject empty = dag("transform", "OriginalAgent_empty", grpNoJoint);
    MObject holderA = dag("transform", "holderA", empty);
    dag("HrdBoundBox", "bbA", holderA);
    dag("joint", "jointLate", dag("transform", "OriginalAgent_late", grpNoJoint));

    MObject grpB = dag("HrdAgentGroup", "grpB", contents);
    dag("joint", "setupJoint", dag("transform", "Setup_B", grpB));
    MObject hipsB = dag("joint", "hipsB", dag("transform", "OriginalAgent_B", grpB));
    dag("HrdBoundBox", "bbB", dag("joint", "spineB", hipsB));

    MObject near = dag("HrdAgentGroup", "grpNear", dag("transform", "Throng_Contents1"));
    dag("joint", "jointN", dag("transform", "OriginalAgent_N", near));
    MObject top = dag("HrdAgentGroup", "grpTop");
    dag("joint", "jointT", dag("transform", "OriginalAgent_T", top));

    grpC_ = dag("HrdAgentGroup", "grpC", contents);
    dag("joint", "rootC", dag("transform", "xOriginalAgent_C", grpC_));
    ASSERT_TRUE(MFnDagNode(contents).addChild(grpC_, 0));

    setGroup(grpB, {3, 5, 1.5f, 2.5f, 40.0f, 6, 0.8f, 1.2f});
    setGroup(grpC_, {4, 7, 3.0f, 4.0f, 80.0f, 9, 0.9f, 1.1f});
    plug(grpNoJoint, "tempTypeId").setValue(short{9});
  }
  struct GroupValues {
    short colorId, typeId;
    float visionX, visionY, soundRange;
    short soundFreq;
    float scaleMin, scaleMax;
  };
  static void setGroup(const MObject& group, const GroupValues& v) {
    plug(group, "colorId").setValue(v.colorId);
    plug(group, "tempTypeId").setValue(v.typeId);
    plug(group, "visionX").setValue(v.visionX);
    plug(group, "visionY").setValue(v.visionY);
    plug(group, "soundRange").setValue(v.soundRange);
    plug(group, "soundFreq").setValue(v.soundFreq);
    plug(group, "smi").setValue(v.scaleMin);
    plug(group, "smx").setValue(v.scaleMax);
  }
  MObject grpC_;
};

TEST_F(AgentTypes, OnlyGroupsUnderTheContentsWithAJointInTheFirstOriginalAgentCount) {
  EXPECT_EQ(lookupNamesOf(throng::collectOriginalAgents()), (Names{"grpB", "grpC"}));
  EXPECT_EQ(lookupNamesOf(throng::collectOriginalAgentRoots()), (Names{"hipsB", "rootC"}));
  // Positions count every agent group of the scene, qualifying or not.
  EXPECT_EQ(valuesOf(throng::collectAgentGroupIndices()), (std::vector<int>{1, 4}));
  const std::vector<throng::AgentTypeEntry> types = throng::collectAgentTypes();
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[1].group, grpC_);
  EXPECT_EQ(types[1].groupPosition, 4);
}

TEST_F(AgentTypes, TablesReadTheGroupsInTypeOrder) {
  EXPECT_EQ(valuesOf(throng::collectAgentGroupColorIds()), (std::vector<int>{3, 4}));
  EXPECT_EQ(valuesOf(throng::collectAgentGroupTypeIds()), (std::vector<int>{5, 7}));
  EXPECT_EQ(valuesOf(throng::collectAgentGroupVisionX()), (std::vector<float>{1.5f, 3.0f}));
  EXPECT_EQ(valuesOf(throng::collectAgentGroupVisionY()), (std::vector<float>{2.5f, 4.0f}));
  EXPECT_EQ(valuesOf(throng::collectAgentGroupSoundRanges()), (std::vector<float>{40.0f, 80.0f}));
  EXPECT_EQ(valuesOf(throng::collectAgentGroupSoundFreqs()), (std::vector<int>{6, 9}));

  MFloatArray minimums, maximums;
  minimums.append(99.0f);
  throng::collectAgentGroupScaleRanges(&minimums, &maximums);
  EXPECT_EQ(valuesOf(minimums), (std::vector<float>{0.8f, 0.9f}));
  EXPECT_EQ(valuesOf(maximums), (std::vector<float>{1.2f, 1.1f}));

  MIntArray colors, freqs;
  MFloatArray ranges;
  throng::collectAgentGroupSoundTables(&colors, &freqs, &ranges);
  EXPECT_EQ(valuesOf(colors), (std::vector<int>{3, 4}));
  EXPECT_EQ(valuesOf(freqs), (std::vector<int>{6, 9}));
  EXPECT_EQ(valuesOf(ranges), (std::vector<float>{40.0f, 80.0f}));
}

TEST_F(AgentTypes, FindByTypeIdComparesSixteenBitsAmongAgentTypesOnly) {
  struct Case {
    int number;
    const char* group;
  };
  const Case cases[] = {{5, "grpB"}, {7, "grpC"}, {65536 + 7, "grpC"}, {9, "(null)"}, {0, "(null)"}};
  for (const Case& c : cases)
    EXPECT_EQ(nameOf(throng::findAgentGroupByTypeId(c.number)), c.group) << c.number;
}

TEST_F(AgentTypes, BoundBoxJointsFollowTheirOwnRule) {
  // No joint test: the group without joints gives its bound-box holder, the type without a bound
  // box gives nothing, and the groups outside the contents give nothing either.
  EXPECT_EQ(lookupNamesOf(throng::collectBoundBoxJoints()), (Names{"holderA", "spineB"}));
}

TEST_F(AgentTypes, ASceneWithoutContentsHasNoTypes) {
  mhost::Scene::current().newScene();
  dag("joint", "j", dag("transform", "OriginalAgent_x", dag("HrdAgentGroup", "g")));
  EXPECT_EQ(throng::collectOriginalAgents().length(), 0u);
  EXPECT_EQ(throng::collectAgentGroupIndices().length(), 0u);
}

TEST_F(SceneTest, GlobalAndBrainAreTheFirstOfTheirType) {
  EXPECT_TRUE(throng::findGlobalNode().isNull());
  EXPECT_TRUE(throng::findBrainNode().isNull());
  node("Shaded", "other");
  MObject global = node("HrdGlobal", "settings");
  node("HrdGlobal", "settings2");
  MObject brain = node("HrdBrain", "brain1");
  node("HrdBrain", "brain2");
  EXPECT_EQ(throng::findGlobalNode(), global);
  EXPECT_EQ(throng::findBrainNode(), brain);
}

TEST_F(SceneTest, FindNodeByNameSearchesTheChosenKindOfNode) {
  node("Shaded", "plainNode");
  dag("HrdBoundBox", "boxShape", dag("transform", "boxHolder"));
  struct Case {
    const char* name;
    short scope;
    bool found;
  };
  const Case cases[] = {
      {"plainNode", throng::kAllDependencyNodes, true},
      {"plainNode", throng::kDagNodesOnly, false},
      {"plainNode", throng::kLocatorNodesOnly, false},
      {"boxShape", throng::kLocatorNodesOnly, true},
      {"boxShape", throng::kDagNodesOnly, true},
      {"boxHolder", throng::kLocatorNodesOnly, false},
      {"boxShape", 3, false},
      {"boxShape", -1, false},
      {"plain", throng::kAllDependencyNodes, false},
  };
  for (const Case& c : cases) {
    mhost::clearLog();
    const MObject found = throng::findNodeByName(c.name, c.scope);
    EXPECT_EQ(nameOf(found), c.found ? c.name : "(null)") << c.name << " " << c.scope;
    const std::vector<std::string> errors = mhost::loggedTexts(mhost::MessageKind::Error);
    if (c.found) {
      EXPECT_TRUE(errors.empty()) << c.name;
    } else {
      EXPECT_EQ(errors, (Names{"No found " + std::string(c.name) + " node in whole scene."})) << c.name;
    }
  }
}

TEST_F(SceneTest, FirstSelectedObject) {
  MGlobal::clearSelectionList();
  EXPECT_TRUE(throng::firstSelectedObject().isNull());
  MObject a = dag("transform", "a");
  dag("transform", "b");
  MGlobal::selectByName("a");
  MGlobal::selectByName("b");
  EXPECT_EQ(throng::firstSelectedObject(), a);
}

TEST_F(SceneTest, ActiveAgentGroupIsNamedAfterTheSetting) {
  MObject hero = dag("HrdAgentGroup", "Agent_Hero");
  MObject body = dag("joint", "body", dag("transform", "rig", hero));
  MObject outside = dag("transform", "outside");
  MObject bare = dag("HrdAgentGroup", "Agent_");
  MObject bareChild = dag("transform", "bareChild", bare);
  // Without a settings node the name is "Agent_" alone.
  EXPECT_TRUE(throng::isInActiveAgentGroup(bareChild));
  EXPECT_FALSE(throng::isInActiveAgentGroup(body));

  MObject global = node("HrdGlobal", "settings");
  plug(global, "activeAgentName").setValue(MString("Hero"));
  EXPECT_TRUE(throng::isInActiveAgentGroup(body));
  EXPECT_TRUE(throng::isInActiveAgentGroup(hero));
  EXPECT_FALSE(throng::isInActiveAgentGroup(outside));
  EXPECT_FALSE(throng::isInActiveAgentGroup(bareChild));
  // A transform of the right name is no agent group.
  plug(global, "activeAgentName").setValue(MString("Plain"));
  dag("transform", "body2", dag("transform", "Agent_Plain"));
  EXPECT_FALSE(throng::isInActiveAgentGroup(throng::findNodeByName("body2", throng::kDagNodesOnly)));
}

TEST_F(SceneTest, NodeBaseNameOfNodes) {
  EXPECT_EQ(throng::nodeBaseName(MObject(), "_action_"), MString());
  EXPECT_EQ(throng::nodeBaseName(node("Shaded", "walk_action_3"), "_action_"), MString("walk"));
  EXPECT_EQ(throng::nodeBaseName(node("Shaded", "x_action_"), "_action_"), MString("x_action_"));
}

TEST_F(SceneTest, CountNodesOfTypeIdCountsLocatorsOnly) {
  dag("HrdBoundBox", "box1");
  dag("HrdBoundBox", "box2", dag("transform", "holder"));
  dag("HrdAgentGroup", "group");
  EXPECT_EQ(throng::countNodesOfTypeId(throng::kHrdBoundBoxTypeId), 2);
  EXPECT_EQ(throng::countNodesOfTypeId(throng::kHrdAgentGroupTypeId), 0);
}

TEST_F(SceneTest, FirstStepFrame) {
  EXPECT_TRUE(mhost::changeTime(MTime(11.7)));
  EXPECT_FALSE(throng::isFirstStepFrame(9999));  // no brain
  EXPECT_TRUE(throng::isFirstStepFrame(10));
  MObject brain = node("HrdBrain", "brain");
  plug(brain, "startTime").setValue(10.0f);
  struct Case {
    double time;
    int start;
    bool first;
  };
  const Case cases[] = {{11.7, 9999, true},  {12.0, 9999, false}, {11.0, 9999, true},
                        {10.5, 9999, false}, {12.0, 11, true},    {-1.0, -2, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(mhost::changeTime(MTime(c.time)));
    EXPECT_EQ(throng::isFirstStepFrame(c.start), c.first) << c.time << " " << c.start;
  }
}

TEST_F(SceneTest, TerrainMeshesPairWithTheirTerrains) {
  mhost::makePolyPlane("ground");
  mhost::makePolySphere("hill");
  MObject first = dag("HrdTerrain", "terrainFirst", dag("transform", "t1"));
  dag("HrdTerrain", "terrainBare", dag("transform", "t2"));
  MObject last = dag("HrdTerrain", "terrainLast", dag("transform", "t3"));
  MDGModifier modifier;
  modifier.connect(plug(named("groundShape"), "outMesh"), plug(first, "terrainMesh"));
  modifier.connect(plug(named("hillShape"), "worldMesh").elementByLogicalIndex(0), plug(last, "terrainMesh"));
  ASSERT_TRUE(modifier.doIt());
  EXPECT_EQ(lookupNamesOf(throng::collectTerrainMeshes()), (Names{"groundShape", "hillShape"}));
  EXPECT_EQ(lookupNamesOf(throng::collectTerrainNodesWithMesh()), (Names{"terrainFirst", "terrainLast"}));
}

}  // namespace

// The index of the plug-in's nodes: the scene's order, kept while nothing is made or deleted and
// walked again after, so that a pass reading it never meets a node that is gone nor misses a new
// one; nodes of other types are not in it.
TEST_F(SceneTest, PluginNodeIndexFollowsTheNodesMadeAndDeleted) {
  const auto listed = [] {
    Names names;
    for (const throng::PluginNodeEntry& entry : throng::scenePluginNodes()) names.push_back(nameOf(entry.node));
    return names;
  };
  const MObject first = dag("HrdTerrain", "terrainFirst", dag("transform", "t1"));
  node("Shaded", "notOurs");
  node("HrdBrain", "brain");
  EXPECT_EQ(listed(), (Names{"terrainFirst", "brain"}));
  const uint64_t changes = throng::pluginNodeChanges();
  EXPECT_EQ(listed(), (Names{"terrainFirst", "brain"})) << "kept";
  EXPECT_EQ(throng::pluginNodeChanges(), changes);

  dag("HrdTerrain", "terrainLast", dag("transform", "t2"));
  EXPECT_NE(throng::pluginNodeChanges(), changes);
  EXPECT_EQ(listed(), (Names{"terrainFirst", "brain", "terrainLast"}));
  EXPECT_EQ(lookupNamesOf(throng::collectTerrainNodesWithMesh()), Names{}) << "neither has a mesh";

  MDGModifier modifier;
  modifier.deleteNode(first);
  ASSERT_TRUE(modifier.doIt());
  EXPECT_EQ(listed(), (Names{"brain", "terrainLast"}));
  std::vector<std::string> terrains;
  for (const throng::PluginNodeEntry& entry : throng::scenePluginNodesOf({throng::kHrdTerrainTypeId}))
    terrains.push_back(nameOf(entry.node));
  EXPECT_EQ(terrains, Names{"terrainLast"});

  mhost::Scene::current().newScene();
  EXPECT_EQ(listed(), Names{});
  throng::stopPluginNodeIndex();
  node("HrdBrain", "afterStop");
  EXPECT_EQ(listed(), Names{"afterStop"}) << "walked again once listening stopped";
  throng::stopPluginNodeIndex();
}
