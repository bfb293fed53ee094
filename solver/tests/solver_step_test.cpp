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
#include "agent/SimulationContext.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "motion/ActionNode.h"
#include "solver/SolverStep.h"
#include "solver/StepWorld.h"

#include <maya/MFnTransform.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include "SolverFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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

// What a fresh walk gives: every per-agent array of the context and the walk's lists, matrices bit
// for bit.
// Agent i's numbers of a context (matrices, rows, settings), bit for bit.
std::string agentValueBits(const SimulationContext& c, unsigned int i) {
  auto bits = [](const void* data, size_t size) {
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", bytes[k]);
      out += hex;
    }
    return out;
  };
  double m[4][4], inverse[4][4];
  c.agentMatrices[i].get(m);
  c.agentInverseMatrices[i].get(inverse);
  const float place[7] = {c.agentDirections[i].x, c.agentDirections[i].y, c.agentDirections[i].z,
                          c.agentPositions[i].x,  c.agentPositions[i].y,  c.agentPositions[i].z,
                          c.agentPositions[i].w};
  const float numbers[5] = {c.agentSoundRanges[i], c.agentVisionX[i], c.agentVisionY[i], c.agentRoadProbes[i], 0.0f};
  const int switches[7] = {c.agentTypeIds[i], c.agentSoundFreqs[i], c.agentColorIndices[i], c.agentDynamic[i],
                           c.agentMuteDynamic[i], c.agentMuteVision[i], c.agentMuteSound[i]};
  return bits(m, sizeof m) + " " + bits(inverse, sizeof inverse) + " " + bits(place, sizeof place) + " " +
         bits(numbers, sizeof numbers) + " " + bits(switches, sizeof switches);
}

std::string agentArrays(const SimulationContext& c, const StepWorld& world) {
  std::string text;
  auto name = [](const MObject& node) {
    return node.isNull() ? std::string("-") : std::string(MFnDependencyNode(node).name().asChar());
  };
  for (unsigned int i = 0; i < c.agentNodes.length(); ++i) {
    text += name(c.agentNodes[i]) + " " + name(c.agentTransforms[i]) + " " + name(c.agentSpaces[i]) + " " +
            agentValueBits(c, i) + " " + std::to_string(world.startGates[i]) + "\n";
  }
  for (const MObjectArray* list : {&world.decisions, &world.environment}) {
    for (unsigned int i = 0; i < list->length(); ++i) text += name((*list)[i]) + " ";
    text += "\n";
  }
  return text;
}

