// The per-frame gathering against agent nodes, as they are and as test doubles with answers set
// directly: which requests each agent receives, and what lands in the buffers.

#include "perception/SensorGathering.h"

#include "motion/SceneActionTables.h"
#include "perception/tests/SensorFixture.h"

#include <maya/MDGModifier.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace throng {
namespace {

using sensorfixture::AgentAnswers;
using sensorfixture::AnsweringAgent;
using sensorfixture::Request;

// "message code name" per request, counted.
std::map<std::string, int> requestCounts(const std::vector<Request>& requests) {
  std::map<std::string, int> counts;
  for (const Request& r : requests) {
    counts[r.message + " " + std::to_string(r.code) + (r.name.empty() ? "" : " " + r.name)]++;
  }
  return counts;
}

class SensorGathering : public sensorfixture::SensorSceneTest {
 protected:
  void SetUp() override {
    SensorSceneTest::SetUp();
    ASSERT_TRUE(MGlobal::executeCommand("global proc float senseValue(float $x) { return $x * 2; }"));
  }

  void gather(const std::vector<MObject>& groups, const std::vector<int>& typeIds, int32_t onlyAgent = -1,
              const std::vector<int>& textFlags = {}) {
    MObjectArray groupArray;
    MIntArray idArray, flagArray;
    for (const MObject& g : groups) groupArray.append(g);
    for (int id : typeIds) idArray.append(id);
    for (int f : textFlags) flagArray.append(f);
    gatherSensorData(context, groupArray, idArray, flagArray, &buffers, onlyAgent);
  }

  static void setInt(const MObject& node, const char* attribute, int value) {
    ASSERT_TRUE(MFnDependencyNode(node).findPlug(attribute, true).setValue(value)) << attribute;
  }

