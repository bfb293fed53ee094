// A crowd run frame by frame through the host's time changes: the frame driver pulls the brain's
// step, the step poses every agent with `_SetPoseMsg`, then the post step runs. The scene holds two
// agent types, each with two states, their shells and actions under its agent group; the brain
// and the brain-post node are test doubles whose step builds the action tables from the scene and
// asks each agent for the type's default action until frame 10 and for the other action after.
// The same run from the same reset gives the same per-agent action trace; the agents leave the
// default action only once the target switched, and pass through the shell that leads there.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/CompanionNodes.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/AttributeTable.h"
#include "core/FrameDriver.h"
#include "core/GlobalNode.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/SceneLookups.h"
#include "motion/ActionNode.h"
#include "motion/ActionShellNode.h"
#include "motion/SceneActionTables.h"
#include "motion/StateNode.h"
#include "motion/tests/SkeletonFixtures.h"
#include "plugin/PluginEntry.h"

#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMessage.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace throng;
using Lines = std::vector<std::string>;

// What reached the brain-post double, and the step the brain double runs for a frame.
Lines gTrace;
std::function<void(int frame)> gStep;

const AttrRow kBrainRows[] = {{"inTime", "it", AttrType::Time}, {"outTime", "ot", AttrType::Time}};
const AttrRow kPostRows[] = {{"input", "in", AttrType::Time}, {"output", "out", AttrType::Float}};

int frameOf(const MTime& time) {
  return static_cast<int>(time.as(MTime::uiUnit()));
}

class BrainDouble : public MPxNode {
 public:
  static MObject attrs[2];
  static void* creator() { return new BrainDouble; }
  static MStatus initialize() {
    MStatus s = createAttributes(kBrainRows, attrs);
    return s ? declareAffects(attrs[0], &attrs[1], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != attrs[1]) return MS::kUnknownParameter;
    if (gStep) gStep(frameOf(block.inputValue(attrs[0]).asTime()));
    block.setClean(plug);
    return MS::kSuccess;
  }
};
MObject BrainDouble::attrs[2];

class PostDouble : public MPxNode {
 public:
  static MObject attrs[2];
  static void* creator() { return new PostDouble; }
  static MStatus initialize() {
    MStatus s = createAttributes(kPostRows, attrs);
    return s ? declareAffects(attrs[0], &attrs[1], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != attrs[1]) return MS::kUnknownParameter;
    gTrace.push_back("post step " + std::to_string(frameOf(block.inputValue(attrs[0]).asTime())));
    return MS::kSuccess;
  }
};
MObject PostDouble::attrs[2];

void timeChanged(MTime& time, void*) {
  onTimeChanged(time);
}
void forceUpdate(MTime&, void*) {
  onForceUpdate();
}