// The brain keeps its scene walk from step to step; every change of the scene between steps must
// leave the next step reading what a fresh walk reads: nodes made and deleted, agents moved in and
// out of spaces and groups, a space joining the world, settings set.
TEST_F(SteppedCrowd, TheKeptSceneWalkReadsWhatAFreshWalkReads) {
  const std::string first = agents_[0], second = agents_[1], third = agents_[2];
  struct Change {
    const char* what;
    std::string mel;
  };
  const std::vector<Change> changes = {
      {"nothing", ""},
      {"a space made", "createNode HrdSpace -n hall;"},
      {"an agent moved into the space", "parent " + first + " hall;"},
      {"a group made in the space, an agent moved into it", "group -em -n band -p hall; parent " + second + " band;"},
      {"the space joins the world", "setAttr hall.joinWorld 1; setAttr band.translateZ 4;"},
      {"the space leaves the world again, an agent moved", "setAttr hall.joinWorld 0; setAttr " + first + ".translateX 3;"},
      {"the group moved out of the space", "parent -w band;"},
      {"a setting set", "setAttr " + third + "Shape.soundRange 7; setAttr " + third + "Shape.muteVision 1;"},
      {"an agent deleted", "delete " + third + ";"},
      {"a decision made", "createNode HrdDecision -n late_decision -p Agent_walker;"},
      {"an environment node made", "createNode HrdSpot -n spot;"},
      {"an agent made", "createNode transform -n extra; createNode HrdAgent -n extraShape -p extra;"},
      {"the space deleted with what it holds", "delete hall;"},
  };
  int frame = 1;
  goTo(frame);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    mel(change.mel);
    SimulationContext kept, fresh;
    StepWorld keptWorld, freshWorld;
    readKeptStepAgents(brain(), &kept, &keptWorld);
    readStepWorld(&fresh, &freshWorld);
    EXPECT_EQ(agentArrays(kept, keptWorld), agentArrays(fresh, freshWorld));
    goTo(++frame);
    EXPECT_EQ(solverStepProfile().agents, fresh.agentNodes.length());
    // The step's per-agent arrays stay with the brain: as long as the crowd, holding what the step
    // read (what a fresh context reads), and no node handle; its pose queue stays empty.
    EXPECT_EQ(brain()->stepPoses.size(), 0u);
    AgentStepArrays stepped = brain()->stepArrays;
    EXPECT_EQ(stepped.spaces.length(), 0u);
    SimulationContext seen;
    seen.lendAgentArrays(&stepped);
    const unsigned int count = fresh.agentNodes.length();
    for (const unsigned int length :
         {seen.agentTypeIds.length(), seen.agentMatrices.length(), seen.agentInverseMatrices.length(),
          seen.agentDirections.length(), seen.agentPositions.length(), seen.agentSoundRanges.length(),
          seen.agentSoundFreqs.length(), seen.agentVisionX.length(), seen.agentVisionY.length(),
          seen.agentColorIndices.length(), seen.agentRoadProbes.length(), seen.agentDynamic.length(),
          seen.agentMuteDynamic.length(), seen.agentMuteVision.length(), seen.agentMuteSound.length()})
      ASSERT_EQ(length, count);
    for (unsigned int i = 0; i < count; ++i) EXPECT_EQ(agentValueBits(seen, i), agentValueBits(fresh, i)) << i;
  }
}

// Every agent's place and bones (the pose and what aim and bone words add to it), bit for bit.
std::string poseBits(const Lines& agents) {
  std::string line;
  auto add = [&line](const char* what, const float* v) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %a %a %a; ", what, v[0], v[1], v[2]);
    line += text;
  };
  for (const std::string& a : agents) {
    const MVector at = MFnTransform(named(a)).getTranslation(MSpace::kTransform);
    const float place[3] = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
    add(a.c_str(), place);
    const AgentSkeleton& skeleton =
        static_cast<HrdAgent*>(MFnDependencyNode(named(a + "Shape")).userNode())->skeleton();
    std::vector<const BoneNode*> bones{skeleton.root.get()};
    for (const auto& bone : skeleton.bones) bones.push_back(bone.get());
    for (const BoneNode* bone : bones) {
      if (bone == nullptr) continue;
      add(bone->name.c_str(), bone->translate);
      add("r", bone->rotate);
      add("+t", bone->additive);
      add("+r", bone->additive + 3);
    }
  }
  return line;
}

// The avoidance pass takes each agent's transform and space from the kept walk while the scene
// holds the walk's nodes and parents, and looks them up anew once a script made a node: agents in
// the world, in a space and in a space that joins the world are pushed apart alike either way.
TEST_F(SteppedCrowd, TheAvoidancePassPushesAgentsFromKeptPlacesAsFromPlacesLookedUpAnew) {
  mel("createNode HrdSpace -n hall; setAttr hall.translateX 2; setAttr hall.rotateY 25;"
      "createNode HrdSpace -n yard; setAttr yard.joinWorld 1; setAttr yard.translateZ -3; setAttr yard.rotateY -40;"
      "setAttr throngGlobal.boolMaster[7] 1; setAttr throngGlobal.avdSpd 0.05;");
  // The start frame's reset takes every agent home: the spaces are entered after it.
  std::string enter;
  for (size_t k = 0; k < agents_.size(); ++k) {
    if (k < 3) enter += "parent " + agents_[k] + " hall;";
    else if (k < 6) enter += "parent " + agents_[k] + " yard;";
    enter += "setAttr " + agents_[k] + "Shape.soundRange 8;";
  }
  const std::string words[] = {"", "maya.mel:createNode -n aside transform"};
  Lines runs[2];
  for (int r = 0; r < 2; ++r) {
    mel("setAttr step_decision_walker.outputActive[1] " + std::string(r == 0 ? "0" : "1") +
        "; setAttr -type \"string\" step_decision_walker.output[1] \"" + words[r] +
        "\"; setAttr step_decision_walker.outputValue[1] 1;");
    goTo(1);
    resetAgents();
    mel(enter);
    gPostStep = [&] { runs[r].push_back(poseBits(agents_)); };
    for (int frame = 2; frame <= 5; ++frame) goTo(frame);
    gPostStep = nullptr;
  }
  EXPECT_TRUE(named("aside").hasFn(MFn::kTransform)) << "the script ran";
  EXPECT_EQ(runs[0], runs[1]);
  ASSERT_EQ(runs[0].size(), 4u);
  EXPECT_NE(runs[0].front(), runs[0].back()) << "the crowd moved";
}

