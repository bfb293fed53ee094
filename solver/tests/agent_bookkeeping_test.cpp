// The per-frame bookkeeping on real agent nodes: variation groups handing their variables to the
// agents they select, followers moved onto their master or its bone, and the frame ranges the
// geometry-visibility nodes record.

#include "agent/AgentNode.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/NodeMatrices.h"
#include "core/Numeric.h"
#include "core/SceneGraph.h"
#include "solver/AgentBookkeeping.h"

#include <maya/MAnimControl.h>
#include <maya/MFnTransform.h>
#include <maya/MTime.h>

#include "SolverFixture.h"
#include "motion/tests/SkeletonFixtures.h"

namespace {

using namespace throng;
using namespace solvertest;

class Bookkeeping : public SolverTest {
 protected:
  // An agent "agent<id>" (shape "agent<id>Shape") of type `type`, numbered `id` as placement
  // numbers it, that has the variable "mood" at 0.
  static MObject makeAgent(uint32_t id, short type) {
    agentCreationTemplate.agentNumber = id;
    agentCreationTemplate.variableNames.clear();
    agentCreationTemplate.variableNames.append("mood");
    agentCreationTemplate.variableValues = {0.0f};
    AgentCreationArming arming;
    const std::string name = "agent" + std::to_string(id);
    const MObject transform = MFnDagNode().create("transform", name.c_str());
    const MObject shape = MFnDagNode().create(HrdAgent::kTypeName, (name + "Shape").c_str(), transform);
    MPlug(shape, HrdAgent::attribute(AgentSetting::kTempTypeId)).setValue(type);
    MPlug(shape, HrdAgent::attribute(AgentSetting::kAgentId)).setValue(static_cast<int>(id));
    return shape;
  }
  static HrdAgent* agentOf(const MObject& shape) { return static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode()); }
  static float mood(const MObject& shape) {
    const AgentVariables& v = agentOf(shape)->variables();
    return v.values.length() > 0 ? v.values[0] : -1.0f;
  }
  static void expectTranslation(const MMatrix& m, double x, double y, double z) {
    EXPECT_NEAR(m[3][0], x, 1e-6);
    EXPECT_NEAR(m[3][1], y, 1e-6);
    EXPECT_NEAR(m[3][2], z, 1e-6);
  }
};

TEST_F(Bookkeeping, AVariationGroupOnTypeThreeSetsTheVariableOfEveryAgentOfTypeThree) {
  mel("createNode HrdAgentGroup -n Agent_three; setAttr Agent_three.tempTypeId 3;\n"
      "createNode HrdVarGroup -n moods; addAttr -ln mood -at double moods; setAttr moods.mood 2;\n"
      "connectAttr moods.visibility Agent_three.visibility;\n");
  const MObject first = makeAgent(1, 3), other = makeAgent(2, 1), second = makeAgent(3, 3);
  applyVariationGroups();
  EXPECT_FLOAT_EQ(mood(first), 2.0f);
  EXPECT_FLOAT_EQ(mood(second), 2.0f);
  EXPECT_FLOAT_EQ(mood(other), 0.0f);
}

TEST_F(Bookkeeping, RangesSelectByIdOrByNumberInPlaceAndAGroupWithoutSelectionSendsNothing) {
  mel("createNode HrdVarGroup -n byId; addAttr -ln mood -at double byId; setAttr byId.mood 5;\n"
      "setAttr byId.active[0] 1; setAttr byId.placeId[0] -1;\n"
      "setAttr byId.placeAgentIdStart[0] 10; setAttr byId.placeAgentIdEnd[0] 20;\n"
      // A second range missing its start selects nothing (its start would read 0), and ranges stop
      // at the first inactive one.
      "setAttr byId.active[1] 1; setAttr byId.placeId[1] -1; setAttr byId.placeAgentIdEnd[1] 100;\n"
      "setAttr byId.active[2] 0;\n"
      "setAttr byId.active[3] 1; setAttr byId.placeId[3] -1; setAttr byId.placeAgentIdStart[3] 0;\n"
      "setAttr byId.placeAgentIdEnd[3] 100;\n"
      "createNode HrdVarGroup -n unselected; addAttr -ln mood -at double unselected;\n"
      "setAttr unselected.mood 9;\n");
  const MObject low = makeAgent(9, 0), first = makeAgent(10, 0), last = makeAgent(20, 0), high = makeAgent(21, 0);
  MPlug(low, HrdAgent::attribute(AgentSetting::kPlaceId)).setValue(static_cast<short>(4));
  applyVariationGroups();
  EXPECT_FLOAT_EQ(mood(low), 0.0f);
  EXPECT_FLOAT_EQ(mood(first), 5.0f);
  EXPECT_FLOAT_EQ(mood(last), 5.0f);
  EXPECT_FLOAT_EQ(mood(high), 0.0f);
}

