// A small crowd stepped frame by frame through the host's time changes, with the whole plug-in
// loaded: two agent types placed as ten agents. Each type has one state, one looping idle action
// (walking slowly forward) and a default decision naming it. Walkers also have a decision without
// inputs that fires "tx" with output filter 50 at full strength every step; runners have no
// decision but their default decision has an output. One walker waits behind a start gate.
//
// What a user sees: the output filter smoothing to 0.5, 0.75 and 0.875; the gated walker starting
// three frames late; every due agent posed (runners by their default outputs alone); single steps
// building their tables; a played range recording them on its first step and replaying them after,
// with the same crowd as single steps give.

#include "agent/AgentNode.h"
#include "agent/AgentServices.h"
#include "core/Messages.h"
#include "motion/ActionNode.h"
#include "solver/SolverStep.h"

#include <maya/MFnTransform.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include "SolverFixture.h"

#include <cstdio>

namespace {

using namespace throng;
using namespace solvertest;

class SteppedCrowd : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    buildTypes({"walker", "runner"});
    for (const char* type : {"walker", "runner"}) addActionGraph(type);
    mel("createNode HrdDecision -n step_decision_walker -p Agent_walker;\n"
        "setAttr step_decision_walker.outputActive[0] 1;\n"
        "setAttr -type \"string\" step_decision_walker.output[0] \"tx\";\n"
        "setAttr step_decision_walker.outputValue[0] 1;\n"
        "setAttr step_decision_walker.outputFilter[0] 50;\n"
        "setAttr brain_decision_runner.outputActive[0] 1;\n"
        "setAttr -type \"string\" brain_decision_runner.output[0] \"color\";\n"
        "setAttr brain_decision_runner.outputValue[0] 3;\n" +
        placementtest::placeMel("crowd", 10) +
        "setAttr crowdShape.proportion[0] 1; setAttr crowdShape.proportion[1] 1; setAttr crowdShape.proportion[2] 0.5;\n"
        "setAttr crowdShape.proportion[3] 2; setAttr crowdShape.proportion[4] 2; setAttr crowdShape.proportion[5] 0.5;\n");
    ASSERT_EQ(placement(), 1);
    mel("createNode HrdBrain -n brain; createNode HrdBrainPost -n post;");
    agents_ = agentNames();
    ASSERT_EQ(agents_.size(), 10u);
    const short walkerType = plugOf("Agent_walker", "tempTypeId").asShort();
    for (const std::string& a : agents_) {
      plugOf(a + "Shape", "startGate").setValue(static_cast<short>(0));
      (plugOf(a + "Shape", "tempTypeId").asShort() == walkerType ? walkers_ : runners_).push_back(index(a));
    }
    ASSERT_FALSE(walkers_.empty());
    ASSERT_FALSE(runners_.empty());
    gated_ = walkers_.back();
    plugOf(agents_[gated_] + "Shape", "startGate").setValue(static_cast<short>(3));
  }

  size_t index(const std::string& agent) const {
    return static_cast<size_t>(std::find(agents_.begin(), agents_.end(), agent) - agents_.begin());
  }

  // Under Agent_<x>: a state whose only shell loops its idle action, and the default decision.
  void addActionGraph(const std::string& x) {
    mel("createNode HrdState -n rest_" + x + " -p Agent_" + x + ";\n" +
        "createNode HrdActionShell -n idle_actionShell_" + x + " -p Agent_" + x + ";\n" +
        "connectAttr rest_" + x + ".exitAction idle_actionShell_" + x + ".input;\n" +
        "connectAttr idle_actionShell_" + x + ".output rest_" + x + ".entryAction[0];\n" +
        "createNode HrdAction -n idle_action_" + x + " -p Agent_" + x + ";\n" +
        "setAttr idle_action_" + x + ".length 10;\n" +
        "createNode HrdDecision -n brain_decision_" + x + " -p Agent_" + x + ";\n" +
        "setAttr brain_decision_" + x + ".default 1;\n" +
        "setAttr -type \"string\" brain_decision_" + x + ".defaultAction \"idle\";\n");
    // Ten frames of a slow walk: the root goes 0.1 forward a frame, each bone turns a little.
    MPlug root = plugOf("idle_action_" + x, "agentData");
    for (unsigned f = 0; f < 10; ++f) {
      root.elementByLogicalIndex(6 * f + 2).setValue(0.1f);
      MPlug channels = plugOf("idle_action_" + x, "actionDataArray").elementByLogicalIndex(f).child(0);
      for (unsigned k = 0; k < 2; ++k) channels.elementByLogicalIndex(6 * k + 3).setValue(2.0f * f);
    }
  }

  static HrdAgent* agentOf(const std::string& a) {
    return static_cast<HrdAgent*>(MFnDependencyNode(named(a + "Shape")).userNode());
  }
  HrdBrain* brain() { return brainOf("brain"); }
  std::vector<float> memoryOf(size_t agent) {
    const auto& memory = brain()->outputFilterMemory;
    return agent < memory.size() ? memory[agent] : std::vector<float>();
  }
  bool posed(size_t agent) { return !agentOf(agents_[agent])->playback().currentActionNode.isNull(); }

  // Every agent: its action, frame and place, at the frame's post step.
  std::string crowdLine() {
    std::string line;
    for (const std::string& a : agents_) {
      const AgentPlayback& playback = agentOf(a)->playback();
      const MVector at = MFnTransform(named(a)).getTranslation(MSpace::kTransform);
      char text[160];
      std::snprintf(text, sizeof text, "%s %s %.2f (%.4f %.4f); ", a.c_str(),
                    playback.currentActionNode.isNull() ? "-" : actionBaseName(playback.currentActionNode).asChar(),
                    playback.actionFrame, at.x, at.z);
      line += text;
    }
    return line;
  }
  void resetAgents() {
    for (const std::string& a : agents_) pullPlug(named(a + "Shape"), "_ResetMsg");
  }
  static void goTo(int frame) { ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit()))); }

  Lines agents_;
  std::vector<size_t> walkers_, runners_;
  size_t gated_ = 0;
};