// The poses' bone writes wait for the end of the output phase (in the host's pool with the pass on,
// in agent order on this thread with it off), unless a word of the step reads or writes bones or runs
// a script. Either way the crowd must be the one that poses finished at once leave, frame after
// frame, aim words that look at other agents included: a script word that changes nothing poses
// at once, and its crowd is the crowd of the waiting poses.
TEST_F(SteppedCrowd, PosesFinishedAfterTheOutputsLeaveTheBonesOfPosesFinishedAtOnce) {
  const std::string bone = agentOf(agents_[walkers_.front()])->skeleton().bones.at(0)->name;
  const std::string other = agents_[runners_.front()];
  struct Case {
    std::string word;  ///< a second output of the walkers' decision; empty: none
    bool queued;       ///< the bone writes wait
  };
  const Case cases[] = {
      {"", true},
      {"sound.f", true},
      {bone + ":aimX->" + other, false},  // reads the runner's place, turns the walker's bone
      {bone + ":rx", false},
      {"maya.mel:int $seen = 1", false},
  };
  Lines waited, atOnce;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    mel("setAttr step_decision_walker.outputActive[1] " + std::string(c.word.empty() ? "0" : "1") +
        "; setAttr -type \"string\" step_decision_walker.output[1] \"" + c.word +
        "\"; setAttr step_decision_walker.outputValue[1] 1;");
    Lines parallel, sequential;
    std::vector<size_t> queued[2];
    Lines* into = &parallel;
    gPostStep = [&] {
      into->push_back(poseBits(agents_));
      queued[into == &parallel ? 0 : 1].push_back(solverStepProfile().queuedPoses);
    };
    plugOf("brain", "tbbEnable").setValue(true);
    // Frame 1 runs no step: what it reads must not be a step of an earlier test.
    solverStepProfile() = SolverStepProfile();
    for (int frame = 1; frame <= 6; ++frame) goTo(frame);
    resetAgents();
    plugOf("brain", "tbbEnable").setValue(false);
    into = &sequential;
    solverStepProfile() = SolverStepProfile();
    for (int frame = 1; frame <= 6; ++frame) goTo(frame);
    resetAgents();
    gPostStep = nullptr;
    EXPECT_EQ(sequential, parallel);
    EXPECT_NE(parallel.front(), parallel.back()) << "the crowd moved";
    // Frame 1 steps nothing; from frame 2 every due agent's pose is queued, or none is.
    for (const std::vector<size_t>& counts : queued) {
      ASSERT_EQ(counts.size(), 6u);
      EXPECT_EQ(counts[0], 0u);
      for (size_t f = 1; f < counts.size(); ++f) EXPECT_EQ(counts[f] > 0, c.queued) << "frame " << f + 1;
    }
    if (c.word.empty()) waited = sequential;
    if (c.word.rfind("maya.mel:", 0) == 0) atOnce = sequential;
  }
  EXPECT_EQ(waited, atOnce);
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


