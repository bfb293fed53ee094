// Action playback through real pulls of `_SetPoseMsg`: a scripted run of one agent frame by frame,
// blends, root motion with the agent's scale, inverse kinematics on the sampled frames, the
// transition search, and the rotation arithmetic against the host's own.

#include "motion/ActionPlayback.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/ActionNode.h"
#include "motion/ActionShellNode.h"
#include "motion/PoseBlend.h"
#include "motion/SceneActionTables.h"
#include "motion/StateNode.h"

#include "AgentTestPlugin.h"
#include "SkeletonFixtures.h"

#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MQuaternion.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace throng;
using namespace throng::testing;

// Playback settings of a test action.
struct ActionSpec {
  // Frames in the clip, numbered 0 to length - 1.
  short length = 30;
  // Frames that playback advances per pose. Blended actions give a weighted mean of their rates.
  float rate = 1.0f;
  float cycleFilter = 0.0f;
  // Share of this action's length over which it is faded in: 0.1 of 40 frames is 4 frames, unless
  // the outgoing action has fewer left.
  float transIn = 0.1f;
  // Share of the last frame's number above which the action may be left: with 30 frames, 29 x 0.8
  // = 23.2.
  float transOut = 0.8f;
  // A final action does not loop. It plays up to two frames before its length and is held there:
  // 12 frames stop at 10.
  bool isFinal = false;
  // A partial action turns just the bones listed in its blendList and adds no root motion.
  bool partial = false;
  // Clip values: the translate x of slot k at frame f, and the root motion of every frame.
  std::function<float(int f, int k)> tx = [](int, int k) { return static_cast<float>(k); };
  // Three moves followed by three turns in radians, the same for each frame.
  float root[6] = {0, 0, 0, 0, 0, 0};
  float rx = 0.0f;  // every slot's rotation x, degrees
};

// Builds a small agent with its actions and drives it by pulling the pose message, as a solver
// step would. The context is a member, so each test begins with tables of its own.
class ActionPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new AgentTestPlugin("actionPlaybackTests", AgentTestPlugin::kAgentAndActionGraph);
  }
  static void TearDownTestSuite() { delete plugin_; }
  void SetUp() override {
    mhost::Scene::current().newScene();
    // Set here because the flag is global: clips fetched by these tests take unit scales unless a
    // test turns it on.
    cacheScaleFlag = 0;
    // One agent type. The tests put their actions, shells and states under index 0.
    context.allocateTypeTables(1);
    // On by default here. The tests of the transition search turn it off.
    context.simpleTransitions = 1;
  }
  // makeAgent writes into a global template, which must not carry over into the next test.
  void TearDown() override { resetAgentCreationTemplate(); }

  // An agent with the leg skeleton (pelvis, hip, knee, foot) and id `id`.
  HrdAgent* makeAgent(unsigned id = 7) {
    // The template and the arming object have to be in place before the node is created, since
    // creation takes the agent's number from them. The arming ends when this function returns.
    agentCreationTemplate.agentNumber = id;
    agentCreationTemplate.rootJoint = MObject();
    AgentCreationArming arming;
    // Creating a shape answers its new parent transform, so the agent node proper is that
    // transform's first child. Both members are overwritten on each call: a test with two agents
    // must save the first pair.
    transform = MFnDagNode().create(HrdAgent::kTypeName, "agent1");
    agentNode = MFnDagNode(transform).child(0);
    HrdAgent* agent = static_cast<HrdAgent*>(MFnDependencyNode(agentNode).userNode());
    // The skeleton is put in place directly, without joints in the scene. Its bones are, in slot
    // order, pelvis 0, hip 1, knee 2 and foot 3.
    agent->skeleton() = buildSkeleton(legSpecs());
    // The host's node owns the object, so the pointer is good for as long as the node stays in the
    // scene.
    return agent;
  }

  MObject makeAction(const std::string& base, const ActionSpec& spec) {
    // The "_action_1" ending is what actionBaseName cuts off, so nameOf gives `base` back.
    const MObject node = MFnDependencyNode().create(HrdAction::typeName, (base + "_action_1").c_str());
    plugOf(node, "length").setValue(spec.length);
    plugOf(node, "rate").setValue(spec.rate);
    plugOf(node, "cycleFilter").setValue(spec.cycleFilter);
    plugOf(node, "transIn").setValue(spec.transIn);
    plugOf(node, "transOut").setValue(spec.transOut);
    plugOf(node, "isFinalAction").setValue(spec.isFinal);
    plugOf(node, "pBlend").setValue(spec.partial);
    MPlug root = plugOf(node, "agentData");
    for (int f = 0; f < spec.length; ++f) {
      // The root motion is one flat array of six values per frame.
      for (unsigned i = 0; i < 6; ++i) root.elementByLogicalIndex(6 * f + i).setValue(spec.root[i]);
      MPlug channels = plugOf(node, "actionDataArray").elementByLogicalIndex(f).child(0);
      // Six channels per slot, the translation first. Translate x and rotate x are written, and
      // the other four keep their defaults.
      for (int k = 0; k < 4; ++k) {
        channels.elementByLogicalIndex(6 * k).setValue(spec.tx(f, k));
        channels.elementByLogicalIndex(6 * k + 3).setValue(spec.rx);
      }
    }
    // Adds the action to the type's list. wireWalkAndRun needs that done before it builds the
    // tables.
    context.actionTypes[0].addAction(node);
    return node;
  }

  // The shell of `base`; blend shells feed `into`'s `blends`.
  MObject makeShell(const std::string& base) {
    // The name before the marker ties a shell to the action of the same base name.
    return MFnDependencyNode().create(HrdActionShell::kTypeName, (base + "_actionShell_1").c_str());
  }
  static void connect(const MPlug& from, const MPlug& to) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(from, to));
    ASSERT_TRUE(modifier.doIt());
  }
  // Makes `base`'s shell the one that `_SetPoseMsg` finds for the action.
  void registerShell(const std::string& base, const MObject& shell) {
    ActionTables& tables = context.actionTypes[0].tables;
    // Two parallel lists: the shell's id and the action's base name must go in at the same index.
    tables.feedNodes.push_back(context.actionGraph.idOf(shell));
    tables.feedNames.push_back(base);
  }

  // The state graph of the transition search: walk loops in state A, run leads from A into state
  // B (the actions "walk" and "run" made first).
  void wireWalkAndRun() {
    const MObject stateA = MFnDependencyNode().create(HrdState::kTypeName, "stateA");
    const MObject stateB = MFnDependencyNode().create(HrdState::kTypeName, "stateB");
    const MObject walkShell = makeShell("walk");
    const MObject runShell = makeShell("run");
    // Walk leaves state A and enters it again, so it may follow itself. Run leaves A too but
    // enters B, which makes it the one other way out.
    connect(plugOf(stateA, "exitAction"), plugOf(walkShell, "input"));
    connect(plugOf(walkShell, "output"), plugOf(stateA, "entryAction").elementByLogicalIndex(0));
    connect(plugOf(stateA, "exitAction"), plugOf(runShell, "input"));
    connect(plugOf(runShell, "output"), plugOf(stateB, "entryAction").elementByLogicalIndex(0));
    AgentTypeActions& type = context.actionTypes[0];
    type.states.append(stateA);
    type.states.append(stateB);
    type.shells.append(walkShell);
    type.shells.append(runShell);
    // Must come last: the tables are built from the states and shells appended above and from the
    // connections between them.
    buildActionTables(&context, nullptr, nullptr);
  }

  // One solver step's pull of `_SetPoseMsg`.
  void pose(AgentActionState& state) {
    // The pull carries no arguments, so the context and the agent's request are published in
    // mailboxes for its duration. Both are withdrawn when this function returns.
    MailboxScope<SimulationContext> step(currentSimulationContext, &context);
    MailboxScope<AgentActionState> request(actionStateMailbox, &state);
    pullPlug(agentNode, "_SetPoseMsg");
  }

  std::string nameOf(const MObject& node) const {
    // A null node gives "-", the same mark that the expected tables use for "no action".
    return node.isNull() ? "-" : actionBaseName(node).asChar();
  }
  // Read back from the host's transform and not from the agent's own records, so it shows what the
  // pose really wrote.
  MVector position() const { return MFnTransform(transform).getTranslation(MSpace::kTransform); }
  // Euler angles in radians.
  MVector rotation() const {
    MEulerRotation r;
    MFnTransform(transform).getRotation(r);
    return r.asVector();
  }

  static AgentTestPlugin* plugin_;
  SimulationContext context;
  MObject transform;
  MObject agentNode;
};
AgentTestPlugin* ActionPlayback::plugin_ = nullptr;