MPlug framePlugOf(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// One type's graph: a rest state and a moving state, with a shell per action:
// rest -> rest (the default action), rest -> moving (the start), moving -> moving, moving -> rest.
struct TypeSpec {
  const char* group;
  short type;
  const char* rest;   // the default action
  const char* start;  // the shell from rest into moving
  const char* moving;
  const char* stop;
};
const TypeSpec kTypes[] = {
    {"Agent_walker", 0, "idle", "start", "walk", "stop"},
    {"Agent_runner", 1, "stand", "go", "run", "halt"},
};

class FrameRun : public ::testing::Test {
 protected:
  static MPxTransformationMatrix* makeMatrix() { return new MPxTransformationMatrix; }

  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::resetTimeState();
    resetAgentCreationTemplate();
    cacheScaleFlag = 0;
    plugin_ = mhost::makeInProcessPlugin("frameRunTest");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerTransform("HrdAgentGroup", MTypeId(kHrdAgentGroupTypeId), HrdAgentGroup::creator,
                                     HrdAgentGroup::initialize, makeMatrix, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerTransform(HrdAction::typeName, HrdAction::id, HrdAction::creator, HrdAction::initialize,
                                     makeMatrix, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerTransform(HrdActionShell::kTypeName, HrdActionShell::kTypeId, HrdActionShell::creator,
                                     HrdActionShell::initialize, makeMatrix, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerTransform(HrdState::kTypeName, HrdState::kTypeId, HrdState::creator,
                                     HrdState::initialize, makeMatrix, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerNode("HrdBrain", MTypeId(kHrdBrainTypeId), BrainDouble::creator, BrainDouble::initialize));
    ASSERT_TRUE(
        fn.registerNode("HrdBrainPost", MTypeId(kHrdBrainPostTypeId), PostDouble::creator, PostDouble::initialize));
    timeId_ = MDGMessage::addTimeChangeCallback(timeChanged);
    forceId_ = MDGMessage::addForceUpdateCallback(forceUpdate);
    gTrace.clear();
    gStep = [this](int frame) { step(frame); };
  }
  void TearDown() override {
    gStep = nullptr;
    MMessage::removeCallback(timeId_);
    MMessage::removeCallback(forceId_);
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    resetAgentCreationTemplate();
    mhost::resetTimeState();
  }

  static MObject dag(const char* type, const std::string& name, const MObject& parent) {
    MStatus status;
    const MObject node = MFnDagNode().create(type, name.c_str(), parent, &status);
    EXPECT_TRUE(status) << type << " " << name;
    return node;
  }
  static void connect(const MPlug& from, const MPlug& to) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(from, to));
    ASSERT_TRUE(modifier.doIt());
  }

  // An action of `length` frames whose bone slot k has translate x = 100 k + f at frame f.
  static MObject action(const std::string& base, const MObject& group, short length, float transOut, short entryMax) {
    const MObject node = dag(HrdAction::typeName, base + "_action_1", group);
    framePlugOf(node, "length").setValue(length);
    framePlugOf(node, "transIn").setValue(0.25f);
    framePlugOf(node, "transOut").setValue(transOut);
    framePlugOf(node, "entryMax").setValue(entryMax);
    MPlug root = framePlugOf(node, "agentData");
    for (int f = 0; f < length; ++f) {
      root.elementByLogicalIndex(6 * f + 2).setValue(0.1f);  // a little forward each frame
      MPlug channels = framePlugOf(node, "actionDataArray").elementByLogicalIndex(f).child(0);
      for (int k = 0; k < 4; ++k) channels.elementByLogicalIndex(6 * k).setValue(100.0f * k + f);
    }
    return node;
  }

  void buildType(const TypeSpec& spec, const MObject& contents) {
    const MObject group = dag("HrdAgentGroup", spec.group, contents);
    framePlugOf(group, "tempTypeId").setValue(spec.type);
    const MObject original = dag("transform", std::string("OriginalAgent_") + spec.group, group);
    dag("joint", std::string("root_") + spec.group, original);

    const MObject rest = dag(HrdState::kTypeName, std::string(spec.rest) + "State", group);
    const MObject moving = dag(HrdState::kTypeName, std::string(spec.moving) + "State", group);
    unsigned entries[2] = {0, 0};
    const MObject states[2] = {rest, moving};
    auto shell = [&](const char* base, int from, int to) {
      const MObject s = dag(HrdActionShell::kTypeName, std::string(base) + "_actionShell_1", group);
      connect(framePlugOf(states[from], "exitAction"), framePlugOf(s, "input"));
      connect(framePlugOf(s, "output"), framePlugOf(states[to], "entryAction").elementByLogicalIndex(entries[to]++));
    };
    shell(spec.rest, 0, 0);
    shell(spec.start, 0, 1);
    shell(spec.moving, 1, 1);
    shell(spec.stop, 1, 0);
    // The rest action starts at a frame drawn for each agent; the others at their first frame.
    defaults_[spec.type] = action(spec.rest, group, 12, 0.5f, 6);
    action(spec.start, group, 6, 0.3f, 0);
    targets_[spec.type] = action(spec.moving, group, 10, 0.5f, 0);
    action(spec.stop, group, 6, 0.3f, 0);
  }

  // Three agents of each type, ids 11 to 16, placed apart.
  void buildScene() {
    MFnDependencyNode().create("HrdGlobal", "settings");
    const MObject contents = dag("transform", "Throng_Contents", MObject::kNullObj);
    for (const TypeSpec& spec : kTypes) buildType(spec, contents);
    for (unsigned id = 11; id <= 16; ++id) {
      agentCreationTemplate.agentNumber = id;
      agentCreationTemplate.position[0] = static_cast<float>(id);
      AgentCreationArming arming;
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName, ("agent" + std::to_string(id)).c_str());
      const MObject shape = MFnDagNode(transform).child(0);
      // Placement puts the new agent where the template says.
      MFnTransform(transform).setTranslation(MVector(id, 0, 0), MSpace::kTransform);
      framePlugOf(shape, "tempTypeId").setValue(static_cast<short>(id % 2));
      auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
      agent->skeleton() = throng::testing::buildSkeleton(throng::testing::legSpecs());
      agents_.push_back(shape);
      pullPlug(shape, "_InitPMsg");
    }
    MFnDependencyNode().create("HrdBrain", "brain");
    MFnDependencyNode().create("HrdBrainPost", "post");
  }

  // What a solver step does for the poses: the per-type action nodes found below each agent
  // group, the action tables built from them, each type's default action, and one `_SetPoseMsg`
  // per agent with the step's target.
  void step(int frame) {
    SimulationContext context;
    const std::vector<AgentTypeEntry> types = collectAgentTypes();
    context.allocateTypeTables(static_cast<unsigned>(types.size()));
    for (size_t t = 0; t < types.size(); ++t) {
      AgentTypeActions& actions = context.actionTypes[t];
      MItDag it;
      it.reset(types[t].group, MItDag::kDepthFirst);
      for (; !it.isDone(); it.next()) {
        const MObject node = it.currentItem();
        const MTypeId id = MFnDependencyNode(node).typeId();
        if (id == HrdState::kTypeId) actions.states.append(node);
        if (id == HrdActionShell::kTypeId) actions.shells.append(node);
        if (id == HrdAction::id) actions.addAction(node);
      }
      context.typeDefaultAction[static_cast<unsigned>(t)] = defaults_[static_cast<short>(t)];
    }
    readActionProxies(&context);
    buildActionTables(&context, nullptr, nullptr);
    MailboxScope<SimulationContext> published(currentSimulationContext, &context);
    for (const MObject& agentNode : agents_) {
      const short type = framePlugOf(agentNode, "tempTypeId").asShort();
      AgentActionState state;
      state.agentType = static_cast<uint16_t>(type);
      state.targetAction = frame < 10 ? defaults_[type] : targets_[type];
      {
        MailboxScope<AgentActionState> request(actionStateMailbox, &state);
        pullPlug(agentNode, "_SetPoseMsg");
      }
      const AgentPlayback& playback = agentOf(agentNode)->playback();
      const MVector place = MFnTransform(MFnDagNode(agentNode).parent(0)).getTranslation(MSpace::kTransform);
      char line[200];
      std::snprintf(line, sizeof line, "%d %s %s -> %s %s %.3f at %.3f %.3f", frame,
                    MFnDependencyNode(agentNode).name().asChar(), baseName(playback.currentActionNode).c_str(),
                    baseName(playback.nextActionNode).c_str(), playback.inTransition ? "blending" : "playing",
                    playback.actionFrame, place.x, place.z);
      gTrace.push_back(line);
    }
  }

  static HrdAgent* agentOf(const MObject& node) { return static_cast<HrdAgent*>(MFnDependencyNode(node).userNode()); }
  static std::string baseName(const MObject& action) {
    return action.isNull() ? "-" : actionBaseName(action).asChar();
  }

  Lines runFrames(int first, int last) {
    gTrace.clear();
    for (int frame = first; frame <= last; ++frame) EXPECT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit())));
    return gTrace;
  }

  MObject plugin_;
  MCallbackId timeId_ = 0, forceId_ = 0;
  std::vector<MObject> agents_;
  std::map<short, MObject> defaults_, targets_;
};

