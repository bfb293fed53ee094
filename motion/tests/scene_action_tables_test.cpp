// The action tables built from real state, shell, action, story and proxy nodes through the host's
// dependency-graph walks, and the queries that answer action nodes.

#include "motion/SceneActionTables.h"

#include "agent/AgentRecords.h"
#include "motion/ActionNode.h"
#include "motion/ActionProxyNode.h"
#include "motion/ActionShellNode.h"
#include "motion/StateNode.h"
#include "motion/StoryListNode.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using throng::AgentTypeActions;

MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

struct NodeType {
  const char* name;
  const MTypeId& id;
  MCreatorFunction creator;
  MInitializeFunction initialize;
};

class SceneActionTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new MObject(mhost::makeInProcessPlugin("sceneActionTablesTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    const NodeType types[] = {
        {throng::HrdAction::typeName, throng::HrdAction::id, throng::HrdAction::creator,
         throng::HrdAction::initialize},
        {throng::HrdState::kTypeName, throng::HrdState::kTypeId, throng::HrdState::creator,
         throng::HrdState::initialize},
        {throng::HrdActionShell::kTypeName, throng::HrdActionShell::kTypeId, throng::HrdActionShell::creator,
         throng::HrdActionShell::initialize},
        {throng::HrdStoryList::kTypeName, throng::HrdStoryList::kTypeId, throng::HrdStoryList::creator,
         throng::HrdStoryList::initialize},
        {throng::HrdActionProxy::kTypeName, throng::HrdActionProxy::kTypeId, throng::HrdActionProxy::creator,
         throng::HrdActionProxy::initialize},
    };
    for (const NodeType& t : types)
      ASSERT_TRUE(fn.registerTransform(t.name, t.id, t.creator, t.initialize, makeMatrix, MTypeId(1140874)));
  }
  static void TearDownTestSuite() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }
  void SetUp() override { mhost::Scene::current().newScene(); }

  static MObject create(const char* type, const std::string& name) {
    MObject node = MFnDependencyNode().create(type, name.c_str());
    EXPECT_FALSE(node.isNull()) << name;
    return node;
  }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  static void connect(const MPlug& from, const MPlug& to) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(from, to));
    ASSERT_TRUE(modifier.doIt());
  }
  MObject state(const char* name) {
    MObject s = create(throng::HrdState::kTypeName, name);
    entries_.push_back(0);
    states_.push_back(s);
    return s;
  }
  // A shell from one state into another (the next free element of its entryAction).
  MObject shell(const std::string& action, size_t from, size_t to) {
    MObject s = create(throng::HrdActionShell::kTypeName, action + "_actionShell_1");
    connect(plug(states_[from], "exitAction"), plug(s, "input"));
    connect(plug(s, "output"), plug(states_[to], "entryAction").elementByLogicalIndex(entries_[to]++));
    return s;
  }
  std::string name(const MObject& node) const { return MFnDependencyNode(node).name().asChar(); }
  Names names(const MObjectArray& nodes) const {
    Names out;
    for (unsigned int i = 0; i < nodes.length(); ++i) out.push_back(nodes[i].isNull() ? "-" : name(nodes[i]));
    return out;
  }

  // The four states of the hand-worked graph (idle, walking, running, sitting) with their shells
  // and one action per shell, plus "dance" without a shell.
  AgentTypeActions fourStates() {
    AgentTypeActions type;
    for (const char* s : {"idleState", "walkState", "runState", "sitState"}) type.states.append(state(s));
    const struct {
      const char* action;
      size_t from, to;
    } shells[] = {{"idle", 0, 0}, {"start", 0, 1}, {"sitdown", 0, 3}, {"walk", 1, 1},   {"speedup", 1, 2},
                  {"stop", 1, 0}, {"slow", 2, 1},  {"getup", 3, 2},   {"standup", 3, 0}};
    for (const auto& s : shells) type.shells.append(shell(s.action, s.from, s.to));
    for (const auto& s : shells)
      type.addAction(create(throng::HrdAction::typeName, std::string(s.action) + "_action_1"));
    type.addAction(create(throng::HrdAction::typeName, "dance_action_1"));
    return type;
  }
  MObject action(const AgentTypeActions& type, const char* base) const {
    for (unsigned int i = 0; i < type.actions.length(); ++i)
      if (type.tables.typeActionNames[i] == base) return type.actions[i];
    return MObject();
  }

  std::vector<MObject> states_;
  std::vector<unsigned int> entries_;
  static MObject* plugin_;
};
MObject* SceneActionTables::plugin_ = nullptr;