TEST_F(SteppedCrowd, OneFrameOfTxMovesEveryAgentAlongItsOwnX) {
  // Every agent fires "tx" 24 units a second: one frame moves it 24 x 0.04167 along its own x
  // (its root motion goes along its own z).
  mel("setAttr step_decision_walker.outputValue[0] 24; setAttr step_decision_walker.outputFilter[0] 0;\n"
      "setAttr -type \"string\" brain_decision_runner.output[0] \"tx\";\n"
      "setAttr brain_decision_runner.outputValue[0] 24;\n");
  plugOf(agents_[gated_] + "Shape", "startGate").setValue(static_cast<short>(0));
  goTo(1);
  std::vector<MMatrix> before;
  for (const std::string& a : agents_) before.push_back(MFnTransform(named(a)).transformation().asMatrix());
  goTo(2);
  EXPECT_EQ(solverStepProfile().steered, 10u);
  // Runners have no decision: their default "tx" moves them once, as it moves the walkers.
  for (size_t i = 0; i < agents_.size(); ++i) {
    const MVector moved = MFnTransform(named(agents_[i])).getTranslation(MSpace::kTransform) -
                          MVector(before[i][3][0], before[i][3][1], before[i][3][2]);
    const MVector local = moved * before[i].inverse();
    EXPECT_NEAR(local.x, 24 * 0.04167, 1e-4) << agents_[i];
    EXPECT_NEAR(local.y, 0.0, 1e-4) << agents_[i];
  }
}

// The step answers its agents' messages and moves their transforms as its walk found them, while
// the host tells of no change to the scene's nodes and parents. A script word of one agent may
// delete a later agent, or put its shape under another transform, before the step reaches it: the
// later agent is then left alone, or posed on the transform it stands under now, as a pull of its
// messages would do.
class ChangedMidStep : public SteppedCrowd {
 protected:
  // Steps frame 1, gives the walkers' decision the script word, steps frame 2.
  void stepWithScript(const std::string& script) {
    plugOf(agents_[gated_] + "Shape", "startGate").setValue(static_cast<short>(0));
    ASSERT_LT(walkers_.front(), target_) << "a walker comes before the last agent";
    goTo(1);
    mel("setAttr step_decision_walker.outputActive[1] 1; setAttr step_decision_walker.outputValue[1] 1;\n"
        "setAttr -type \"string\" step_decision_walker.output[1] \"maya.mel:" + script + "\";\n");
    before_ = MFnTransform(named(agents_[target_])).transformation().asMatrix();
    goTo(2);
    for (size_t i = 0; i < target_; ++i) EXPECT_TRUE(posed(i)) << agents_[i];
  }
  // The step's lists go back to the brain after it; the next step walks the changed scene.
  void expectTheNextStepToWalkTheChangedScene() {
    goTo(3);
    SimulationContext kept, fresh;
    StepWorld keptWorld, freshWorld;
    readKeptStepAgents(brain(), &kept, &keptWorld);
    readStepWorld(&fresh, &freshWorld);
    EXPECT_EQ(agentArrays(kept, keptWorld), agentArrays(fresh, freshWorld));
  }
  size_t target_ = 9;
  MMatrix before_;
};

TEST_F(ChangedMidStep, ADeletedAgentIsLeftAlone) {
  const std::string agent = agents_[target_];
  stepWithScript("if (`objExists " + agent + "`) delete " + agent + ";");
  EXPECT_TRUE(named(agent).isNull());
  expectTheNextStepToWalkTheChangedScene();
}

TEST_F(ChangedMidStep, AShapeUnderAnotherTransformMovesThatTransform) {
  stepWithScript("if (!`objExists holder`) { createNode transform -n holder; parent -s -r " + agents_[target_] +
                 "Shape holder; }");
  ASSERT_FALSE(named("holder").isNull());
  // The clip walks along the agent's own z; "tx" (of a walker) moves the transform of the walk.
  const MVector held = MFnTransform(named("holder")).getTranslation(MSpace::kTransform);
  EXPECT_GT(held.z, 0.05);
  EXPECT_EQ(held.x, 0.0);
  const MVector moved = MFnTransform(named(agents_[target_])).getTranslation(MSpace::kTransform) -
                        MVector(before_[3][0], before_[3][1], before_[3][2]);
  EXPECT_NEAR((moved * before_.inverse()).z, 0.0, 1e-9);
  expectTheNextStepToWalkTheChangedScene();
}