// One row of the scripted run, after the pull of step n.
struct Row {
  int n;
  // The frame after the advance, which is the one the next step will show.
  float frame;
  // Progress of the frame this step showed, so it lags one frame behind `frame`: row 2 has frame 2
  // and phase 1/30. During a transition it is the share of the transition that has passed.
  float phase;
  int playCount;  // actionPlayCount and storyStepCount alike
  int inTransition;
  // Base names, with "-" for none. Once a transition has ended, both name the new action.
  const char* current;
  const char* next;
};

// Takes whole numbers as floats, so that 1 over 30 is not cut to 0.
float of(float a, float b) {
  return a / b;
}

// Worked out from the playback rules: walk (30 frames, cycleFilter 0.5: cross-fade D = 9), run
// (40 frames, transIn 0.1: 4 transition frames, transOut 0.5) and sit (12 frames, final,
// transIn 0.1: 1.2 transition frames). Steps 0-39 target walk, 40-71 run, 72-99 sit; steps 55-64
// blend two full actions of rate 2 at weights 0.5 (rate 1.5); steps 70-71 hear a teller playing run
// at frames 20 and 40 (slower, then faster), without simple transitions.
const Row kScript[] = {
    {0, 0, 0, 0, 0, "walk", "-"},  // the first pose: frame 0, no advance
    {1, 1, of(0, 30), 0, 0, "walk", "-"},
    {2, 2, of(1, 30), 0, 0, "walk", "-"},
    {3, 3, of(2, 30), 0, 0, "walk", "-"},
    {4, 4, of(3, 30), 0, 0, "walk", "-"},
    {5, 5, of(4, 30), 0, 0, "walk", "-"},
    {6, 6, of(5, 30), 0, 0, "walk", "-"},
    {7, 7, of(6, 30), 0, 0, "walk", "-"},
    {8, 8, of(7, 30), 0, 0, "walk", "-"},
    {9, 9, of(8, 30), 0, 0, "walk", "-"},
    {10, 10, of(9, 30), 0, 0, "walk", "-"},
    {11, 11, of(10, 30), 0, 0, "walk", "-"},
    {12, 12, of(11, 30), 0, 0, "walk", "-"},
    {13, 13, of(12, 30), 0, 0, "walk", "-"},
    {14, 14, of(13, 30), 0, 0, "walk", "-"},
    {15, 15, of(14, 30), 0, 0, "walk", "-"},
    {16, 16, of(15, 30), 0, 0, "walk", "-"},
    {17, 17, of(16, 30), 0, 0, "walk", "-"},
    {18, 18, of(17, 30), 0, 0, "walk", "-"},
    {19, 19, of(18, 30), 0, 0, "walk", "-"},
    {20, 20, of(19, 30), 0, 0, "walk", "-"},
    {21, 21, of(20, 30), 0, 0, "walk", "-"},
    {22, 22, of(21, 30), 0, 0, "walk", "-"},  // frame 21: the cross-fade opens (weights 1 and 0)
    {23, 23, of(22, 30), 0, 0, "walk", "-"},
    {24, 24, of(23, 30), 0, 0, "walk", "-"},
    {25, 25, of(24, 30), 0, 0, "walk", "-"},
    {26, 26, of(25, 30), 0, 0, "walk", "-"},
    {27, 27, of(26, 30), 0, 0, "walk", "-"},
    {28, 28, of(27, 30), 0, 0, "walk", "-"},
    {29, 29, of(28, 30), 0, 0, "walk", "-"},
    {30, 30, of(29, 30), 0, 0, "walk", "-"},
    {31, 10, of(9, 30), 1, 0, "walk", "-"},  // 30 >= 29.95: the loop restarts at D = 9
    {32, 11, of(10, 30), 1, 0, "walk", "-"},
    {33, 12, of(11, 30), 1, 0, "walk", "-"},
    {34, 13, of(12, 30), 1, 0, "walk", "-"},
    {35, 14, of(13, 30), 1, 0, "walk", "-"},
    {36, 15, of(14, 30), 1, 0, "walk", "-"},
    {37, 16, of(15, 30), 1, 0, "walk", "-"},
    {38, 17, of(16, 30), 1, 0, "walk", "-"},
    {39, 18, of(17, 30), 1, 0, "walk", "-"},
    {40, 19, of(18, 30), 1, 0, "walk", "-"},  // target run; the window opens above 29 x 0.8 = 23.2
    {41, 20, of(19, 30), 1, 0, "walk", "-"},
    {42, 21, of(20, 30), 1, 0, "walk", "-"},
    {43, 22, of(21, 30), 1, 0, "walk", "-"},
    {44, 23, of(22, 30), 1, 0, "walk", "-"},
    {45, 24, of(23, 30), 1, 0, "walk", "-"},
    {46, 1, 0, 1, 1, "walk", "run"},  // from frame 24: min(0.1 x 40, 30 - 24 - 1) = 4 frames
    {47, 2, 0.25f, 1, 1, "walk", "run"},
    {48, 3, 0.5f, 1, 1, "walk", "run"},
    {49, 4, 0.75f, 1, 1, "walk", "run"},
    {50, 5, 1.0f, 2, 0, "run", "run"},  // four frames elapsed: run takes over
    {51, 6, of(5, 40), 2, 0, "run", "run"},
    {52, 7, of(6, 40), 2, 0, "run", "run"},
    {53, 8, of(7, 40), 2, 0, "run", "run"},
    {54, 9, of(8, 40), 2, 0, "run", "run"},
    {55, 10.5f, of(9, 40), 2, 0, "run", "run"},  // blends: rate 1.5
    {56, 12, of(10.5f, 40), 2, 0, "run", "run"},
    {57, 13.5f, of(12, 40), 2, 0, "run", "run"},
    {58, 15, of(13.5f, 40), 2, 0, "run", "run"},
    {59, 16.5f, of(15, 40), 2, 0, "run", "run"},
    {60, 18, of(16.5f, 40), 2, 0, "run", "run"},
    {61, 19.5f, of(18, 40), 2, 0, "run", "run"},
    {62, 21, of(19.5f, 40), 2, 0, "run", "run"},
    {63, 22.5f, of(21, 40), 2, 0, "run", "run"},
    {64, 24, of(22.5f, 40), 2, 0, "run", "run"},
    {65, 25, of(24, 40), 2, 0, "run", "run"},
    {66, 26, of(25, 40), 2, 0, "run", "run"},
    {67, 27, of(26, 40), 2, 0, "run", "run"},
    {68, 28, of(27, 40), 2, 0, "run", "run"},
    {69, 29, of(28, 40), 2, 0, "run", "run"},
    {70, 29.2f, of(29, 40), 2, 0, "run", "run"},     // heard at 20: 29 > 19, slower (x 0.2)
    {71, 30.7f, of(29.2f, 40), 2, 0, "run", "run"},  // heard at 40: 29.2 < 36, faster (x 1.5)
    {72, 1, 0, 2, 1, "run", "sit"},                  // from 30.7: min(1.2, 40 - 30.7 - 1) = 1.2
    {73, 2, of(1, 1.2f), 2, 1, "run", "sit"},
    {74, 3, of(2, 1.2f), 3, 0, "sit", "sit"},  // 2 >= 1.2: sit takes over
    {75, 4, of(3, 12), 3, 0, "sit", "sit"},    // final: played to 12 - 2 = 10
    {76, 5, of(4, 12), 3, 0, "sit", "sit"},
    {77, 6, of(5, 12), 3, 0, "sit", "sit"},
    {78, 7, of(6, 12), 3, 0, "sit", "sit"},
    {79, 8, of(7, 12), 3, 0, "sit", "sit"},
    {80, 9, of(8, 12), 3, 0, "sit", "sit"},
    {81, 10, of(9, 12), 3, 0, "sit", "sit"},
    {82, 10, of(9, 12), 3, 0, "sit", "sit"},  // and held there
    {83, 10, of(9, 12), 3, 0, "sit", "sit"},
    {84, 10, of(9, 12), 3, 0, "sit", "sit"},
    {85, 10, of(9, 12), 3, 0, "sit", "sit"},
    {86, 10, of(9, 12), 3, 0, "sit", "sit"},
    {87, 10, of(9, 12), 3, 0, "sit", "sit"},
    {88, 10, of(9, 12), 3, 0, "sit", "sit"},
    {89, 10, of(9, 12), 3, 0, "sit", "sit"},
    {90, 10, of(9, 12), 3, 0, "sit", "sit"},
    {91, 10, of(9, 12), 3, 0, "sit", "sit"},
    {92, 10, of(9, 12), 3, 0, "sit", "sit"},
    {93, 10, of(9, 12), 3, 0, "sit", "sit"},
    {94, 10, of(9, 12), 3, 0, "sit", "sit"},
    {95, 10, of(9, 12), 3, 0, "sit", "sit"},
    {96, 10, of(9, 12), 3, 0, "sit", "sit"},
    {97, 10, of(9, 12), 3, 0, "sit", "sit"},
    {98, 10, of(9, 12), 3, 0, "sit", "sit"},
    {99, 10, of(9, 12), 3, 0, "sit", "sit"},
};