  SensorGatherBuffers buffers;
};

// The gathering against agent nodes as they are, which answer every request themselves.
class SensorGatheringOnAgents : public SensorGathering {
 protected:
  bool realAgents() const override { return true; }
};

// Every family the decisions of a type raise fills one entry per agent; each agent of that type
// receives one request per family, or per name, however many decisions ask; others receive none.
TEST_F(SensorGatheringOnAgents, FillsOneEntryPerAgentWithOneRequestPerFamilyOrName) {
  const MObject walkers = group("walkers"), idlers = group("idlers");
  const MObject top = decision(walkers, {"bv:hunger", "av:mood", "attr:head.blink", "hp", "tx", "collide",
                                         "riCollideAt:wall", "maya.mel:senseValue(${id.agent})", "traffic.x"});
  decision(top, {"bv:hunger", "hp", "sound.d"});
  // A decision whose first input is inactive contributes nothing.
  const MObject off = decision(walkers, {"hp", "mp"});
  MFnDependencyNode(off).findPlug("active", true).elementByLogicalIndex(0).setValue(false);

  const MObject a0 = addAgent(10, MFloatPoint(0, 0, 0));
  const MObject a1 = addAgent(10, MFloatPoint(5, 0, 0));
  const MObject a2 = addAgent(20, MFloatPoint(9, 0, 0));
  const MObject a3 = addAgent(99, MFloatPoint(9, 0, 9));  // of no type
  setInt(a0, "agentId", 7);
  setInt(a1, "agentId", 8);
  sensorfixture::tellAgent(a0, 24, "hunger", 0.5f);  // a brain variable, as a "bv:" output sets it
  sensorfixture::tellAgent(a0, 0, "", 80.0f, 1);     // HP, as an "hp.set" output sets it
  sensorfixture::tellAgent(a1, 0, "", 60.0f, 1);
  realAgentOf(a0).variables().names.append("mood");
  realAgentOf(a0).variables().values.append(2.0f);
  realAgentOf(a1).variables().names.append("mood");
  realAgentOf(a1).variables().values.append(3.0f);
  sensorfixture::giveBones(realAgentOf(a0), {"head"}, "blink", 0.25f);
  for (const MObject& a : {a0, a1, a2, a3}) requestsOf(a).clear();

  countMessagePulls();
  gather({walkers, idlers}, {10, 20});

  const std::map<std::string, int> expected = {
      {"_ChannelDataMsg 25 hunger", 1}, {"_ChannelDataMsg 26 mood", 1}, {"_ChannelDataMsg 42 head.blink", 1},
      {"_ChannelDataMsg 0", 1},         {"_ChannelDataMsg 6", 1},       {"_ChannelDataMsg 21", 1},
      {"_CheckCollideMsg 100", 1},      {"_CheckCollideMsg 310 wall", 1}};
  EXPECT_EQ(requestCounts(requestsOf(a0)), expected);
  EXPECT_EQ(requestCounts(requestsOf(a1)), expected);
  EXPECT_TRUE(requestsOf(a2).empty());
  EXPECT_TRUE(requestsOf(a3).empty());
  // The host saw the same pulls: six channel requests and two collision tests per agent.
  EXPECT_EQ(pulls, (std::map<std::string, int>{{"_ChannelDataMsg", 12}, {"_CheckCollideMsg", 4}}));

  using Floats = std::vector<float>;
  using Names = std::vector<std::string>;
  EXPECT_EQ(buffers.hpValues, (Floats{80, 60, 0, 0}));
  // No displacement has been measured yet: the velocity reads 0.
  ASSERT_EQ(buffers.agentVelocities.size(), 4u);
  EXPECT_EQ(buffers.agentVelocities[0], MFloatVector());
  // Agents without rigid bodies touch nothing.
  EXPECT_EQ(buffers.collideAnyHits, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(buffers.trafficX, (Floats{-99999, -99999, -99999, -99999}));
  ASSERT_TRUE(buffers.brainVarNames && buffers.agentVarNames && buffers.boneAttrNames);
  ASSERT_EQ(buffers.brainVarNames->size(), 4u);
  EXPECT_EQ((*buffers.brainVarNames)[0], Names{"hunger"});
  EXPECT_EQ((*buffers.brainVarValues)[0], Floats{0.5f});
  EXPECT_EQ((*buffers.brainVarNames)[1], Names{});  // a1 holds no such variable
  EXPECT_EQ((*buffers.agentVarValues)[0], Floats{2.0f});
  EXPECT_EQ((*buffers.agentVarValues)[1], Floats{3.0f});
  EXPECT_EQ((*buffers.boneAttrNames)[0], Names{"head.blink"});
  EXPECT_EQ((*buffers.boneAttrValues)[0], Floats{0.25f});
  EXPECT_EQ((*buffers.boneAttrNames)[1], Names{});  // a1 has no skeleton
  ASSERT_TRUE(buffers.collideAtNames);
  EXPECT_EQ((*buffers.collideAtNames)[0], Names{"wall"});
  EXPECT_EQ((*buffers.collideAtHits)[0], std::vector<int32_t>{0});
  // The script runs per agent with the agent's own values substituted; its text is kept as written.
  ASSERT_TRUE(buffers.scriptTexts);
  EXPECT_EQ((*buffers.scriptTexts)[0], Names{"senseValue(${id.agent})"});
  EXPECT_EQ((*buffers.scriptResults)[0], Floats{14.0f});
  EXPECT_EQ((*buffers.scriptResults)[1], Floats{16.0f});
  EXPECT_EQ((*buffers.scriptResults)[2], Floats{});

  // Families nobody raised stay empty, their list arrays unmade.
  EXPECT_TRUE(buffers.mpValues.empty());
  EXPECT_TRUE(buffers.rotationRates.empty());
  EXPECT_TRUE(buffers.soundVelocities.empty());
  EXPECT_TRUE(buffers.masterMatrices.empty());
  EXPECT_FALSE(buffers.groundBoneNames);
  EXPECT_FALSE(buffers.collideByNames);

  buffers.releaseBrainTables();
  EXPECT_FALSE(buffers.brainVarNames);
  EXPECT_FALSE(buffers.scriptTexts);
  EXPECT_TRUE(buffers.hpValues.empty());
}

TEST_F(SensorGatheringOnAgents, AStepWithoutSensorInputsSendsNothing) {
  const MObject walkers = group("walkers");
  decision(walkers, {"sound.d", "ground", "zone.in", "vision.x", "riCollideAnyBy:car", "road.x"});
  const MObject a0 = addAgent(10, MFloatPoint(0, 0, 0));
  countMessagePulls();
  gather({walkers}, {10});
  EXPECT_TRUE(pulls.empty());
  EXPECT_TRUE(requestsOf(a0).empty());
  EXPECT_TRUE(buffers.hpValues.empty());
  EXPECT_TRUE(buffers.collideAnyHits.empty());
  EXPECT_FALSE(buffers.groundBoneNames || buffers.collideAtNames || buffers.collideByNames ||
               buffers.brainVarNames || buffers.agentVarNames || buffers.boneAttrNames || buffers.scriptTexts);
}

// With one agent chosen, only it is asked (but every agent's velocity is, for closing speeds), and
// the others carry the defaults in lists that still hold one entry per agent.
TEST_F(SensorGathering, OnlyTheChosenAgentIsAskedAndTheOthersKeepTheDefaults) {
  const MObject walkers = group("walkers");
  decision(walkers, {"sound.spx", "id.agent", "id.type", "id.place", "id.inPlace", "master.d", "ftp.x", "speed",
                     "phase", "noise.g(3)", "rbdCollide", "ry", "mp"});
  const MObject formation = group("formation");
  context.formationNodes.append(formation);
  context.currentTime = 12.5f;
  const MObject a0 = addAgent(10, MFloatPoint(0, 0, 0));
  const MObject a1 = addAgent(10, MFloatPoint(4, 0, 0));
  const MObject a2 = addAgent(10, MFloatPoint(8, 0, 0));
  // a0 leads a1: something of a0 feeds a1, so a1's upstream walk meets a0.
  MFnTransform(MFnDagNode(a0).parent(0)).setTranslation(MVector(3, 0, 1), MSpace::kTransform);
  MDGModifier connect;
  connect.connect(MFnDependencyNode(a0).findPlug("agentScale", true),
                  MFnDependencyNode(a1).findPlug("agentScale", true));
  ASSERT_TRUE(connect.doIt());
  setInt(a1, "agentId", 21);
  setInt(a1, "placeId", 3);
  setInt(a1, "placeAgentId", 4);
  for (const MObject& a : {a0, a1, a2}) {
    AgentAnswers& answers = agentOf(a).answers;
    answers.displacement[0] = 0.5f;
    answers.motion[4] = 2.0f;
    answers.speed = 6.0f;
    answers.phase = 0.25f;
    answers.noise = 0.75f;
    answers.mp = 30.0f;
    answers.rigidBodyHit = true;
    answers.hasFormationTarget = true;
    answers.formation = formation;
    answers.formationPoint = 4;
  }

  gather({walkers}, {10}, 1);

  EXPECT_EQ(requestCounts(requestsOf(a0)), (std::map<std::string, int>{{"_ChannelDataMsg 6", 1}}));
  EXPECT_EQ(requestCounts(requestsOf(a2)), (std::map<std::string, int>{{"_ChannelDataMsg 6", 1}}));
  EXPECT_EQ(requestCounts(requestsOf(a1)),
            (std::map<std::string, int>{{"_ChannelDataMsg 0", 1},
                                        {"_ChannelDataMsg 6", 2},  // rotation rates, and its velocity
                                        {"_ChannelDataMsg 7", 1},
                                        {"_ChannelDataMsg 8", 1},
                                        {"_ChannelDataMsg 17", 1},
                                        {"_ChannelDataMsg 23", 1},
                                        {"_ChannelDataMsg 32", 1}}));
  // The noise request carries the factor 1, whatever the number in parentheses, and the frame.
  EXPECT_EQ(agentOf(a1).answers.noiseFactor, 1.0f);
  EXPECT_EQ(agentOf(a1).answers.noiseFrame, 12.5f);

  using Floats = std::vector<float>;
  using Ints = std::vector<int32_t>;
  EXPECT_EQ(buffers.mpValues, (Floats{0, 30, 0}));
  EXPECT_EQ(buffers.noiseValues, (Floats{0, 0.75f, 0}));
  EXPECT_EQ(buffers.speeds, (Floats{0, 6, 0}));
  EXPECT_EQ(buffers.phases, (Floats{0, 0.25f, 0}));
  EXPECT_EQ(buffers.rbdCollided, (Ints{0, 1, 0}));
  EXPECT_EQ(buffers.agentIds, (Ints{0, 21, 0}));
  EXPECT_EQ(buffers.typeIds, (Ints{0, 10, 0}));
  EXPECT_EQ(buffers.placeIds, (Ints{0, 3, 0}));
  EXPECT_EQ(buffers.placeAgentIds, (Ints{0, 4, 0}));
  EXPECT_EQ(buffers.ftpHasTarget, (Ints{0, 1, 0}));
  EXPECT_EQ(buffers.ftpPointIndices, (Ints{0, 4, 0}));
  ASSERT_EQ(buffers.ftpFormations.size(), 3u);
  EXPECT_TRUE(buffers.ftpFormations[1] == formation);
  EXPECT_TRUE(buffers.ftpFormations[0].isNull());
  ASSERT_EQ(buffers.rotationRates.size(), 3u);
  EXPECT_EQ(buffers.rotationRates[1], MFloatVector(0, 2, 0));
  EXPECT_EQ(buffers.rotationRates[0], MFloatVector());
  ASSERT_EQ(buffers.soundVelocities.size(), 3u);
  for (const MFloatVector& v : buffers.soundVelocities) EXPECT_EQ(v, MFloatVector(0.5f, 0, 0));
  EXPECT_EQ(buffers.masterFound, (Ints{0, 1, 0}));
  ASSERT_EQ(buffers.masterMatrices.size(), 3u);
  EXPECT_EQ(buffers.masterMatrices[1][3][0], 3.0);
  EXPECT_EQ(buffers.masterMatrices[1][3][2], 1.0);
  EXPECT_TRUE(buffers.masterMatrices[0] == MMatrix::identity);
}

TEST_F(SensorGathering, CollisionTestsSkipAgentsThatMuteDynamicsAndShareTheirListsBetweenForms) {
  const MObject walkers = group("walkers");
  decision(walkers, {"collide", "riCollide", "collideAt:wall", "riCollideAt:wall", "collideBy:car"});
  const MObject a0 = addAgent(10, MFloatPoint(0, 0, 0));
  const MObject a1 = addAgent(10, MFloatPoint(4, 0, 0));
  const MObject a2 = addAgent(10, MFloatPoint(8, 0, 0));
  context.agentMuteDynamic.set(1, 2);
  agentOf(a0).answers.touchingBodies = {"wall"};
  agentOf(a0).answers.touchedBy = {"car"};
  agentOf(a1).answers.touchesAnything = true;  // either whole-agent test hitting is enough
  agentOf(a2).answers.touchesAnything = true;

  gather({walkers}, {10});

  EXPECT_TRUE(agentOf(a2).received.empty());
  EXPECT_EQ(buffers.collideAnyHits, (std::vector<int32_t>{0, 1, 0}));
  using Names = std::vector<std::string>;
  ASSERT_TRUE(buffers.collideAtNames && buffers.collideByNames);
  // The "ri" result comes first.
  EXPECT_EQ((*buffers.collideAtNames)[0], (Names{"wall", "wall"}));
  EXPECT_EQ((*buffers.collideAtHits)[0], (std::vector<int32_t>{1, 1}));
  EXPECT_EQ((*buffers.collideByNames)[0], Names{"car"});
  EXPECT_EQ((*buffers.collideByHits)[0], std::vector<int32_t>{1});
  EXPECT_EQ((*buffers.collideAtNames)[2], Names{});
  const std::vector<Request>& asked = agentOf(a0).received;
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].code, 110);  // riCollide: whole agent, recorded in the agent
  EXPECT_EQ(asked[1].code, 310);  // riCollideAt: the named body
  EXPECT_EQ(asked[2].code, 100);  // collide
  EXPECT_EQ(asked[3].code, 300);
  EXPECT_EQ(asked[4].code, 101);  // collideBy: objects that carry the name
}