TEST_F(Bookkeeping, FollowersTakeTheirMastersPlacementTurnedAndMovedAlongTheirOwnAxes) {
  const MObject master = makeAgent(1, 0), follower = makeAgent(2, 0);
  mel("setAttr agent1.translate 5 0 2; setAttr agent1.rotateY 30;\n"
      "connectAttr agent1Shape.masterOf agent2Shape.masterOf;\n");
  EXPECT_EQ(findMasterAgent(follower), master);
  EXPECT_TRUE(findMasterAgent(master).isNull()) << "an agent is never its own master";

  FollowRequest request;
  request.agent = follower;
  request.master = master;
  const float offsets[6] = {0, 1, 0, 0, 90, 0};
  std::copy(offsets, offsets + 6, request.offsets);
  applyFollowRequests({request});
  MMatrix masterWorld, followerWorld;
  worldMatrixOf(parentOf(master), &masterWorld);
  worldMatrixOf(parentOf(follower), &followerWorld);
  // The master's frame turned by 90 degrees about its y axis and moved up by one.
  expectTranslation(followerWorld, 5, 1, 2);
  // The scene's 30 degrees are exact; the offset's 90 go through the system's degree factor.
  const double turned = 30 * M_PI / 180 + 90 * kDegreesToRadians;
  EXPECT_NEAR(followerWorld[2][0], std::sin(turned), 1e-6);
  EXPECT_NEAR(followerWorld[2][2], std::cos(turned), 1e-6);
  EXPECT_NEAR(followerWorld[1][1], 1.0, 1e-9);
}

TEST_F(Bookkeeping, FollowingABoneAndWhatLeavesTheAgentAlone) {
  const MObject master = makeAgent(1, 0), follower = makeAgent(2, 0);
  agentOf(master)->skeleton() = throng::testing::buildSkeleton(throng::testing::legSpecs());
  mel("setAttr agent1.translate 5 0 0; setAttr agent2.translate -3 0 0;");
  FollowRequest request;
  request.agent = follower;
  request.master = master;
  request.boneName = "missing";
  applyFollowRequests({request});
  MMatrix world;
  worldMatrixOf(parentOf(follower), &world);
  expectTranslation(world, -3, 0, 0);

  FollowRequest masterless = request;
  masterless.master = MObject();
  applyFollowRequests({masterless});
  worldMatrixOf(parentOf(follower), &world);
  expectTranslation(world, -3, 0, 0);

  request.boneName = "hip";
  applyFollowRequests({request});
  worldMatrixOf(parentOf(follower), &world);
  expectTranslation(world, 6, 10, 0);  // the hip: one aside of the pelvis, ten up
}

TEST_F(Bookkeeping, VisibilityRangesGrowFrameByFrameAndStartAgainAfterTheStart) {
  mel("createNode HrdAgentGroup -n Agent_walker;\n"
      "createNode HrdAction -n walk_action_1 -p Agent_walker;\n"
      "createNode HrdGeoVisInfo -n hat; setAttr -type \"string\" hat.actionName \"walk\";\n"
      "setAttr hat.startFrame 2; setAttr hat.endFrame 6;\n");
  const MObject idle = makeAgent(1, 0), walker = makeAgent(2, 0);
  agentOf(walker)->playback().currentActionNode = named("walk_action_1");
  SimulationContext context;
  context.agentNodes.append(idle);
  context.agentNodes.append(walker);
  MObjectArray nodes;
  nodes.append(named("hat"));
  const MPlug counts = plugOf("hat", "rangeCount");
  auto at = [&](const char* master, unsigned m) {
    return plugOf("hat", master).elementByLogicalIndex(1).child(0).elementByLogicalIndex(m).asShort();
  };
  // In the action's range at 10, 11, 12; out at 13 (frame 7 of the clip); in again at 15.
  const int frames[] = {10, 11, 12, 13, 15};
  const float clipFrames[] = {2.0f, 3.0f, 4.0f, 7.0f, 5.0f};
  for (int i = 0; i < 5; ++i) {
    {
      FrameDriverHold hold;
      mhost::changeTime(MTime(frames[i], MTime::uiUnit()));
    }
    agentOf(walker)->playback().actionFrame = clipFrames[i];
    updateGeoVisibility(nodes, context);
  }
  EXPECT_EQ(counts.elementByLogicalIndex(1).asShort(), 2);
  EXPECT_EQ(at("startFrameMaster", 0), 10);
  EXPECT_EQ(at("endFrameMaster", 0), 12);
  EXPECT_EQ(at("startFrameMaster", 1), 15);
  EXPECT_EQ(at("endFrameMaster", 1), 16);
  EXPECT_EQ(counts.elementByLogicalIndex(0).asShort(), 0) << "an agent without a current action records nothing";

  context.firstStepFrame = 1;
  updateGeoVisibility(nodes, context);
  EXPECT_EQ(counts.elementByLogicalIndex(1).asShort(), 0);
}

}  // namespace