TEST_F(SteppedCrowd, FilterStartGateDefaultsAndBuiltTables) {
  goTo(1);  // the start: the brain resets, nothing is stepped
  EXPECT_FALSE(posed(0));
  const float smoothed[] = {0.5f, 0.75f, 0.875f};
  for (int frame = 2; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    goTo(frame);
    const SolverStepProfile& step = solverStepProfile();
    EXPECT_EQ(step.mode, TableMode::kBuild) << "single steps outside playback build their tables";
    EXPECT_TRUE(step.compiled);
    EXPECT_EQ(step.agents, 10u);
    EXPECT_EQ(step.types, 2u);
    EXPECT_EQ(step.steered, frame < 4 ? 9u : 10u);
    EXPECT_FALSE(plugOf("brain", "recordClean").asBool());
    for (size_t w : walkers_) {
      if (w == gated_) continue;
      EXPECT_EQ(memoryOf(w), std::vector<float>({smoothed[frame - 2]})) << agents_[w];
      EXPECT_TRUE(posed(w));
    }
    for (size_t r : runners_) {
      EXPECT_TRUE(memoryOf(r).empty()) << "runners fire nothing";
      EXPECT_TRUE(posed(r)) << agents_[r] << ": a type with default outputs alone is steered";
    }
    // The gate of 3 opens at int(time) - 1 >= 3.
    EXPECT_EQ(posed(gated_), frame >= 4);
    EXPECT_EQ(memoryOf(gated_), frame < 4 ? std::vector<float>() : std::vector<float>({0.5f}));
  }
  // Back at the start the memory is emptied.
  goTo(1);
  EXPECT_TRUE(brain()->outputFilterMemory.empty());
}

TEST_F(SteppedCrowd, ATypeWithNeitherDecisionsNorDefaultOutputsIsNotSteered) {
  mel("setAttr brain_decision_runner.outputActive[0] 0;");
  goTo(1);
  goTo(2);
  for (size_t r : runners_) EXPECT_FALSE(posed(r)) << agents_[r];
  for (size_t w : walkers_) {
    if (w == gated_) continue;
    EXPECT_TRUE(posed(w)) << agents_[w];
  }
}