// The action an agent played at a frame, from its trace line ("frame agent current -> next ...").
std::map<std::string, std::vector<std::string>> actionsByAgent(const Lines& trace, int fromFrame, int toFrame) {
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string& line : trace) {
    char agent[64], current[64];
    int frame = 0;
    if (std::sscanf(line.c_str(), "%d %63s %63s", &frame, agent, current) != 3) continue;
    if (frame >= fromFrame && frame <= toFrame) out[agent].push_back(current);
  }
  return out;
}

TEST_F(FrameRun, ThirtyFramesFromTheSameResetGiveTheSameActionsAndFollowTheSwitchedTarget) {
  buildScene();
  const Lines first = runFrames(1, 30);
  for (const MObject& agent : agents_) pullPlug(agent, "_ResetMsg");
  const Lines second = runFrames(1, 30);
  // The clips move every agent forward, so the second run also shows the reset's place.
  EXPECT_NE(first[0].find("agent11 stand -> - playing"), std::string::npos) << first[0];
  EXPECT_NE(first[0].find(" at 11.000 0.100"), std::string::npos) << first[0];
  ASSERT_EQ(first.size(), 30u * 7u) << "six poses and one post step a frame";
  EXPECT_EQ(first, second);

  // Every frame poses the six agents first, then runs the post step.
  for (int frame = 1; frame <= 30; ++frame)
    EXPECT_EQ(first[static_cast<size_t>(frame) * 7 - 1], "post step " + std::to_string(frame));

  const std::map<std::string, const TypeSpec*> typeOf = {
      {"agent11", &kTypes[1]}, {"agent12", &kTypes[0]}, {"agent13", &kTypes[1]},
      {"agent14", &kTypes[0]}, {"agent15", &kTypes[1]}, {"agent16", &kTypes[0]}};
  const auto before = actionsByAgent(first, 1, 9);
  const auto after = actionsByAgent(first, 10, 30);
  ASSERT_EQ(after.size(), 6u);
  for (const auto& [agent, actions] : after) {
    const TypeSpec& spec = *typeOf.at(agent);
    SCOPED_TRACE(agent);
    for (const std::string& a : before.at(agent)) EXPECT_EQ(a, spec.rest);
    // Towards the moving state through its start shell, and there by the end of the run.
    const auto started = std::find(actions.begin(), actions.end(), spec.start);
    EXPECT_NE(started, actions.end());
    EXPECT_EQ(std::find(actions.begin(), started, spec.moving), started) << "moving before starting";
    EXPECT_EQ(actions.back(), spec.moving);
  }
}