TEST_F(ActionPlayback, AScriptedHundredFramesFollowTheWorkedOutTable) {
  HrdAgent* agent = makeAgent();
  ActionSpec walkSpec;
  walkSpec.cycleFilter = 0.5f;
  // The value tells both frame and slot: 222 is slot 2 (the knee) at frame 22. That makes blended
  // results easy to trace.
  walkSpec.tx = [](int f, int k) { return static_cast<float>(f + 100 * k); };
  const MObject walk = makeAction("walk", walkSpec);
  ActionSpec runSpec;
  runSpec.length = 40;
  runSpec.transOut = 0.5f;
  // The same in each frame, so that a blend with walk does not depend on which frame of run is
  // shown.
  runSpec.tx = [](int, int k) { return 100.0f + 100 * k; };
  runSpec.root[2] = 1.0f;
  const MObject run = makeAction("run", runSpec);
  ActionSpec sitSpec;
  sitSpec.length = 12;
  sitSpec.isFinal = true;
  const MObject sit = makeAction("sit", sitSpec);
  // One spec serves two actions. The values and root motion are changed before the second is made,
  // while the rate of 2 stays.
  ActionSpec blendSpec;
  blendSpec.rate = 2.0f;
  blendSpec.tx = [](int, int k) { return 200.0f + 100 * k; };
  blendSpec.root[2] = 2.0f;
  const MObject lean = makeAction("lean", blendSpec);
  blendSpec.tx = [](int, int k) { return 300.0f + 100 * k; };
  blendSpec.root[2] = 4.0f;
  const MObject wave = makeAction("wave", blendSpec);
  const MObject runShell = makeShell("run");
  // The blend shells feed run's shell, and registerShell below lets the pose find that shell by
  // the name "run".
  connect(plugOf(makeShell("lean"), "output"), plugOf(runShell, "blends").elementByLogicalIndex(0));
  connect(plugOf(makeShell("wave"), "output"), plugOf(runShell, "blends").elementByLogicalIndex(1));
  registerShell("run", runShell);
  // The first pose starts from the type's default action.
  context.typeDefaultAction[0] = walk;

  for (const Row& row : kScript) {
    // A new request per step, as from a solver. What has to last between steps lives in the
    // agent's playback record.
    AgentActionState state;
    state.targetAction = row.n < 40 ? walk : row.n < 72 ? run : sit;
    if (row.n >= 55 && row.n <= 64) {
      state.addBlendAction(lean, 0.5f, 1.0f);
      state.addBlendAction(wave, 0.5f, 1.0f);
    }
    context.simpleTransitions = row.n == 70 || row.n == 71 ? 0 : 1;
    // The hearing is armed for these two steps. With simple transitions off, run adjusts its speed
    // to the frame at which the teller is heard.
    if (!context.simpleTransitions) {
      agent->tell().hearer = 1;
      agent->tell().tellAction = run;
      agent->tell().tellTarget = run;
      agent->tell().heardFrame = row.n == 70 ? 20.0f : 40.0f;
    }
    // Taken before the pose, so that the checks of a single step's change have something to
    // compare with.
    const float hipsBefore = agent->skeleton().root->translate[0];
    const MVector before = position();
    pose(state);

    const AgentPlayback& p = agent->playback();
    SCOPED_TRACE("step " + std::to_string(row.n));
    EXPECT_NEAR(p.actionFrame, row.frame, 1e-4);
    EXPECT_NEAR(p.actionProgress, row.phase, 1e-5);
    EXPECT_EQ(p.actionPlayCount, row.playCount);
    EXPECT_EQ(p.storyStepCount, row.playCount);
    EXPECT_EQ(p.inTransition, row.inTransition);
    EXPECT_EQ(nameOf(p.currentActionNode), row.current);
    EXPECT_EQ(nameOf(p.nextActionNode), row.next);
    // Checked in each step, but it tells most in steps 70 and 71, where the flag was set just
    // before the pose.
    EXPECT_EQ(agent->tell().hearer, 0) << "every pose ends the hearing";

    const float hips = agent->skeleton().root->translate[0];
    const float kneeSlot = agent->skeleton().findBone("knee")->translate[0];
    switch (row.n) {
      case 23:  // walk at 22 closes with 8/9 while its opening frame 1 comes in with 1/9
        // The fade began at frame 21, so at 22 one ninth has passed. (8 x 22 + 1) / 9 = 19.667,
        // and the opening frame is 22 - 21 = 1.
        EXPECT_NEAR(hips, 8.0f / 9 * 22 + 1.0f / 9 * 1, 1e-4);
        // (8 x 222 + 201) / 9 = 219.667, which is the hip root's result plus 200, as the knee sits
        // in slot 2.
        EXPECT_NEAR(kneeSlot, 8.0f / 9 * 222 + 1.0f / 9 * 201, 1e-3);
        break;
      case 47:  // walk at 25 (3/4) and run at 1 (1/4)
        // 18.75 + 25 = 43.75. The transition left walk at frame 24 and one of its four frames has
        // passed.
        EXPECT_NEAR(hips, 0.75f * 25 + 0.25f * 100, 1e-4);
        break;
      case 55: {  // run 1/2, lean and wave 1/4 each; root motion at the blended rate 1.5
        // 50 + 50 + 75 = 175. The two blends of weight 0.5 share half of the pose, which leaves a
        // quarter to each.
        EXPECT_NEAR(hips, 0.5f * 100 + 0.25f * 200 + 0.25f * 300, 1e-3);
        EXPECT_NEAR(kneeSlot, 0.5f * 300 + 0.25f * 400 + 0.25f * 500, 1e-3);
        // The weighted root motion is 0.5 + 0.5 + 1 = 2 per frame, and at a rate of 1.5 the agent
        // moves 3 units.
        EXPECT_NEAR((position() - before).z, 1.5 * (0.5 * 1 + 0.25 * 2 + 0.25 * 4), 1e-5);
        ASSERT_EQ(p.frameBlendActions.length(), 2u);
        EXPECT_EQ(p.frameBlendActions[0], lean);
        EXPECT_EQ(p.frameBlendActions[1], wave);
        // The list keeps the weights as they were requested, not the quarter shares used in the
        // pose.
        EXPECT_FLOAT_EQ(p.frameBlendWeights[0], 0.5f);
        EXPECT_FLOAT_EQ(p.frameBlendWeights[1], 0.5f);
        break;
      }
      case 65:
        EXPECT_EQ(p.frameBlendActions.length(), 0u) << "the blend lists are rebuilt every pose";
        // Run alone again: one unit per frame at rate 1.
        EXPECT_NEAR((position() - before).z, 1.0, 1e-5);
        break;
      case 90:
        // Compared exactly: in the held pose neither the bones nor the transform move by even a
        // rounding error.
        EXPECT_EQ(hips, hipsBefore) << "a held final pose is not refreshed";
        EXPECT_EQ(position(), before);
        break;
      default:
        break;
    }
  }
}