// A script word that deletes the brain ends the step; the step's arrays, lent by the brain, go
// with the step instead of back to the freed brain.
TEST_F(ChangedMidStep, ABrainDeletedMidStepTakesNoArraysBack) {
  goTo(1);
  goTo(2);
  ASSERT_EQ(brain()->stepArrays.matrices.length(), agents_.size());
  mel("setAttr step_decision_walker.outputActive[1] 1; setAttr step_decision_walker.outputValue[1] 1;\n"
      "setAttr -type \"string\" step_decision_walker.output[1] \"maya.mel:if (`objExists brain`) delete brain;\";\n");
  goTo(3);
  EXPECT_TRUE(named("brain").isNull());
  // A new brain's first step makes the arrays anew.
  mel("setAttr -type \"string\" step_decision_walker.output[1] \"\"; createNode HrdBrain -n brain;");
  goTo(1);
  goTo(2);
  EXPECT_EQ(brain()->stepArrays.matrices.length(), agents_.size());
}

// The scene's agent info node and its lists up to their terminators.
struct InfoLists {
  bool found = false;
  Lines decisions, inputs, outputs, results;
  std::vector<int> depths;
  std::vector<float> truths, sensed, outputValues, resultValues;
  std::string current, boneStruct;

  static InfoLists read() {
    InfoLists info;
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
      if (MFnDependencyNode(it.item()).typeId().id() != kHrdAgentInfoTypeId) continue;
      const MFnDependencyNode node(it.item());
      info.found = true;
      info.decisions = texts(node, "desNdNames");
      info.inputs = texts(node, "inNsOfNds");
      info.outputs = texts(node, "outNsOfNds");
      info.results = texts(node, "resultNames");
      // One depth per decision and the terminator; a lone -1 before it when there is none.
      const unsigned depths = static_cast<unsigned>(info.decisions.empty() ? 2 : info.decisions.size() + 1);
      for (unsigned i = 0; i < depths; ++i)
        info.depths.push_back(node.findPlug("desDepths", true).elementByLogicalIndex(i).asShort());
      info.truths = floats(node, "inVsOfNds");
      info.sensed = floats(node, "inRsOfNds");
      info.outputValues = floats(node, "ovons");
      info.resultValues = floats(node, "resultVs");
      info.current = node.findPlug("currentA", true).asString().asChar();
      info.boneStruct = node.findPlug("boneStruct", true).asString().asChar();
      break;
    }
    return info;
  }
  static Lines texts(const MFnDependencyNode& node, const char* name) {
    Lines out;
    for (unsigned i = 0;; ++i) {
      const std::string text = node.findPlug(name, true).elementByLogicalIndex(i).asString().asChar();
      if (text == "_END_") return out;
      out.push_back(text);
    }
  }
  static std::vector<float> floats(const MFnDependencyNode& node, const char* name) {
    std::vector<float> out;
    for (unsigned i = 0;; ++i) {
      const float value = node.findPlug(name, true).elementByLogicalIndex(i).asFloat();
      if (value == -555.555f) return out;
      out.push_back(value);
    }
  }
};

