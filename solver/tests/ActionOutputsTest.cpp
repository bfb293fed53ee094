// Action words on a real agent and a type's action tables: candidates, blends, rates, group
// draws, stories, the winning choice sent with `_SetPoseMsg`, and the aim request.

#include "solver/ActionOutputs.h"

#include "motion/ActionNode.h"
#include "motion/SceneActionTables.h"
#include "solver/tests/OutputFixture.h"

#include <maya/MDGModifier.h>

#include <set>

namespace outputtest {
namespace {

using namespace throng;

// Type 0: actions walk, run, sit, idle (run is linked to no state); shell groups "g" (walk, sit),
// "w" (walk 2, sit 0, idle 1) and "m" (walk, run); blend group "b" (run, sit); stories "chat"
// (three entries) and "empty" (none); default action idle.
class ActionOutputs : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    a = addAgent("walker", MVector(0, 0, 0));
    context.allocateTypeTables(1);
    for (const char* name : {"walk", "run", "sit", "idle"}) {
      const MObject node =
          MFnDependencyNode().create(HrdAction::typeName, (std::string(name) + "_action_1").c_str());
      MFnDependencyNode(node).findPlug("length", false).setValue(static_cast<short>(30));
      type().addAction(node);
    }
    ActionTables& t = type().tables;
    t.linkedActions = {0, 2, 3};
    t.linkedActionNames = {"walk", "sit", "idle"};
    t.linkedActionStates = {0, 0, 0};
    t.shellGroupNames = {"g", "w", "m"};
    t.shellGroupActions = {{0, 2}, {0, 2, 3}, {0, 1}};
    t.shellGroupWeights = {{1, 1}, {2, 0, 1}, {1, 1}};
    t.blendGroupNames = {"b"};
    t.blendGroupActions = {{1, 2}};
    type().storyNames = {"chat", "empty"};
    t.storyLengths = {3, 0};
    setDefault(3);
  }
  AgentTypeActions& type() { return context.actionTypes[0]; }
  MObject action(int i) { return type().actions[static_cast<unsigned>(i)]; }
  void setDefault(int i) {
    context.typeDefaultAction[0] = action(i);
    context.typeHasDefaultAction[0] = 1;
  }
  bool word(const std::string& w, float value = 1.0f, float strength = 1.0f, bool direct = false) {
    return direct ? applyDirectActionOutput(w, context, a, 0, value, strength, &candidates, &state)
                  : applyActionOutput(w, context, a, 0, value, strength, &candidates, &state);
  }
  void send(bool direct = false) {
    MailboxScope<SimulationContext> step(currentSimulationContext, &context);
    if (direct)
      sendDirectActionChoice(context, a, 0, candidates, &state);
    else
      sendActionChoice(context, a, 0, candidates, &state);
  }
  MObject current() { return agent(a)->playback().currentActionNode; }

  size_t a = 0;
  ActionCandidates candidates;
  AgentActionState state;
};

TEST_F(ActionOutputs, ActionNamesBecomeCandidatesAmongTheStateLinkedActions) {
  EXPECT_TRUE(word("sit", 0.8f, 0.5f));
  EXPECT_FALSE(word("run"));  // no state leads to it
  EXPECT_FALSE(word("Head:aimX(50)->door"));
  EXPECT_FALSE(word("hp"));
  EXPECT_EQ(candidates.actions, std::vector<int>{1});  // sit's place among the linked actions
  EXPECT_EQ(candidates.actionScores, std::vector<float>{0.4f});
  // Simple transitions: every action of the type, by its place there.
  EXPECT_TRUE(word("run", 0.9f, 1.0f, true));
  EXPECT_FALSE(word("idle->walk", 1.0f, 1.0f, true));
  EXPECT_EQ(candidates.actions, (std::vector<int>{1, 1}));
}

TEST_F(ActionOutputs, StoryWordsNameStoriesAndNeedTheirName) {
  EXPECT_TRUE(word("story:chat", 0.9f, 0.5f));
  EXPECT_TRUE(word("story:nothing"));
  EXPECT_TRUE(word("story:"));
  EXPECT_EQ(candidates.stories, std::vector<int>{0});
  EXPECT_EQ(candidates.storyScores, std::vector<float>{0.45f});
  EXPECT_TRUE(candidates.actions.empty());
}