TEST_F(ActionPlayback, TheFirstPoseStartsAtTheSameDrawnEntryFrameForTheSameAgent) {
  ActionSpec spec;
  const MObject walk = makeAction("walk", spec);
  // The two limits between which the first pose draws its starting frame.
  plugOf(walk, "entryMin").setValue(short{4});
  plugOf(walk, "entryMax").setValue(short{20});
  context.typeDefaultAction[0] = walk;
  std::vector<float> frames;
  for (int run = 0; run < 2; ++run) {
    // A second agent node with the same number. Equal frames show that the draw follows from the
    // agent's number and not from how many draws came before.
    HrdAgent* agent = makeAgent(42);
    AgentActionState state;
    pose(state);
    frames.push_back(agent->playback().actionFrame);
  }
  EXPECT_EQ(frames[0], frames[1]);
  // The first pose does not advance, so actionFrame is the drawn frame itself: at least entryMin,
  // below entryMax and, by the check below, a whole number.
  EXPECT_GE(frames[0], 4.0f);
  EXPECT_LT(frames[0], 20.0f);
  EXPECT_EQ(frames[0], static_cast<float>(static_cast<int>(frames[0])));
}

TEST_F(ActionPlayback, RootMotionMovesTheAgentByTheClipTimesItsScaleAndTurnsItByTheClip) {
  HrdAgent* agent = makeAgent();
  plugOf(agentNode, "agentScale").setValue(2.0f);
  ActionSpec stepSpec;
  stepSpec.length = 10;
  stepSpec.root[0] = 0.25f;
  stepSpec.root[2] = 0.5f;
  const MObject stepping = makeAction("step", stepSpec);
  context.typeDefaultAction[0] = stepping;
  AgentActionState state;
  for (int n = 0; n < 4; ++n) pose(state);
  // 4 x 0.25 x 2 = 2, and z gives 4. The first pose moves the agent as well, even though it does
  // not advance the frame.
  EXPECT_NEAR(position().x, 4 * 0.25 * 2, 1e-6);
  EXPECT_NEAR(position().z, 4 * 0.5 * 2, 1e-6);
  EXPECT_NEAR(position().y, 0.0, 1e-9);
  (void)agent;
}