TEST_F(FrameRun, AgentsOfOneTypeStartTheirDefaultActionAtFramesDrawnFromTheirIds) {
  buildScene();
  const Lines trace = runFrames(1, 1);
  std::map<std::string, std::string> framesByAgent;
  for (const std::string& line : trace) {
    char agent[64], current[64], arrow[8], next[64], mode[16];
    float frame = 0;
    int step = 0;
    if (std::sscanf(line.c_str(), "%d %63s %63s %7s %63s %15s %f", &step, agent, current, arrow, next, mode, &frame) == 7)
      framesByAgent[agent] = std::to_string(static_cast<int>(frame));
  }
  ASSERT_EQ(framesByAgent.size(), 6u);
  // The drawn frames lie in the entry window [0, 6] and are not all alike.
  std::set<std::string> distinct;
  for (const auto& [agent, frame] : framesByAgent) {
    EXPECT_LE(std::stoi(frame), 6) << agent;
    distinct.insert(frame);
  }
  EXPECT_GT(distinct.size(), 1u);
}

// The pose of a step that does not fit the agent: a type the step has no tables for, a story the
// type does not have, a type without a start action. The agent is left unposed, nothing is read
// out of range.
TEST_F(FrameRun, APoseThatDoesNotFitTheStepLeavesTheAgentUnposed) {
  buildScene();
  SimulationContext context;
  context.allocateTypeTables(1);  // type 0 only, and without a default action
  MailboxScope<SimulationContext> published(currentSimulationContext, &context);
  HrdAgent* agent = agentOf(agents_[0]);
  const float restTranslate = agent->skeleton().bones[0]->translate[0];
  for (const auto& [type, story] : {std::pair<uint16_t, int16_t>{1, -1}, {7, -1}, {0, 5}, {0, -1}}) {
    AgentActionState state;
    state.agentType = type;
    state.noStory = story < 0 ? 1 : 0;
    state.storyChosen = story < 0 ? 0 : 1;
    state.storyIndex = story;
    MailboxScope<AgentActionState> request(actionStateMailbox, &state);
    pullPlug(agents_[0], "_SetPoseMsg");
    EXPECT_TRUE(agent->playback().currentActionNode.isNull()) << type << " " << story;
    EXPECT_EQ(agent->story().storyIndex, -1);
  }
  EXPECT_EQ(agent->skeleton().bones[0]->translate[0], restTranslate);
}

}  // namespace