TEST_F(ActionOutputs, BlendWordsAddActionsWithValueTimesStrength) {
  EXPECT_TRUE(word("idle->sit", 0.5f, 0.8f));
  EXPECT_TRUE(word("x->y>blendGroup:b", 1.0f, 0.25f));
  EXPECT_TRUE(word("idle->nothing"));
  EXPECT_TRUE(word("x->y>blendGroup:none"));
  ASSERT_EQ(state.blendActions.length(), 3u);
  EXPECT_EQ(state.blendActions[0], action(2));
  EXPECT_EQ(state.blendActions[1], action(1));
  EXPECT_EQ(state.blendActions[2], action(2));
  EXPECT_FLOAT_EQ(state.blendWeights[0], 0.4f);
  EXPECT_FLOAT_EQ(state.blendWeights[1], 0.25f);
  EXPECT_EQ(state.hasBlendGroup, 1);
}

TEST_F(ActionOutputs, AGlobalRateFirstShutsOutLaterActionRates) {
  EXPECT_TRUE(word("*:rate", 2.0f, 0.5f));
  EXPECT_TRUE(word("walk:rate", 3.0f));
  EXPECT_EQ(state.globalRateValues.length(), 1u);
  EXPECT_EQ(state.rateActions.length(), 0u);

  AgentActionState other;
  state = other;
  EXPECT_TRUE(word("walk:rate", 3.0f, 0.5f));
  EXPECT_TRUE(word("*:rate", 2.0f));
  ASSERT_EQ(state.rateActions.length(), 1u);
  EXPECT_EQ(state.rateActions[0], action(0));
  EXPECT_FLOAT_EQ(state.rateValues[0], 3.0f);
  EXPECT_FLOAT_EQ(state.rateStrengths[0], 0.5f);
  EXPECT_EQ(state.useGlobalRate, 1);

  // A group's rate reaches its state-linked members only; without a group name it does nothing.
  state = other;
  EXPECT_TRUE(word("actionGroupRate:m", 1.5f));
  EXPECT_TRUE(word("actionGroupRate:"));
  ASSERT_EQ(state.rateActions.length(), 1u);
  EXPECT_EQ(state.rateActions[0], action(0));
}

TEST_F(ActionOutputs, GroupWordsDrawAMemberSelectKeepsItAndWeightZeroIsNeverDrawn) {
  std::set<int> drawn, selected, weighted;
  for (int frame = 1; frame <= 120; ++frame) {
    context.currentTime = static_cast<float>(frame);
    candidates = ActionCandidates();
    ASSERT_TRUE(word("actionGroup:g"));
    ASSERT_TRUE(word("actionGroupSelect:g"));
    ASSERT_TRUE(word("actionGroupRand:w"));
    ASSERT_EQ(candidates.actions.size(), 3u);
    drawn.insert(candidates.actions[0]);
    selected.insert(candidates.actions[1]);
    weighted.insert(candidates.actions[2]);
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1}));  // walk and sit among the linked actions
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_EQ(weighted, (std::set<int>{0, 2}));  // walk and idle; sit weighs 0
  candidates = ActionCandidates();
  EXPECT_TRUE(word("actionGroup:none"));
  EXPECT_TRUE(word("actionGroup:"));
  EXPECT_TRUE(candidates.actions.empty());
}