// The solver answers `_SetPoseMsg` without its pull where the agent can: an agent posed so and a
// twin posed by pulls stay where each other is, whichever way the scale changes between poses (a
// set value, a connection, the agent's reset writing it through its data block), and a pull after
// answers without one still runs the answer.
TEST_F(ActionPlayback, APoseAnsweredWithoutItsPullEndsWhereThePulledOneDoes) {
  ActionSpec stepSpec;
  stepSpec.length = 10;
  stepSpec.root[0] = 0.25f;
  stepSpec.root[2] = 0.5f;
  // A turn of 3 radians per pose bends the path, so an error in heading shows up in x and z as
  // well.
  stepSpec.root[4] = 3.0f;
  context.typeDefaultAction[0] = makeAction("step", stepSpec);
  // The second call overwrites the members, so the first agent's nodes are saved in between. From
  // then on `transform` and `agentNode` mean the pulled twin. Both agents have number 7.
  makeAgent();
  const MObject directTransform = transform;
  const MObject directNode = agentNode;
  makeAgent();
  const MObject driver = MFnDependencyNode().create("transform", "scaleDriver");

  // One request for each twin, so that nothing passes from one to the other through it.
  AgentActionState directState, pulledState;
  // Poses the direct twin first, with its request published just for that answer, then the other
  // through pose(), which fills the mailboxes itself.
  auto step = [&] {
    MailboxScope<SimulationContext> published(currentSimulationContext, &context);
    {
      MailboxScope<AgentActionState> request(actionStateMailbox, &directState);
      // Must be true: if the agent left the message to its pull, this twin would not move at all.
      ASSERT_TRUE(answerAgentMessageWithoutPull(directNode, AgentMessage::kSetPose));
    }
    pose(pulledState);
  };
  auto expectTwins = [&](const char* after) {
    const MVector a = MFnTransform(directTransform).getTranslation(MSpace::kTransform);
    // Exact equality: both ways are expected to run the same arithmetic, so no tolerance is
    // allowed.
    EXPECT_EQ(a.x, position().x) << after;
    EXPECT_EQ(a.z, position().z) << after;
    // Rules out two agents that agree because neither has moved.
    EXPECT_NE(a.x, 0.0) << after;
  };
  // The changes build on one another and must keep this order: the upstream change needs the
  // connection made before it, and the break removes that same connection.
  const std::vector<std::pair<const char*, std::function<void(const MObject&)>>> changes = {
      {"a set value", [](const MObject& node) { plugOf(node, "agentScale").setValue(2.0f); }},
      {"a connection",
       [&](const MObject& node) { connect(plugOf(driver, "translateX"), plugOf(node, "agentScale")); }},
      {"a change upstream", [&](const MObject&) { plugOf(driver, "translateX").setValue(1.5); }},
      {"a broken connection",
       [&](const MObject& node) {
         // The plug takes a set value again once nothing feeds it, so the scale is set after the
         // disconnection.
         MDGModifier modifier;
         ASSERT_TRUE(modifier.disconnect(plugOf(driver, "translateX"), plugOf(node, "agentScale")));
         ASSERT_TRUE(modifier.doIt());
         plugOf(node, "agentScale").setValue(0.5f);
       }},
      {"the agent's reset",
       [](const MObject& node) {
         // The reset writes the original scale over the current one. The check for 3 after the
         // loop confirms that it did.
         plugOf(node, "agentScaleOrg").setValue(3.0f);
         pullPlug(node, "_ResetMsg");
       }},
  };
  step();
  expectTwins("the first poses");
  for (const auto& [what, change] : changes) {
    // Both twins are changed before either is posed.
    change(directNode);
    change(agentNode);
    // Two steps after each change: one that meets the new scale and one that follows it.
    step();
    step();
    expectTwins(what);
  }
  EXPECT_EQ(plugOf(directNode, "agentScale").asFloat(), 3.0f);

  const MVector before = MFnTransform(directTransform).getTranslation(MSpace::kTransform);
  {
    MailboxScope<SimulationContext> published(currentSimulationContext, &context);
    MailboxScope<AgentActionState> request(actionStateMailbox, &directState);
    pullPlug(directNode, "_SetPoseMsg");
  }
  // The pull must pose the agent once more, not come back with a value left from before the direct
  // answers.
  EXPECT_NE(MFnTransform(directTransform).getTranslation(MSpace::kTransform).x, before.x);
}

// Where a pull could answer otherwise, the agent leaves its messages to their pulls.
TEST_F(ActionPlayback, AMessagePlugThatWasSetOrFedIsLeftToItsPull) {
  context.typeDefaultAction[0] = makeAction("walk", ActionSpec());
  // An ordinary transform. It feeds a message plug in the last case and serves as a node of
  // another type at the end.
  const MObject source = MFnDependencyNode().create("transform", "messageSource");
  const std::vector<std::pair<const char*, std::function<void(const MObject&)>>> cases = {
      {"a set value on the pose message", [](const MObject& node) { plugOf(node, "_SetPoseMsg").setValue(true); }},
      {"a set value on the channel message",
       [](const MObject& node) { plugOf(node, "_ChannelDataMsg").setValue(false); }},
      {"a connection into a message",
       [&](const MObject& node) { connect(plugOf(source, "visibility"), plugOf(node, "_JointTest")); }},
  };
  for (const auto& [what, change] : cases) {
    // A new agent per case, because a changed message plug would spoil the next one.
    HrdAgent* agent = makeAgent();
    AgentActionState state;
    MailboxScope<SimulationContext> published(currentSimulationContext, &context);
    MailboxScope<AgentActionState> request(actionStateMailbox, &state);
    // Before the change the direct answer works, so the refusals below come from the change and
    // nothing else.
    ASSERT_TRUE(answerAgentMessageWithoutPull(agentNode, AgentMessage::kSetPose)) << what;
    EXPECT_FALSE(agent->playback().currentActionNode.isNull()) << what;
    // Reset is left to its pull even on an untouched agent.
    EXPECT_FALSE(answerAgentMessageWithoutPull(agentNode, AgentMessage::kReset)) << "another message";
    change(agentNode);
    // Emptied so that the last check can tell a refusal from a pose: a pose would fill it again.
    agent->playback().currentActionNode = MObject();
    // One touched plug holds back both messages, whichever of them it was. Even the connection
    // into `_JointTest` does so.
    EXPECT_FALSE(answerAgentMessageWithoutPull(agentNode, AgentMessage::kSetPose)) << what;
    EXPECT_FALSE(answerAgentMessageWithoutPull(agentNode, AgentMessage::kChannelData)) << what;
    EXPECT_TRUE(agent->playback().currentActionNode.isNull()) << what;
  }
  EXPECT_FALSE(answerAgentMessageWithoutPull(source, AgentMessage::kSetPose)) << "a node of another type";
  EXPECT_FALSE(answerAgentMessageWithoutPull(MObject(), AgentMessage::kSetPose)) << "no node";
}

// The poses move the agent's transform on a copy that is written once per pull; a transform with
// its own scale, shear, rotate axis and rotation ends where the host's object-space moves take a
// twin transform, pose after pose.
TEST_F(ActionPlayback, RootMotionEndsWhereTheHostsObjectSpaceMovesTakeATwinTransform) {
  makeAgent();
  plugOf(agentNode, "agentScale").setValue(1.5f);
  ActionSpec stepSpec;
  stepSpec.length = 10;
  // Small uneven values on all six channels, so that a swapped axis or a wrong sign cannot cancel
  // out.
  const float root[6] = {0.25f, -0.1f, 0.5f, 0.05f, 0.1f, -0.02f};
  std::copy(root, root + 6, stepSpec.root);
  context.typeDefaultAction[0] = makeAction("step", stepSpec);
  const double scale[3] = {1.5, 0.8, 1.2};
  const double shear[3] = {0.1, -0.2, 0.05};
  // The twin is a plain transform without an agent. It is moved by the host's own functions alone.
  MFnTransform twin;
  const MObject twinNode = twin.create();
  // Both transforms get the same start, with uneven scale and shear, so that the order in which
  // the parts are combined matters.
  for (const MObject& node : {transform, twinNode}) {
    MFnTransform fn(node);
    fn.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    fn.setRotation(MEulerRotation(0.3, -0.4, 0.5));
    fn.setScale(scale);
    fn.setShear(shear);
    // Set through the plugs, in radians like the rotation above.
    plugOf(node, "rotateAxisX").setValue(0.2);
    plugOf(node, "rotateAxisY").setValue(-0.1);
    plugOf(node, "rotateAxisZ").setValue(0.3);
  }
  AgentActionState state;
  for (int n = 0; n < 3; ++n) {
    pose(state);
    // Move first, then turn: in object space the move follows the current axes, so the other order
    // would take another path. The agent's scale of 1.5 is multiplied in by hand.
    twin.translateBy(MVector(root[0] * 1.5, root[1] * 1.5, root[2] * 1.5), MSpace::kObject);
    // The turn is not multiplied by the agent's scale.
    twin.rotateBy(MEulerRotation(root[3], root[4], root[5]), MSpace::kObject);
  }
  const MVector want = twin.getTranslation(MSpace::kTransform);
  EXPECT_NEAR((position() - want).length(), 0.0, 1e-9);
  MEulerRotation wantTurn;
  twin.getRotation(wantTurn);
  EXPECT_NEAR((rotation() - wantTurn.asVector()).length(), 0.0, 1e-9);
}