TEST_F(SteppedCrowd, PlayingRecordsTheTablesOnceAndReplaysThemLikeSingleSteps) {
  Lines stepped, played;
  std::vector<TableMode> modes;
  std::vector<bool> compiled;
  Lines* into = &stepped;
  gPostStep = [&] {
    into->push_back(crowdLine());
    modes.push_back(solverStepProfile().mode);
    compiled.push_back(solverStepProfile().compiled);
  };
  for (int frame = 1; frame <= 8; ++frame) goTo(frame);
  EXPECT_EQ(modes, std::vector<TableMode>(8, TableMode::kBuild));

  resetAgents();
  into = &played;
  modes.clear();
  compiled.clear();
  bool recordedDuringPlay = false;
  gPostStep = [&] {
    into->push_back(crowdLine());
    modes.push_back(solverStepProfile().mode);
    compiled.push_back(solverStepProfile().compiled);
    recordedDuringPlay = recordedDuringPlay || plugOf("brain", "recordClean").asBool();
  };
  ASSERT_TRUE(mhost::playRange(MTime(1, MTime::uiUnit()), MTime(8, MTime::uiUnit())));
  // Frame 1 runs no step (its entry keeps the last step's mode); frame 2 records, the rest replay.
  ASSERT_EQ(modes.size(), 8u);
  EXPECT_EQ(modes[1], TableMode::kRecord);
  for (size_t i = 2; i < modes.size(); ++i) EXPECT_EQ(modes[i], TableMode::kReplay) << i;
  EXPECT_TRUE(compiled[1]);
  for (size_t i = 2; i < compiled.size(); ++i) EXPECT_FALSE(compiled[i]) << "decisions without inputs from the scene are kept";
  EXPECT_TRUE(recordedDuringPlay);
  EXPECT_TRUE(brain()->recordedActionTables.recorded);
  EXPECT_EQ(brain()->recordedActionTables.typeCount(), 2u);
  EXPECT_FALSE(plugOf("brain", "recordClean").asBool()) << "stopping the playback clears it";
  EXPECT_EQ(played, stepped);
  EXPECT_NE(played.front(), played.back()) << "the crowd moved";
}

TEST_F(SteppedCrowd, TheParallelAndTheSequentialPassGiveTheSameCrowd) {
  Lines parallel, sequential;
  Lines* into = &parallel;
  gPostStep = [&] { into->push_back(crowdLine()); };
  for (int frame = 1; frame <= 6; ++frame) goTo(frame);
  resetAgents();
  plugOf("brain", "tbbEnable").setValue(false);
  into = &sequential;
  for (int frame = 1; frame <= 6; ++frame) goTo(frame);
  EXPECT_EQ(sequential, parallel);
}

std::vector<std::string> gFeedback;

TEST_F(SteppedCrowd, TheLastMarkedAgentAsksForItsFeedbackUnlessTheSelectionCallbackIsOn) {
  const auto installed = agentBrainServices().evaluateFeedbackBrain;
  agentBrainServices().evaluateFeedbackBrain = [](HrdAgent& agent) {
    gFeedback.push_back(MFnDependencyNode(agent.thisMObject()).name().asChar());
  };
  gFeedback.clear();
  plugOf(agents_[2] + "Shape", "fMark").setValue(true);
  plugOf(agents_[5] + "Shape", "fMark").setValue(true);
  mel("setAttr throngGlobal.selectionCallback 0;");  // on in a new scene
  goTo(1);
  goTo(2);
  EXPECT_EQ(gFeedback, Lines({agents_[5] + "Shape"}));
  mel("setAttr throngGlobal.selectionCallback 1;");
  goTo(3);
  EXPECT_EQ(gFeedback.size(), 1u);
  agentBrainServices().evaluateFeedbackBrain = installed;
}

TEST_F(SteppedCrowd, ASecondDefaultDecisionCountsAsAnOrdinaryOneAndNestedDecisionsAreNoRoots) {
  mel("createNode HrdDecision -n late_decision_walker -p Agent_walker;\n"
      "setAttr late_decision_walker.default 1;\n"
      "setAttr late_decision_walker.outputActive[0] 1;\n"
      "setAttr -type \"string\" late_decision_walker.output[0] \"ty\";\n"
      "setAttr late_decision_walker.outputFilter[0] 30;\n"
      "createNode HrdDecision -n inner_decision_walker -p step_decision_walker;\n");
  goTo(1);
  goTo(2);
  const size_t walker = walkers_.front();
  EXPECT_EQ(memoryOf(walker), std::vector<float>({0.5f, 0.7f})) << "both fired: the second default is ordinary";
  // The walkers' group is the first agent type of the scene.
  const auto& compiled = *brain()->compiledDecisions;
  ASSERT_EQ(compiled.size(), 2u);
  ASSERT_TRUE(compiled[0]);
  EXPECT_EQ(compiled[0]->size(), 3u) << "step, its nested child once, and the late default";
  EXPECT_FALSE(compiled[1]) << "runners have no decision but their default one";
}

}  // namespace