TEST_F(SceneActionTables, TheHostsWalksGiveTheHandWorkedPaths) {
  std::vector<AgentTypeActions> types{fourStates()};
  throng::SceneActionGraph graph;
  std::vector<int> pairs, matched;
  throng::buildActionTables(&graph, &types, &pairs, &matched);
  const throng::ActionTables& t = types[0].tables;
  EXPECT_EQ(pairs, std::vector<int>{12});
  EXPECT_EQ(matched, std::vector<int>{12});
  EXPECT_EQ(names(graph.nodes(t.feedNodes)),
            (Names{"idleState", "idle_actionShell_1", "stop_actionShell_1", "standup_actionShell_1",
                   "walkState", "start_actionShell_1", "walk_actionShell_1", "slow_actionShell_1", "runState",
                   "speedup_actionShell_1", "getup_actionShell_1", "sitState", "sitdown_actionShell_1"}));
  EXPECT_EQ(names(graph.nodes(t.cycleNodes)), (Names{"idleState", "idle_actionShell_1", "walkState",
                                                     "walk_actionShell_1", "runState", "sitState"}));
  // Pairs in order A->B, A->C, A->D, B->A, B->C, B->D, C->A, C->B, C->D, D->A, D->B, D->C.
  std::vector<Names> paths;
  for (const std::vector<int>& p : t.actionPaths) {
    MObjectArray out;
    for (int a : p) out.append(types[0].actions[static_cast<unsigned int>(a)]);
    paths.push_back(names(out));
  }
  EXPECT_EQ(paths, (std::vector<Names>{{"start_action_1"},
                                       {"start_action_1", "sitdown_action_1"},
                                       {"sitdown_action_1"},
                                       {"stop_action_1"},
                                       {"speedup_action_1"},
                                       {"stop_action_1"},
                                       {"slow_action_1"},
                                       {"slow_action_1"},
                                       {"slow_action_1"},
                                       {"standup_action_1"},
                                       {"getup_action_1", "standup_action_1"},
                                       {"getup_action_1"}}));

  throng::AgentActionState request;
  request.agentType = 0;
  request.targetAction = action(types[0], "speedup");
  MObjectArray out;
  throng::findActionPath(action(types[0], "idle"), request, types, &out);
  EXPECT_EQ(names(out), (Names{"start_action_1", "sitdown_action_1"}));
  out.clear();
  throng::findActionPath(action(types[0], "dance"), request, types, &out);
  EXPECT_EQ(out.length(), 0u);
  request.agentType = 3;  // a type the step does not have
  throng::findActionPath(action(types[0], "idle"), request, types, &out);
  EXPECT_EQ(out.length(), 0u);
}

TEST_F(SceneActionTables, StoriesGroupsAndProxiesComeFromTheirNodes) {
  std::vector<AgentTypeActions> types{fourStates()};
  AgentTypeActions& type = types[0];
  plug(type.shells[1], "group").setValue(MString("moves"));
  plug(type.shells[1], "weight").setValue(static_cast<short>(4));
  plug(type.shells[3], "bgroup").setValue(MString("legs"));

  MObject story = create(throng::HrdStoryList::kTypeName, "stroll_story_1");
  for (unsigned int j = 0; j < 2; ++j) plug(story, "active").elementByLogicalIndex(j).setValue(true);
  plug(story, "playList").elementByLogicalIndex(0).setValue(MString("idle"));
  plug(story, "playList").elementByLogicalIndex(1).setValue(MString("..."));
  const MPlug branch = plug(story, "branchListArray").elementByLogicalIndex(1).child(0);
  branch.elementByLogicalIndex(0).setValue(MString("walk"));
  branch.elementByLogicalIndex(1).setValue(MString("stop"));
  type.addStory(story);

  MObject proxy = create(throng::HrdActionProxy::kTypeName, "proxy1");
  const char* sequence[] = {"walk", "nothing", "idle"};
  for (unsigned int j = 0; j < 3; ++j) {
    plug(proxy, "active").elementByLogicalIndex(j).setValue(true);
    plug(proxy, "playList").elementByLogicalIndex(j).setValue(MString(sequence[j]));
  }
  type.actionProxy = proxy;

  throng::SceneActionGraph graph;
  throng::readActionProxies(&types);
  throng::buildActionTables(&graph, &types, nullptr, nullptr);
  EXPECT_EQ(type.storyNames, Names{"stroll"});
  EXPECT_EQ(type.tables.storyPlayLists, (std::vector<std::vector<int>>{{0, -1}}));
  EXPECT_EQ(type.tables.storyBranches[0][1], (std::vector<int>{3, 5}));
  EXPECT_EQ(type.tables.shellGroupNames, Names{"moves"});
  EXPECT_EQ(type.tables.shellGroupWeights, (std::vector<std::vector<int>>{{4}}));
  EXPECT_EQ(type.tables.blendGroupActions, (std::vector<std::vector<int>>{{3}}));
  EXPECT_EQ(type.proxyEnabled, 1);

  throng::AgentActionState request;
  short position = 0;
  MObjectArray out;
  throng::pickNextInSequence(&position, request, types, &out);
  EXPECT_EQ(names(out), Names{"idle_action_1"});

  // A disabled proxy gives no sequence.
  std::vector<AgentTypeActions> off{AgentTypeActions()};
  off[0].actionProxy = proxy;
  plug(proxy, "enable").setValue(false);
  throng::readActionProxies(&off);
  EXPECT_EQ(off[0].proxyEnabled, 0);
  EXPECT_TRUE(off[0].tables.actionSequence.empty());
}

TEST_F(SceneActionTables, ExitChoicesComeFromTheCurrentAction) {
  std::vector<AgentTypeActions> types{fourStates()};
  const MObject current = action(types[0], "walk");
  plug(current, "exitChoices").elementByLogicalIndex(0).setValue(MString("find:sit"));
  plug(current, "exitStartFrame").elementByLogicalIndex(0).setValue(static_cast<short>(5));
  plug(current, "exitEndFrame").elementByLogicalIndex(0).setValue(static_cast<short>(9));
  MObjectArray candidates;
  candidates.append(action(types[0], "stop"));
  candidates.append(action(types[0], "sitdown"));
  unsigned char flag = 0;
  MObject exit;
  throng::chooseActionExit(current, &candidates, 5.0f, &flag, &exit);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(name(exit), "sitdown_action_1");

  // Outside the window the candidates that no choice names remain.
  exit = MObject();
  throng::chooseActionExit(current, &candidates, 9.0f, &flag, &exit);
  EXPECT_TRUE(exit.isNull());
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(names(candidates), Names{"stop_action_1"});
}

}  // namespace