TEST_F(ActionPlayback, AScaledAgentTurnsAsFastWhereverThePoseFallsBetweenFrames) {
  makeAgent();
  // A scale of 2 would double the turn if it were applied to rotations by mistake.
  plugOf(agentNode, "agentScale").setValue(2.0f);
  ActionSpec turnSpec;
  turnSpec.length = 10;
  turnSpec.rate = 0.5f;  // every other pose falls half way between two frames
  turnSpec.root[4] = 0.1f;
  context.typeDefaultAction[0] = makeAction("turn", turnSpec);
  AgentActionState state;
  pose(state);  // frame 0, rate 1: one frame
  EXPECT_NEAR(rotation().y, 0.1, 1e-7);
  pose(state);  // frame 0, rate 0.5
  // The first pose did not advance, so frame 0 is shown again. At rate 0.5 it adds 0.05.
  EXPECT_NEAR(rotation().y, 0.15, 1e-7);
  pose(state);  // frame 0.5: two frames
  // At frame 0.5 the motion comes from two frames, half of each, and again adds 0.05 in all.
  EXPECT_NEAR(rotation().y, 0.2, 1e-7) << "not doubled by the agent's scale";
  EXPECT_NEAR(position().length(), 0.0, 1e-12);
}

TEST_F(ActionPlayback, APartialBlendTurnsOnlyItsListedBonesAndNeverMovesTheAgent) {
  HrdAgent* agent = makeAgent();
  ActionSpec base;
  base.length = 10;
  base.root[2] = 1.0f;
  const MObject walk = makeAction("walk", base);
  ActionSpec waveSpec;
  waveSpec.length = 10;
  waveSpec.partial = true;
  waveSpec.rx = 40.0f;
  // The root motion of 100 and the translation of 55 are there to be noticed: either would stand
  // out at once if the partial action passed it on.
  waveSpec.root[2] = 100.0f;
  waveSpec.tx = [](int, int) { return 55.0f; };
  const MObject wave = makeAction("wave", waveSpec);
  plugOf(wave, "blendList").elementByLogicalIndex(2).setValue(true);  // the knee
  const MObject walkShell = makeShell("walk");
  connect(plugOf(makeShell("wave"), "output"), plugOf(walkShell, "blends").elementByLogicalIndex(0));
  registerShell("walk", walkShell);
  context.typeDefaultAction[0] = walk;
  AgentActionState state;
  // The first pose runs without the blend, so that the second shows an ordinary step.
  pose(state);
  state.addBlendAction(wave, 0.5f, 1.0f);
  const MVector before = position();
  pose(state);
  EXPECT_NEAR((position() - before).z, 1.0, 1e-6) << "walk's root motion alone";
  const AgentSkeleton& skeleton = agent->skeleton();
  // Half of wave's 40 degrees is 20. The angle goes to radians by 0.01745 and back by 57.2958,
  // whose product is about 0.99981, so the result is 19.996. A plain 20 would miss the tolerance.
  EXPECT_NEAR(skeleton.findBone("knee")->rotate[0], 20.0 * 0.01745 * 57.2958, 1e-3);
  EXPECT_FLOAT_EQ(skeleton.findBone("hip")->rotate[0], 0.0f);
  // Walk's default value for slot 2 is 2, and wave's 55 is not mixed in.
  EXPECT_FLOAT_EQ(skeleton.findBone("knee")->translate[0], 2.0f) << "walk's translation stays";
  EXPECT_EQ(agent->playback().frameBlendActions.length(), 0u) << "only full blends are listed";
}

TEST_F(ActionPlayback, InverseKinematicsReachesTheGoalOnACopyOfTheSharedClip) {
  HrdAgent* agent = makeAgent();
  // The clip holds the leg's rest pose in every frame.
  ActionSpec legSpec;
  legSpec.length = 2;
  const std::vector<BoneSpec> specs = legSpecs();
  const MObject walk = makeAction("walk", legSpec);
  // Overwrites what makeAction stored with the skeleton's own rest values for translation and
  // rotation.
  for (int f = 0; f < 2; ++f) {
    MPlug channels = plugOf(walk, "actionDataArray").elementByLogicalIndex(f).child(0);
    for (unsigned k = 0; k < 4; ++k)
      for (unsigned a = 0; a < 3; ++a) {
        channels.elementByLogicalIndex(6 * k + a).setValue(static_cast<float>(specs[k].translate[a]));
        channels.elementByLogicalIndex(6 * k + 3 + a).setValue(static_cast<float>(specs[k].rotate[a]));
      }
  }
  const char* names[4] = {"pelvis", "hip", "knee", "foot"};
  for (unsigned k = 0; k < 4; ++k) {
    // Parents by slot: -1 for the pelvis, then 0, 1 and 2, which makes one chain down to the foot.
    plugOf(walk, "parentIdList").elementByLogicalIndex(k).setValue(static_cast<short>(k) - 1);
    plugOf(walk, "boneNameList").elementByLogicalIndex(k).setValue(names[k]);
  }
  // The goal is for the foot, given by name and by its slot, 3.
  plugOf(walk, "ikName").elementByLogicalIndex(0).setValue("foot");
  plugOf(walk, "ikidl").elementByLogicalIndex(0).setValue(short{3});
  plugOf(walk, "ikLevel").elementByLogicalIndex(0).setValue(short{3});
  const MVector goal(1, 4, 2);
  // Six values for frame 0: the goal's position followed by three zeros.
  MPlug goals = plugOf(walk, "ikDataRoot").elementByLogicalIndex(0).child(0);
  for (unsigned a = 0; a < 6; ++a)
    goals.elementByLogicalIndex(a).setValue(a < 3 ? static_cast<float>(goal[a]) : 0.0f);
  MPlug matrices = plugOf(walk, "ikSMRoot").elementByLogicalIndex(0).child(0);
  MFnMatrixData data;
  // The two matrices of frame 0: the identity, then the pelvis's local matrix at rest. Each create
  // call makes a new data object, so the second does not overwrite the first.
  matrices.elementByLogicalIndex(0).setMObject(data.create(MMatrix()));
  matrices.elementByLogicalIndex(1).setMObject(data.create(localMatrix(specs[0].translate, specs[0].rotate)));
  context.typeDefaultAction[0] = walk;

  AgentActionState state;
  pose(state);
  MMatrix foot;
  // The host's matrices act on row vectors, so the chain is multiplied from the foot upwards with
  // each parent on the right. The pelvis follows after the loop.
  for (const char* name : {"foot", "knee", "hip"}) {
    const BoneNode* b = agent->skeleton().findBone(name);
    foot = foot * localMatrix(MVector(b->translate[0], b->translate[1], b->translate[2]),
                              MVector(b->rotate[0], b->rotate[1], b->rotate[2]));
  }
  const BoneNode* pelvis = agent->skeleton().root.get();
  foot = foot * localMatrix(MVector(pelvis->translate[0], pelvis->translate[1], pelvis->translate[2]),
                            MVector(pelvis->rotate[0], pelvis->rotate[1], pelvis->rotate[2]));
  // Row 3 of the product is the foot's position, seen from the pelvis's parent. The solver only
  // has to come within 0.01 of the goal.
  EXPECT_LT((rowOf(foot, 3) - goal).length(), 0.01);
  const HrdAction& held = *static_cast<HrdAction*>(MFnDependencyNode(walk).userNode());
  // Frame 0 of slot 2 in the clip that the node holds. Other agents read the same clip, so the
  // solver must write its angles into a copy. Index 3 is rotate x.
  const float* cached = held.clip().channelsAt(0, 2);
  ASSERT_NE(cached, nullptr);
  EXPECT_FLOAT_EQ(cached[3], static_cast<float>(specs[2].rotate[0])) << "the knee's clip value is untouched";
}