TEST_F(ActionOutputs, TheWinningActionAndStoryAreSentWithThePose) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, float>> words;  // strength 1
    int target;                                        // action number
    int noStory, storyChosen, storyIndex;
  };
  const Case cases[] = {
      {"nobody above 0.5: the default", {{"walk", 0.5f}, {"sit", 0.4f}}, 3, 1, 0, -1},
      {"equal scores: the first fired", {{"sit", 0.8f}, {"walk", 0.8f}}, 2, 1, 0, -1},
      {"a stronger story wins as well", {{"walk", 0.7f}, {"story:chat", 0.8f}}, 0, 0, 1, 0},
      {"a weaker story does not", {{"walk", 0.7f}, {"story:chat", 0.6f}}, 0, 0, 0, -1},
      {"a story alone is not weighed", {{"story:chat", 0.8f}}, 3, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    candidates = ActionCandidates();
    state = AgentActionState();
    for (const auto& w : c.words) ASSERT_TRUE(word(w.first, w.second));
    send();
    EXPECT_EQ(state.targetAction, action(c.target));
    EXPECT_EQ(state.noStory, c.noStory);
    EXPECT_EQ(state.storyChosen, c.storyChosen);
    EXPECT_EQ(state.storyIndex, c.storyIndex);
    EXPECT_EQ(state.agentType, 0);
  }
  EXPECT_EQ(current(), action(3));  // the agent took the requests: its first pose plays the default
}

TEST_F(ActionOutputs, ATypeWhoseDefaultLeadsIntoNoStateIsSentNothingUnlessItsProxyPlays) {
  setDefault(1);  // run
  ASSERT_TRUE(word("walk", 0.9f));
  send();
  EXPECT_TRUE(state.targetAction.isNull());
  EXPECT_TRUE(current().isNull());
  type().proxyEnabled = 1;
  send();
  EXPECT_EQ(state.targetAction, action(0));
  EXPECT_FALSE(current().isNull());
}

TEST_F(ActionOutputs, SimpleTransitionsChooseAmongAllActions) {
  setDefault(1);  // run: no state needed
  ASSERT_TRUE(word("sit", 0.6f, 1.0f, true));
  ASSERT_TRUE(word("run", 0.9f, 1.0f, true));
  send(true);
  EXPECT_EQ(state.targetAction, action(1));
  EXPECT_EQ(current(), action(1));
  context.typeHasDefaultAction[0] = 0;
  state = AgentActionState();
  send(true);
  EXPECT_TRUE(state.targetAction.isNull());
}

TEST_F(ActionOutputs, AimWordsMakeOneRequestPerBoneWithTheLargestValue) {
  const MObject door = MFnDagNode().create("transform", "door");
  MFnTransform(door).setTranslation(MVector(4, 1, 9), MSpace::kTransform);
  ChannelData request;
  buildAimRequest(&context,
                  {"Head:aimX(50)->door", "Head:aimXZ3d->door", "Spine:aimZX2d->door", "Neck:aimY->nowhere",
                   "Spine:aimX->door"},
                  {0.4f, 0.9f, 2.0f, 1.0f, 0.5f}, &request);
  EXPECT_EQ(request.code, 2);
  ASSERT_EQ(request.intA, 2);
  EXPECT_EQ(request.intB, 0u);
  EXPECT_EQ(request.nameList[0], "Head");
  EXPECT_EQ(request.nameList[1], "Spine");
  // Head: the 3-D word of value 0.9 replaced the first; Spine keeps the value clamped to 1.
  EXPECT_FLOAT_EQ(request.floatListA[0], 1.0f);
  EXPECT_FLOAT_EQ(request.floatListB[0], 0.9f);
  EXPECT_EQ(request.intListB[0], 0);
  EXPECT_EQ(request.intListC[0], 2);
  EXPECT_EQ(request.intListD[0], 0);
  EXPECT_FLOAT_EQ(request.floatListB[1], 1.0f);
  EXPECT_EQ(request.intListB[1], 2);
  EXPECT_EQ(request.intListC[1], 0);
  EXPECT_EQ(request.intListD[1], 1);
  EXPECT_EQ(request.intList[0], 0);
  EXPECT_DOUBLE_EQ(request.matrixList[1](3, 2), 9.0);
  // The target was looked up once and kept; the missing one was not.
  ASSERT_EQ(context.aimTargetNames.length(), 1u);
  EXPECT_EQ(context.aimTargetNames[0], "door");

  ChannelData half;
  buildAimRequest(&context, {"Head:aimX(50)->door"}, {0.3f}, &half);
  EXPECT_FLOAT_EQ(half.floatListA[0], 0.5f);
  EXPECT_EQ(context.aimTargetNames.length(), 1u);
}

}  // namespace
}  // namespace outputtest