class Feedback : public SteppedCrowd {
 protected:
  void SetUp() override {
    SteppedCrowd::SetUp();
    // Walkers feel their hit points: a fraction of "tx" 48 against the default decision's "tx" 0.
    mel("setAttr step_decision_walker.enable 0;\n"
        "createNode HrdDecision -n feel_decision_walker -p Agent_walker;\n"
        "setAttr feel_decision_walker.active[0] 1;\n"
        "setAttr -type \"string\" feel_decision_walker.input[0] \"hp\";\n"
        "setAttr feel_decision_walker.inputValueMin[0] 100; setAttr feel_decision_walker.inputValueMax[0] 200;\n"
        "setAttr feel_decision_walker.fuzzyIn[0] 100;\n"
        "setAttr feel_decision_walker.outputActive[0] 1;\n"
        "setAttr -type \"string\" feel_decision_walker.output[0] \"tx\";\n"
        "setAttr feel_decision_walker.outputValue[0] 48;\n"
        "setAttr brain_decision_walker.outputActive[0] 1;\n"
        "setAttr -type \"string\" brain_decision_walker.output[0] \"tx\";\n"
        "setAttr throngGlobal.selectionCallback 0;\n");
    for (size_t i = 0; i < agents_.size(); ++i) agentOf(agents_[i])->vitals().hitPoints = 10.0f + 8.0f * i;
    marked_ = walkers_[1];
    plugOf(agents_[marked_] + "Shape", "fMark").setValue(true);
  }
  size_t marked_ = 0;
};

TEST_F(Feedback, TheTraceIsWhatTheStepEvaluatedAndAPullChangesNothing) {
  goTo(1);
  const MMatrix start = MFnTransform(named(agents_[marked_])).transformation().asMatrix();
  goTo(2);
  // Along its own x, beside the root motion of its action along its own z.
  const MVector step = MFnTransform(named(agents_[marked_])).getTranslation(MSpace::kTransform) -
                       MVector(start[3][0], start[3][1], start[3][2]);
  const double moved = (step * start.inverse()).x;
  const InfoLists traced = InfoLists::read();
  ASSERT_TRUE(traced.found) << "the step asked the marked agent for its feedback";
  EXPECT_EQ(traced.decisions, Lines({"feel"})) << "a disabled decision is not taken up";
  EXPECT_EQ(traced.depths, std::vector<int>({0, -1}));
  EXPECT_EQ(traced.inputs, Lines({"hp"}));
  ASSERT_EQ(traced.sensed.size(), 1u);
  EXPECT_FLOAT_EQ(traced.sensed[0], 10.0f + 8.0f * marked_) << "the marked agent's own hit points";
  ASSERT_EQ(traced.truths.size(), 1u);
  EXPECT_GT(traced.truths[0], 0.0f);
  EXPECT_LT(traced.truths[0], 1.0f);
  EXPECT_EQ(traced.outputs, Lines({"tx"}));
  EXPECT_EQ(traced.results, Lines({"tx"}));
  ASSERT_EQ(traced.resultValues.size(), 1u);
  EXPECT_NEAR(traced.resultValues[0], moved, 1e-5) << "the merged value is the step that was taken";
  EXPECT_EQ(traced.current, "idle");
  EXPECT_FALSE(traced.boneStruct.empty());

  // Selecting the agent now: the same trace, and the crowd, its poses and the brain stay as they are.
  const std::string crowd = crowdLine();
  const float hp = agentOf(agents_[marked_])->vitals().hitPoints;
  const auto memory = brain()->outputFilterMemory;
  const void* compiled = brain()->compiledDecisions.get();
  SimulationContext outer;
  {
    MailboxScope<SimulationContext> published(currentSimulationContext, &outer);
    pullPlug(named(agents_[marked_] + "Shape"), "_FeedbackMsg");
    EXPECT_EQ(currentSimulationContext.get(), &outer) << "the context of the caller is put back";
  }
  EXPECT_EQ(crowdLine(), crowd);
  EXPECT_EQ(agentOf(agents_[marked_])->vitals().hitPoints, hp);
  EXPECT_EQ(brain()->outputFilterMemory, memory);
  EXPECT_EQ(brain()->compiledDecisions.get(), compiled);
  const InfoLists again = InfoLists::read();
  EXPECT_EQ(again.decisions, traced.decisions);
  EXPECT_EQ(again.truths, traced.truths);
  EXPECT_EQ(again.resultValues, traced.resultValues);
}