TEST_F(SensorGathering, ActionsBonesMastersAndScriptsOfEachAgent) {
  const MObject walkers = group("walkers");
  decision(walkers, {"actionGroup:moving", "foot:ground", "hand:ground", "master.x", "ftp.d",
                     "maya.py:score(${id.agent})"});
  context.allocateTypeTables(1);
  ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n walk_action_1; addAttr -ln group -dt \"string\" "
                                      "walk_action_1; setAttr -type \"string\" walk_action_1.group \"moving\";"));
  MSelectionList list;
  list.add("walk_action_1");
  MObject walk;
  list.getDependNode(0, walk);
  context.actionTypes[0].addAction(walk);
  const MObject notInContext = group("otherFormation");
  const MObject a0 = addAgent(10, MFloatPoint(0, 0, 0));
  const MObject a1 = addAgent(10, MFloatPoint(4, 0, 0));
  setInt(a0, "agentId", 7);
  setInt(a1, "agentId", 8);
  mhost::setPythonTextHandler("score(7.000)", [](const mhost::PythonCall&, mhost::ScriptResult* result) {
    result->setDouble(3.5);
    return MStatus(MS::kSuccess);
  });
  MMatrix foot;
  foot[3][1] = 0.25;
  agentOf(a0).answers.boneMatrices = {{"foot", foot}};  // a0 has no "hand"
  agentOf(a0).answers.currentAction = walk;
  agentOf(a1).answers.hasFormationTarget = true;
  agentOf(a1).answers.formation = notInContext;
  agentOf(a1).answers.formationPoint = 2;

  gather({walkers}, {10}, -1, {1});

  // The current action is asked once for its name (the type compares free text) and once for
  // its group.
  EXPECT_EQ(requestCounts(requestsOf(a0)).at("_ActionChannelMsg -1"), 2);
  EXPECT_EQ(buffers.currentActionNames, (std::vector<std::string>{"walk", ""}));
  EXPECT_EQ(buffers.actionGroupNames, (std::vector<std::string>{"moving", ""}));
  // A bone the agent does not have leaves neither name nor matrix.
  ASSERT_TRUE(buffers.groundBoneNames);
  EXPECT_EQ((*buffers.groundBoneNames)[0], std::vector<std::string>{"foot"});
  ASSERT_EQ((*buffers.groundBoneMatrices)[0].size(), 1u);
  EXPECT_EQ((*buffers.groundBoneMatrices)[0][0][3][1], 0.25);
  EXPECT_TRUE((*buffers.groundBoneNames)[1].empty());
  EXPECT_EQ(buffers.groundFrameInverses.size(), 2u);
  // Nothing feeds either agent: neither is its own master.
  EXPECT_EQ(buffers.masterFound, (std::vector<int32_t>{0, 0}));
  // A formation the step did not gather gives the point index -1.
  EXPECT_EQ(buffers.ftpHasTarget, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(buffers.ftpPointIndices, (std::vector<int32_t>{0, -1}));
  // Python scripts run as Python; one that fails gives 0 and is still listed.
  ASSERT_TRUE(buffers.scriptResults);
  EXPECT_EQ((*buffers.scriptResults)[0], std::vector<float>{3.5f});
  EXPECT_EQ((*buffers.scriptResults)[1], std::vector<float>{0.0f});
  EXPECT_EQ((*buffers.scriptTexts)[1], std::vector<std::string>{"score(${id.agent})"});
}

}  // namespace
}  // namespace throng