TEST_F(ActionPlayback, AnAgentDrivenByItsRagdollIsLeftAlone) {
  HrdAgent* agent = makeAgent();
  context.typeDefaultAction[0] = makeAction("walk", ActionSpec());
  agent->physicsTables().wholeBodyDynamic = 1;
  // A marker. Each pose that runs rebuilds this list, so finding the entry still there shows that
  // the pose ended before it changed the playback record.
  agent->playback().frameBlendActions.append(agentNode);
  AgentActionState state;
  pose(state);
  EXPECT_TRUE(agent->playback().currentActionNode.isNull());
  EXPECT_EQ(agent->playback().frameBlendActions.length(), 1u);
}

// Decision mode over a state graph: walk loops in state A, run leads from A into state B.
TEST_F(ActionPlayback, TheTransitionSearchTakesTheOnlyCandidateOnceTheExitWindowOpens) {
  HrdAgent* agent = makeAgent();
  context.simpleTransitions = 0;
  ActionSpec walkSpec;
  walkSpec.length = 10;
  walkSpec.transOut = 0.5f;  // above 4.5; no outBlock test on this path
  const MObject walk = makeAction("walk", walkSpec);
  // Later than the expected exit at 5. If this path respected it, the transition would start too
  // late.
  plugOf(walk, "outBlock").setValue(8.0f);
  const MObject run = makeAction("run", ActionSpec());
  wireWalkAndRun();
  context.typeDefaultAction[0] = walk;

  AgentActionState state;
  state.targetAction = run;
  std::vector<float> framesWhenStarted;
  // The limit of eight poses ends the loop if the search does not start a transition. The ASSERT
  // after it then reports that.
  for (int n = 0; n < 8 && agent->playback().inTransition == 0; ++n) {
    framesWhenStarted.push_back(agent->playback().actionFrame);
    pose(state);
  }
  ASSERT_EQ(agent->playback().inTransition, 1);
  EXPECT_EQ(agent->playback().nextActionNode, run);
  // Walk passes 0, 1, 2, 3 and 4, none of which is above 4.5, so 5 is the first frame that may
  // leave.
  EXPECT_FLOAT_EQ(agent->playback().transitionFromFrame, 5.0f) << "the first frame above 9 x 0.5";
}

// The walk's exit choices decide: one that names run while its window is open starts the
// transition, one whose window is closed keeps the agent in walk ("stay"). Either way the pose ends
// as every other choice does: with a scaled cache (cacheScaleFlag) each bone takes the reciprocal
// of its parent's scale as its inverse scale.
struct ExitChoiceCase {
  const char* name;
  // The frames of walk between which the choice may be taken.
  short windowStart, windowEnd;
  // Expected state after the second pose, with "-" in `next` when no transition has started.
  int inTransition;
  const char* next;
};

// Takes over the playback fixture unchanged and adds the parameter.
class ExitChoiceEnd : public ActionPlayback, public ::testing::WithParamInterface<ExitChoiceCase> {};

TEST_P(ExitChoiceEnd, HandsTheInverseScalesDownAfterTheChoice) {
  const ExitChoiceCase& c = GetParam();
  HrdAgent* agent = makeAgent();
  context.simpleTransitions = 0;
  const MObject walk = makeAction("walk", ActionSpec());
  const MObject run = makeAction("run", ActionSpec());
  // Names run by its base name. The window's start and end belong to the same index.
  plugOf(walk, "exitChoices").elementByLogicalIndex(0).setValue(MString("run"));
  plugOf(walk, "exitStartFrame").elementByLogicalIndex(0).setValue(c.windowStart);
  plugOf(walk, "exitEndFrame").elementByLogicalIndex(0).setValue(c.windowEnd);
  wireWalkAndRun();
  context.typeDefaultAction[0] = walk;

  AgentActionState state;
  state.targetAction = run;
  pose(state);  // the first pose: walk at frame 0
  // Turned on after the first pose, so the second pose alone hands the inverse scales down. It is
  // turned off again before the checks.
  cacheScaleFlag = 1;
  BoneNode* hip = agent->skeleton().findBone("hip");
  ASSERT_NE(hip, nullptr);
  // A marker that no unit scale would give. If the pose returned without the final step, the 7
  // would still be there.
  for (float& s : hip->inverseScale) s = 7.0f;
  pose(state);
  cacheScaleFlag = 0;

  EXPECT_EQ(agent->playback().inTransition, c.inTransition);
  EXPECT_EQ(nameOf(agent->playback().nextActionNode), c.next);
  const BoneNode* pelvis = agent->skeleton().root.get();
  // The pelvis is the hip's parent, so its scale is the one that counts.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(hip->inverseScale[i], 1.0f / pelvis->scale[i]) << "axis " << i;
}

// The second pose still shows frame 0, which lies in 0 to 100 but not in 50 to 60. Walk's general
// exit window would open only above 23.2, so the open choice does not wait for it.
INSTANTIATE_TEST_SUITE_P(Choices, ExitChoiceEnd,
                         ::testing::Values(ExitChoiceCase{"OpenExit", 0, 100, 1, "run"},
                                           ExitChoiceCase{"ClosedExitStays", 50, 60, 0, "-"}),
                         [](const ::testing::TestParamInfo<ExitChoiceCase>& info) { return info.param.name; });

// Two rotations in degrees and the share of the way from the first to the second.
struct RotationCase {
  float a[3];
  float b[3];
  float t;
};