TEST_F(Feedback, ATypeWithDefaultOutputsAloneListsThemAndNoDecision) {
  goTo(1);
  goTo(2);
  pullPlug(named(agents_[runners_[0]] + "Shape"), "_FeedbackMsg");
  const InfoLists info = InfoLists::read();
  EXPECT_TRUE(info.decisions.empty());
  EXPECT_EQ(info.depths, std::vector<int>({-1, -1}));
  EXPECT_EQ(info.outputs, Lines({"color"}));
  EXPECT_TRUE(info.results.empty()) << "colour is no transform word";
  EXPECT_EQ(info.current, "") << "no decision evaluated, no action named";
}

TEST_F(Feedback, AnAgentInDynamicsOnlyRaisesTheViewersNote) {
  goTo(1);
  goTo(2);
  const InfoLists traced = InfoLists::read();
  plugOf(agents_[marked_] + "Shape", "dynamic").setValue(true);
  pullPlug(named(agents_[marked_] + "Shape"), "_FeedbackMsg");
  EXPECT_TRUE(plugOf("HrdAgentInfo1", "dynAct").asBool());
  EXPECT_EQ(InfoLists::read().decisions, traced.decisions) << "the lists keep the last trace";
}

TEST_F(Feedback, WithoutABrainNodeNothingIsWritten) {
  mel("delete brain;");
  pullPlug(named(agents_[marked_] + "Shape"), "_FeedbackMsg");
  EXPECT_FALSE(InfoLists::read().found);
}

// The rows the sensors read are worked out in the host's pool for a large crowd: every agent's
// inverse, direction and position as one loop gives them, for a crowd that does not split evenly
// into the pool's tasks, with a scaled and sheared matrix and a singular one among them.
TEST(StepMatrixRows, ThePoolWorksOutEveryAgentsRowsAsOneLoopDoes) {
  constexpr unsigned int kAgents = 5003;
  SimulationContext inPool, inOneLoop;
  for (SimulationContext* c : {&inPool, &inOneLoop}) {
    c->agentMatrices.setLength(kAgents);
    c->agentInverseMatrices.setLength(kAgents);
    c->agentDirections.setLength(kAgents);
    c->agentPositions.setLength(kAgents);
    for (unsigned int i = 0; i < kAgents; ++i) {
      const double a = 0.001 * i;
      const double m[4][4] = {{std::cos(a) * (1.0 + 0.1 * (i % 7)), 0.0, -std::sin(a), 0.0},
                              {0.05 * (i % 3), 1.0, 0.0, 0.0},
                              {std::sin(a), 0.0, std::cos(a), 0.0},
                              {0.5 * i, 0.01 * i, -0.25 * i, 1.0}};
      c->agentMatrices[i] = MMatrix(m);
    }
    const double flat[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}};
    c->agentMatrices[kAgents / 2] = MMatrix(flat);
  }
  deriveMatrixRows(&inPool, true);
  deriveMatrixRows(&inOneLoop, false);
  for (unsigned int i = 0; i < kAgents; ++i) {
    const MMatrix& m = inOneLoop.agentMatrices[i];
    ASSERT_EQ(std::memcmp(&inPool.agentInverseMatrices[i], &inOneLoop.agentInverseMatrices[i], sizeof(MMatrix)), 0)
        << "agent " << i;
    ASSERT_EQ(inPool.agentDirections[i], inOneLoop.agentDirections[i]) << "agent " << i;
    ASSERT_EQ(inPool.agentPositions[i], inOneLoop.agentPositions[i]) << "agent " << i;
    // The rows are the matrix's own: its z axis and its translation.
    EXPECT_EQ(inOneLoop.agentDirections[i], MFloatVector(static_cast<float>(m[2][0]), static_cast<float>(m[2][1]),
                                                          static_cast<float>(m[2][2])));
    EXPECT_EQ(inOneLoop.agentPositions[i].x, static_cast<float>(m[3][0]));
    EXPECT_EQ(inOneLoop.agentPositions[i].z, static_cast<float>(m[3][2]));
  }
  // Not left as the fresh arrays were: the one-loop inverse of a regular matrix undoes it.
  EXPECT_TRUE((inOneLoop.agentMatrices[7] * inOneLoop.agentInverseMatrices[7]).isEquivalent(MMatrix(), 1e-9));
}

}  // namespace