class HostRotations : public ::testing::TestWithParam<RotationCase> {};

TEST_P(HostRotations, MatchTheHostsQuaternionsEulerAnglesAndSlerp) {
  const RotationCase& c = GetParam();
  // The shortened constant is used on purpose for the host's side as well. With an exact one the
  // angles would differ by more than the tolerance.
  const double k = 0.01745;
  const MQuaternion qa = MEulerRotation(c.a[0] * k, c.a[1] * k, c.a[2] * k).asQuaternion();
  const MQuaternion qb = MEulerRotation(c.b[0] * k, c.b[1] * k, c.b[2] * k).asQuaternion();
  const PoseQuaternion pa = quaternionFromDegrees(c.a);
  EXPECT_NEAR(pa.x, qa.x, 1e-12);
  EXPECT_NEAR(pa.y, qa.y, 1e-12);
  EXPECT_NEAR(pa.z, qa.z, 1e-12);
  EXPECT_NEAR(pa.w, qa.w, 1e-12);
  // The host's chain: slerp of the two quaternions, then back to Euler angles. The result is
  // turned into degrees by 57.2958 and cut to float before it is compared.
  const MEulerRotation host = slerp(qa, qb, c.t).asEulerRotation();
  float ours[3];
  slerpDegrees(c.a, c.b, c.t, ours);
  EXPECT_NEAR(ours[0], static_cast<float>(host.x * 57.2958), 1e-4);
  EXPECT_NEAR(ours[1], static_cast<float>(host.y * 57.2958), 1e-4);
  EXPECT_NEAR(ours[2], static_cast<float>(host.z * 57.2958), 1e-4);
}

// The third case crosses the half turn, where the short way leads over 180 and not back through 0.
// In the last one 180 x 0.01745 = 3.141, just short of a half turn, so the direction is still
// settled.
INSTANTIATE_TEST_SUITE_P(Cases, HostRotations,
                         ::testing::Values(RotationCase{{10, 20, 30}, {-40, 5, 170}, 0.3f},
                                           RotationCase{
                                               {0, 89.9f, 0}, {0, 90.5f, 10}, 0.5f},  // near gimbal lock
                                           RotationCase{{170, 0, -170}, {-170, 0, 170}, 0.75f},
                                           RotationCase{{5, 5, 5}, {5, 5, 5}, 0.5f},  // equal: linear path
                                           RotationCase{{0, 0, 0}, {180, 0, 0}, 0.5f}));

// The poses turn their bones in lanes with polynomial sines and arc tangents (RotationLanes.h).
// Against the host's own chain on random rotations, frames and factors: the slot's rotation is the
// Euler angles of the host's slerp between the two frames, and an added pose slerps the bone's
// rotation towards that (degrees x 0.01745 in, radians x 57.2958 out). The angles agree within
// 1e-4 degrees wherever the middle angle is not within 1 degree of gimbal lock (where the first
// and last angles are ill-conditioned); every rotation agrees within 1e-6 per matrix element.
TEST(PoseBonesAgainstTheHost, SetAndAddedPosesTurnTheBonesAsTheHostsArithmeticDoes) {
  // Not a multiple of 4 or 8, so a run in lanes of such a width ends with a group that is not
  // full.
  constexpr int kBones = 23;
  // A fixed seed gives the same rotations on each run, so a failure can be repeated.
  std::mt19937 random(77u);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  const double in = 0.01745;
  const double out = 57.2958;
  auto host = [in](const float* d) { return MEulerRotation(d[0] * in, d[1] * in, d[2] * in).asQuaternion(); };
  auto hostDegrees = [out](const MQuaternion& q, float* d) {
    const MEulerRotation e = q.asEulerRotation();
    d[0] = static_cast<float>(e.x * out);
    d[1] = static_cast<float>(e.y * out);
    d[2] = static_cast<float>(e.z * out);
  };
  // Different Euler triples can describe the same turn, so the matrices are compared first. The
  // angles themselves are compared where the middle one is less than 89 degrees from zero.
  auto expectSameTurn = [in](const float* got, const float* want, int bone) {
    const MMatrix a = MEulerRotation(got[0] * in, got[1] * in, got[2] * in).asMatrix();
    const MMatrix b = MEulerRotation(want[0] * in, want[1] * in, want[2] * in).asMatrix();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-6) << "bone " << bone;
    if (std::fabs(want[1]) < 89.0f) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "bone " << bone << " axis " << i;
    }
  };
  for (int round = 0; round < 40; ++round) {
    // Six channels per slot, of which the translations stay 0. The bones' own rotations are packed
    // three to a bone, hence the index 3k + i - 3.
    std::vector<float> frameA(6 * kBones, 0.0f), frameB(6 * kBones, 0.0f);
    std::vector<float> rotations(3 * kBones);
    for (int k = 0; k < kBones; ++k)
      for (int i = 3; i < 6; ++i) {
        frameA[6 * k + i] = angle(random);
        frameB[6 * k + i] = angle(random);
        rotations[3 * k + i - 3] = angle(random);
      }
    if (round == 0) frameB = frameA;  // equal frames: the straight blend
    std::vector<float> translate(3 * kBones, 0.0f), scale(3 * kBones, 1.0f);
    std::vector<PoseBone> bones(kBones);
    for (int k = 0; k < kBones; ++k) {
      // The bones point into the three vectors, which must therefore not be resized before
      // poseBones has run.
      bones[k].translate = &translate[3 * k];
      bones[k].rotate = &rotations[3 * k];
      bones[k].scale = &scale[3 * k];
    }
    PoseClipSlots slots;
    slots.slotCount = kBones;
    const PoseClipFrame a{frameA.data(), nullptr, nullptr, 0};
    const PoseClipFrame b{frameB.data(), nullptr, nullptr, 0};
    const float t = fraction(random);
    PoseMode mode;
    // Even rounds set the pose and odd rounds add it, 20 of each. Round 0, with its equal frames,
    // is a set pose.
    mode.additive = round % 2 == 1;
    // On in both kinds of round. For a set pose the expected value ignores the factor, so it also
    // checks that the factor has no effect there.
    mode.useFactor = true;
    mode.factor = fraction(random);
    // poseBones writes its results into `rotations`, and the expected value of an added pose needs
    // the angles from before.
    const std::vector<float> before = rotations;
    poseBones(bones.data(), bones.size(), slots, a, &b, t, mode);
    for (int k = 0; k < kBones; ++k) {
      float slot[3];
      // First the blend between the two frames, as degrees in float. An added pose starts its
      // second slerp from these rounded degrees, not from the quaternion.
      hostDegrees(slerp(host(&frameA[6 * k + 3]), host(&frameB[6 * k + 3]), t), slot);
      float want[3] = {slot[0], slot[1], slot[2]};
      // From the bone's earlier rotation towards the slot's by the factor: 0 would leave the bone
      // as it was and 1 would give the slot's rotation.
      if (mode.additive) hostDegrees(slerp(host(&before[3 * k]), host(slot), mode.factor), want);
      expectSameTurn(&rotations[3 * k], want, k);
    }
  }
}

}  // namespace
