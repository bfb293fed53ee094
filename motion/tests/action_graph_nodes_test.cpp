// The node types of the action graph: action shells, action proxies, states and story lists.

#include "core/Messages.h"
#include "motion/ActionProxyNode.h"
#include "motion/ActionShellNode.h"
#include "motion/StateNode.h"
#include "motion/StoryListNode.h"
#include "plugin/PluginEntry.h"
#include "plugin/PluginTable.h"

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

// One node type of the action graph.
struct NodeType {
  // The name is both the key that tableRow looks up and the type name handed to the host when a
  // test creates a node.
  const char* name;
  unsigned id;
  // Compared by address with the row's own initialize, and called directly by the clash test to
  // see what it answers outside a registration.
  MInitializeFunction initialize;
  AttrTable (*table)();
  Names names;      // "long short", in the order the type adds them
  Names notStored;  // the attributes a saved scene does not keep
};

// The expected side of the registration, attribute and clash tests, which loop over these rows. An
// attribute added to a type has to be added here at the same place in the order, and also to the
// second list if it is not storable, or EachTypeHasTheAttributesOfItsTable fails.
const NodeType kTypes[] = {
    {"HrdActionShell",
     1140880,
     HrdActionShell::initialize,
     HrdActionShell::attributeTable,
     {"input in", "output out", "blends bnd", "ready rdy", "break brk", "group grp", "bgroup bgrp",
      "weight wigt"},
     {"ready", "break"}},
    {"HrdActionProxy",
     1140875,
     HrdActionProxy::initialize,
     HrdActionProxy::attributeTable,
     {"enable enb", "active act", "playList play"},
     {}},
    {"HrdState",
     1140876,
     HrdState::initialize,
     HrdState::attributeTable,
     {"colorId cid", "entryAction entry", "exitAction exit", "exitChoice choice", "ready rdy", "break brk"},
     {"ready", "break"}},
    {"HrdStoryList",
     1140893,
     HrdStoryList::initialize,
     HrdStoryList::attributeTable,
     {"interruptible itrp", "playMode plm", "active act", "playList play", "branchListArray branchar",
      "branchList branch", "weightListArray weightar", "weightList weight"},
     {}},
};

// The row of the plug-in's registration table that registers a node type; null when none does.
const Registration* tableRow(const char* name) {
  // The kind is checked before the name, so a row of another kind that shares the name is passed
  // over. The std::string makes this a comparison of text rather than of pointers.
  for (const Registration& row : throngRegistrations()) {
    if (row.kind == RowKind::kNodeType && std::string(row.name) == name) return &row;
  }
  return nullptr;
}

// A plug-in of the tests' own registers the node types from their rows of the plug-in's table,
// as the plug-in's load does, without the rest of the load.
class ActionGraphNodes : public ::testing::Test {
 protected:
  // Runs once per suite. SavedActionGraph inherits it, so that suite registers the same types
  // again under a plug-in object of its own.
  static void SetUpTestSuite() {
    // Held through a pointer so that the MObject is made here and destroyed in TearDownTestSuite,
    // not during static initialisation and program exit.
    plugin_ = new MObject(mhost::makeInProcessPlugin("actionGraphNodeTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    for (const NodeType& type : kTypes) {
      const Registration* row = tableRow(type.name);
      // The two ASSERT checks end the set-up at once, because the row is dereferenced below. The
      // EXPECT checks after them report a wrong kind, id or initialize and still let the
      // registration go on.
      ASSERT_NE(row, nullptr) << type.name;
      ASSERT_TRUE(row->built()) << type.name;
      EXPECT_EQ(row->nodeKind, NodeKind::kTransform) << type.name;
      EXPECT_EQ(row->typeId, type.id) << type.name;
      EXPECT_EQ(row->initialize, type.initialize) << type.name;
      // The creator and initialize come from the plug-in's row, not from kTypes, so the tests
      // exercise what the plug-in itself would register. The four types share one transformation
      // matrix class.
      ASSERT_TRUE(fn.registerTransform(row->name, MTypeId(row->typeId), row->creator, row->initialize,
                                       HrdNodeMatrix::creator, HrdNodeMatrix::id))
          << type.name;
    }
  }
  static void TearDownTestSuite() {
    // The scene is emptied while the types are still registered, so no node of these types is left
    // in it when the plug-in is retired.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }
  void SetUp() override {
    // A new scene also frees the node names. Several tests reuse names such as "idle_state_1" and
    // compare them literally, and the host would number a second node of the same name.
    mhost::Scene::current().newScene();
    // PullsReadTheStoredValuesAndRunNothing expects an empty log, so messages from earlier tests
    // and from the registration must not remain.
    mhost::clearLog();
  }

  // Uses EXPECT because googletest's fatal assertions need a function that returns void. After a
  // failed creation the test goes on with the object that create returned.
  static MObject make(const char* type, const char* name) {
    MStatus status;
    MObject node = MFnDependencyNode().create(type, name, &status);
    EXPECT_TRUE(status) << type;
    return node;
  }
  // The name may be the long or the short one. The tests mix them, as with "weight" and "wigt",
  // and so check both spellings.
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  // The index is logical, so arrays may be sparse: element 3 can be read or set while 0 to 2 do
  // not exist.
  static MPlug element(const MObject& node, const char* name, unsigned i) {
    return plug(node, name).elementByLogicalIndex(i);
  }
  // The modifier's connect just queues the edit and doIt makes it, so both answers are checked. A
  // failed ASSERT leaves this helper, not the test that called it.
  static void connect(const MPlug& from, const MPlug& to) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(from, to));
    ASSERT_TRUE(modifier.doIt());
  }
  // A transition: `from` leads through `shell` into element `entry` of `to`'s entryAction.
  static void lead(const MObject& from, const MObject& shell, const MObject& to, unsigned entry) {
    // A plug accepts one incoming connection, so shells that lead into the same state need
    // different values of `entry`. In the walk test "run" takes element 0 of state A and "idle"
    // takes element 1.
    connect(plug(from, "exitAction"), plug(shell, "input"));
    connect(plug(shell, "output"), element(to, "entryAction", entry));
  }
  // The names of the DAG nodes a walk from `root` meets, in order.
  static Names walkFrom(const MObject& root, MItDependencyGraph::Direction direction) {
    Names names;
    // The iterator's constructor takes its root by non-const reference, hence the copy of the
    // handle.
    MObject start = root;
    // The filter drops nodes that are not DAG nodes. The action graph's types are transforms, so
    // they pass it. The walk is by node, not by plug.
    MItDependencyGraph it(start, MFn::kDagNode, direction, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kNodeLevel);
    // The root is the first item of the walk, which is why the expected lists begin with the
    // starting node.
    for (; !it.isDone(); it.next()) names.push_back(mhost::str(MFnDependencyNode(it.currentItem()).name()));
    return names;
  }

  static MObject* plugin_;
};
MObject* ActionGraphNodes::plugin_ = nullptr;

TEST_F(ActionGraphNodes, EachTypeHasTheAttributesOfItsTable) {
  for (const NodeType& type : kTypes) {
    SCOPED_TRACE(type.name);
    // Both helpers answer a list of problems. Comparing with an empty list, instead of testing for
    // emptiness, makes a failure print the problems themselves.
    const AttrTable table = type.table();
    EXPECT_EQ(tableProblems(table), Lines());
    const MObject node = make(type.name, "node1");
    EXPECT_EQ(compareWithTable(node, table), Lines());
    EXPECT_EQ(MFnDependencyNode(node).typeId().id(), type.id);
    EXPECT_TRUE(node.hasFn(MFn::kTransform));
    // The type's own attributes follow those of every transform.
    MFnDependencyNode fn(node);
    Names names, notStored;
    // Starts at the total count less the table's size. For HrdActionProxy, with three rows, that
    // is the last three attributes. A table with too few or too many rows shifts this window, and
    // the comparison of names then fails as well.
    for (unsigned i = fn.attributeCount() - static_cast<unsigned>(table.size()); i < fn.attributeCount();
         ++i) {
      MFnAttribute attribute(fn.attribute(i));
      names.push_back(mhost::str(attribute.name()) + " " + mhost::str(attribute.shortName()));
      // Collects long names alone, the form in which kTypes lists the attributes a scene does not
      // keep.
      if (!attribute.isStorable()) notStored.push_back(mhost::str(attribute.name()));
    }
    EXPECT_EQ(names, type.names);
    EXPECT_EQ(notStored, type.notStored);
  }
}

TEST_F(ActionGraphNodes, ANewNodeHoldsTheDefaults) {
  const MObject shell = make("HrdActionShell", "walk_actionShell_1");
  EXPECT_EQ(plug(shell, "wigt").asShort(), 1);
  EXPECT_EQ(plug(shell, "group").asString(), MString());
  // Element 3 was not set before, so the read answers the attribute's default. The same holds for
  // the other array elements read in this test.
  EXPECT_FALSE(element(shell, "blends", 3).asBool());
  const MObject proxy = make("HrdActionProxy", "proxy1");
  EXPECT_TRUE(plug(proxy, "enb").asBool());
  EXPECT_FALSE(element(proxy, "active", 0).asBool());
  const MObject state = make("HrdState", "walk_state_1");
  EXPECT_EQ(plug(state, "cid").asShort(), 0);
  EXPECT_EQ(element(state, "choice", 2).asFloat(), 0.0f);
  const MObject story = make("HrdStoryList", "stroll_story_1");
  EXPECT_EQ(plug(story, "plm").asShort(), 0);
  EXPECT_FALSE(plug(story, "itrp").asBool());
  // child(0) steps from an element of the outer array to the inner array it holds:
  // weightListArray[1].weightList[4]. An unset weight is 0 here, while a shell's own weight starts
  // at 1.
  EXPECT_EQ(element(story, "weightListArray", 1).child(0).elementByLogicalIndex(4).asShort(), 0);
}

TEST_F(ActionGraphNodes, AStateColourRunsFromZeroToFifteenInTheChannelBox) {
  const MObject state = make("HrdState", "idle_state_1");
  MFnNumericAttribute colour(MFnDependencyNode(state).attribute("colorId"));
  // Both start at -1, a value neither check accepts, so a getMin or getMax that leaves its
  // argument alone is noticed.
  double low = -1, high = -1;
  ASSERT_TRUE(colour.hasMin());
  ASSERT_TRUE(colour.hasMax());
  colour.getMin(low);
  colour.getMax(high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 15);
  EXPECT_TRUE(colour.isChannelBoxFlagSet());
}

// The type whose initialize the clash test runs, and the attribute it takes first.
const NodeType* gClashType = nullptr;
// The host calls an initialize function without arguments, so the test passes its two inputs
// through these globals. They must be set before each registration.
const char* gClashName = nullptr;

// Stands in for a type's initialize during a registration: it first takes one attribute name, then
// runs the real function, which meets the clash when it comes to that name.
MStatus initializeAfterAClash() {
  MFnNumericAttribute fn;
  MObject taken = fn.create(gClashName, "clashTaken", MFnNumericData::kBoolean, 0);
  // A different code from the kFailure the test expects, so trouble in adding the clashing
  // attribute is told apart from the failure under test.
  if (!MPxNode::addAttribute(taken)) return MS::kInvalidParameter;
  return gClashType->initialize();
}

TEST_F(ActionGraphNodes, InitializeAnswersItsFirstFailure) {
  MFnPlugin fn(*plugin_, "tests", "1", "Any");
  // Raised before each use: four types with two clashes each take 0x7f101 to 0x7f108. A fresh id
  // and a fresh type name rule out a refusal because of a duplicate.
  unsigned id = 0x7f100;
  for (const NodeType& type : kTypes) {
    SCOPED_TRACE(type.name);
    // Outside a registration there is no type to add attributes to.
    EXPECT_FALSE(type.initialize());
    // An attribute name already taken stops the registration with the failure.
    const AttrTable table = type.table();
    // The first and the last row of the table. A clash on the first stops initialize at its start.
    // One on the last shows that the status is still checked after the other attributes have gone
    // in.
    for (const char* row : {table[0].longName, table[table.size() - 1].longName}) {
      gClashType = &type;
      gClashName = row;
      const std::string name = std::string("Clashing") + type.name + row;
      EXPECT_EQ(fn.registerTransform(name.c_str(), MTypeId(++id), tableRow(type.name)->creator,
                                     initializeAfterAClash, HrdNodeMatrix::creator, HrdNodeMatrix::id),
                MStatus(MS::kFailure))
          << row;
      MStatus status;
      // A refused registration must leave no usable type behind, so creating a node under that
      // name has to fail too.
      MFnDependencyNode().create(name.c_str(), &status);
      EXPECT_FALSE(status) << row;
    }
  }
}

TEST_F(ActionGraphNodes, PullsReadTheStoredValuesAndRunNothing) {
  const MObject state = make("HrdState", "idle_state_1");
  const MObject shell = make("HrdActionShell", "walk_actionShell_1");
  const MObject story = make("HrdStoryList", "stroll_story_1");
  const MObject proxy = make("HrdActionProxy", "proxy1");
  // The state leads through the shell back into itself, so the pulls below also run through a loop
  // of connections.
  lead(state, shell, state, 0);
  ASSERT_TRUE(plug(state, "exitAction").setValue(true));
  ASSERT_TRUE(plug(shell, "weight").setValue(short(7)));
  ASSERT_TRUE(plug(story, "playMode").setValue(short(2)));
  for (const MObject& node : {state, shell, story, proxy}) {
    MFnDependencyNode fn(node);
    // Runs over the whole attribute list, the inherited transform attributes included, and pulls
    // each under its long and its short name.
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
      MFnAttribute attribute(fn.attribute(i));
      pullPlug(node, attribute.name());
      pullPlug(node, attribute.shortName());
    }
  }
  // A connection carries its source's value; nothing else changed, and nothing was reported.
  EXPECT_TRUE(plug(shell, "in").asBool());
  // The shell's output feeds this entry and was not set. The true at the shell's input is not
  // passed through to its output.
  EXPECT_FALSE(element(state, "entry", 0).asBool());
  EXPECT_EQ(plug(shell, "weight").asShort(), 7);
  EXPECT_EQ(plug(story, "playMode").asShort(), 2);
  // Relies on SetUp having cleared the log. The texts of both windows are printed when something
  // was reported.
  EXPECT_TRUE(mhost::loggedMessages().empty()) << mhost::scriptEditorText() << mhost::outputWindowText();
}

// States A and B; "walk" leads from A into B, "run" from B back into A, "idle" from A into A, and
// "walk" also blends into "run".
TEST_F(ActionGraphNodes, AWalkFromAStateMeetsTheShellsNextToIt) {
  const MObject a = make("HrdState", "A_state_1");
  const MObject b = make("HrdState", "B_state_1");
  const MObject walk = make("HrdActionShell", "walk_actionShell_1");
  const MObject run = make("HrdActionShell", "run_actionShell_1");
  const MObject idle = make("HrdActionShell", "idle_actionShell_1");
  // The order of the connections matters: the expected lists name the shells in the order in which
  // they were connected or in which their elements are numbered.
  lead(a, walk, b, 0);
  lead(b, run, a, 0);
  lead(a, idle, a, 1);
  connect(plug(walk, "output"), element(run, "blends", 0));

  using G = MItDependencyGraph;
  // The walk stops at the shells. State B, which lies behind "walk", is not met, so following the
  // graph further takes a new walk from the shell.
  EXPECT_EQ(walkFrom(a, G::kDownstream), (Names{"A_state_1", "walk_actionShell_1", "idle_actionShell_1"}));
  // "idle" appears both downstream and upstream of A because it leaves A and enters it again.
  EXPECT_EQ(walkFrom(a, G::kUpstream), (Names{"A_state_1", "run_actionShell_1", "idle_actionShell_1"}));
  EXPECT_EQ(walkFrom(b, G::kUpstream), (Names{"B_state_1", "walk_actionShell_1"}));
  // From a shell one step on: the states it leads into and the shells it blends into.
  EXPECT_EQ(walkFrom(walk, G::kDownstream), (Names{"walk_actionShell_1", "B_state_1", "run_actionShell_1"}));
  // "run" has two sources: B through its input and "walk" through blends[0].
  EXPECT_EQ(walkFrom(run, G::kUpstream), (Names{"run_actionShell_1", "B_state_1", "walk_actionShell_1"}));
}

TEST_F(ActionGraphNodes, AStoryIsReadUpToItsFirstInactiveStep) {
  const MObject story = make("HrdStoryList", "stroll_story_1");
  ASSERT_TRUE(plug(story, "interruptible").setValue(true));
  ASSERT_TRUE(plug(story, "playMode").setValue(short(-3)));  // any value but 0 is on
  // Step 3 is active and has a text, yet it lies behind the inactive step 2. The story must end
  // after two steps, not skip the gap and go on.
  const char* texts[] = {"walk", "...", "idle", "run"};
  const bool active[] = {true, true, false, true};
  for (unsigned j = 0; j < 4; ++j) {
    ASSERT_TRUE(element(story, "active", j).setValue(active[j]));
    ASSERT_TRUE(element(story, "playList", j).setValue(MString(texts[j])));
  }
  // Step 1 offers "run" (weight 3) and "jump" (weight 0: no weight set); "idle" after the empty
  // name is never offered.
  const MPlug names = element(story, "branchListArray", 1).child(0);
  // Names and weights are parallel arrays: weight i belongs to name i of the same step.
  const MPlug weights = element(story, "weightListArray", 1).child(0);
  ASSERT_TRUE(names.elementByLogicalIndex(0).setValue(MString("run")));
  ASSERT_TRUE(names.elementByLogicalIndex(1).setValue(MString("jump")));
  // Index 2 stays unset and reads as an empty name, which ends the candidates. "idle" at 3 and its
  // weight 8 are therefore not read.
  ASSERT_TRUE(names.elementByLogicalIndex(3).setValue(MString("idle")));
  ASSERT_TRUE(weights.elementByLogicalIndex(0).setValue(short(3)));
  ASSERT_TRUE(weights.elementByLogicalIndex(3).setValue(short(8)));
  // Candidates for step 3, which the reading does not reach.
  ASSERT_TRUE(
      element(story, "branchListArray", 3).child(0).elementByLogicalIndex(0).setValue(MString("walk")));

  const StoryListSettings settings = readStoryList(story);
  EXPECT_TRUE(settings.interruptible);
  EXPECT_TRUE(settings.playMode);
  // Fatal, since the steps are indexed below.
  ASSERT_EQ(settings.steps.size(), 2u);
  EXPECT_EQ(settings.steps[0].text, "walk");
  // Step 0 has no element in branchListArray. A missing element gives an empty list and does not
  // end the story.
  EXPECT_TRUE(settings.steps[0].candidates.empty());
  EXPECT_EQ(settings.steps[1].text, "...");
  ASSERT_EQ(settings.steps[1].candidates.size(), 2u);
  EXPECT_EQ(settings.steps[1].candidates[0].name, "run");
  EXPECT_EQ(settings.steps[1].candidates[0].weight, 3);
  EXPECT_EQ(settings.steps[1].candidates[1].name, "jump");
  // A candidate without a weight stays in the list with weight 0. Leaving it out is up to the
  // caller.
  EXPECT_EQ(settings.steps[1].candidates[1].weight, 0);
}

TEST_F(ActionGraphNodes, AProxyIsReadUpToItsFirstInactiveEntryAndAtMostFifty) {
  const MObject proxy = make("HrdActionProxy", "proxy1");
  for (unsigned j = 0; j < 60; ++j) {
    // Every entry but number 3 is active, so the first reading holds the three names before it.
    ASSERT_TRUE(element(proxy, "active", j).setValue(j != 3));
    ASSERT_TRUE(element(proxy, "playList", j).setValue(MString(("a" + std::to_string(j)).c_str())));
  }
  ActionProxySettings settings = readActionProxy(proxy);
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.playList, (Names{"a0", "a1", "a2"}));

  // With entry 3 on, all 60 are active and the limit decides: 50 entries, numbers 0 to 49, so the
  // last name is "a49".
  ASSERT_TRUE(element(proxy, "active", 3).setValue(true));
  // A disabled proxy still gives its play list. The caller has to look at `enabled` itself.
  ASSERT_TRUE(plug(proxy, "enable").setValue(false));
  settings = readActionProxy(proxy);
  EXPECT_FALSE(settings.enabled);
  ASSERT_EQ(settings.playList.size(), kMaxProxyEntries);
  EXPECT_EQ(settings.playList.back(), "a49");
}

TEST_F(ActionGraphNodes, AShellIsReadForItsGroups) {
  const MObject shell = make("HrdActionShell", "walk_actionShell_1");
  ASSERT_TRUE(plug(shell, "group").setValue(MString("locomotion")));
  ASSERT_TRUE(plug(shell, "bgroup").setValue(MString("upper")));
  ASSERT_TRUE(plug(shell, "weight").setValue(short(4)));
  const ActionShellSettings settings = readActionShell(shell);
  EXPECT_EQ(settings.group, "locomotion");
  EXPECT_EQ(settings.blendGroup, "upper");
  EXPECT_EQ(settings.weight, 4);
}

TEST_F(ActionGraphNodes, ReadingANodeOfAnotherTypeGivesAnEmptyRecord) {
  const MObject state = make("HrdState", "idle_state_1");
  // Two misuses: a node of the wrong type and a null object. Both must answer a record, not fail.
  for (const MObject& node : {state, MObject()}) {
    EXPECT_TRUE(readStoryList(node).steps.empty());
    EXPECT_FALSE(readStoryList(node).playMode);
    EXPECT_TRUE(readActionProxy(node).playList.empty());
    // A new proxy has `enable` on, so false here shows an empty record and not the attribute's
    // default.
    EXPECT_FALSE(readActionProxy(node).enabled);
    EXPECT_EQ(readActionShell(node).group, "");
  }
}

// A small graph with every kind of value set, the pending marks included.
class SavedActionGraph : public ActionGraphNodes {
 protected:
  void SetUp() override {
    // The base set-up comes first because it opens a new scene, which would drop nodes made before
    // it.
    ActionGraphNodes::SetUp();
    state_ = make("HrdState", "A_state_1");
    shell_ = make("HrdActionShell", "walk_actionShell_1");
    story_ = make("HrdStoryList", "stroll_story_1");
    proxy_ = make("HrdActionProxy", "proxy1");
    lead(state_, shell_, state_, 0);
    // The state and the shell are the two of these nodes whose types have the `ready` and `break`
    // attributes.
    for (const MObject& marked : {state_, shell_}) {
      ASSERT_TRUE(plug(marked, "ready").setValue(true));
      ASSERT_TRUE(plug(marked, "break").setValue(true));
    }
    // The values set from here on differ from what a new node holds, such as weight 4 against 1
    // and `enable` off against on. A scene that stores changed values has reason to write them.
    ASSERT_TRUE(plug(state_, "colorId").setValue(short(3)));
    ASSERT_TRUE(element(state_, "exitChoice", 2).setValue(0.5f));
    ASSERT_TRUE(plug(shell_, "group").setValue(MString("locomotion")));
    ASSERT_TRUE(plug(shell_, "weight").setValue(short(4)));
    ASSERT_TRUE(plug(story_, "interruptible").setValue(true));
    ASSERT_TRUE(element(story_, "active", 0).setValue(true));
    ASSERT_TRUE(element(story_, "playList", 0).setValue(MString("...")));
    // Element 1 is set while element 0 stays unset, so the saved text must keep the logical index.
    ASSERT_TRUE(
        element(story_, "branchListArray", 0).child(0).elementByLogicalIndex(1).setValue(MString("run")));
    ASSERT_TRUE(element(story_, "weightListArray", 0).child(0).elementByLogicalIndex(1).setValue(short(6)));
    ASSERT_TRUE(plug(proxy_, "enable").setValue(false));
    ASSERT_TRUE(element(proxy_, "playList", 1).setValue(MString("idle")));
  }
  MObject state_, shell_, story_, proxy_;
};

TEST_F(SavedActionGraph, ASavedSceneHoldsEverythingButThePendingMarks) {
  const std::string text = mhost::sceneText();
  for (const char* line : {
           "setAttr \"A_state_1.colorId\" 3;",
           "setAttr \"A_state_1.exitChoice[2]\" 0.5;",
           "setAttr \"walk_actionShell_1.group\" -type \"string\" \"locomotion\";",
           "setAttr \"walk_actionShell_1.weight\" 4;",
           "setAttr \"stroll_story_1.interruptible\" 1;",
           "setAttr \"stroll_story_1.active[0]\" 1;",
           "setAttr \"stroll_story_1.playList[0]\" -type \"string\" \"...\";",
           "setAttr \"stroll_story_1.branchListArray[0].branchList[1]\" -type \"string\" \"run\";",
           "setAttr \"stroll_story_1.weightListArray[0].weightList[1]\" 6;",
           "setAttr \"proxy1.enable\" 0;",
           "setAttr \"proxy1.playList[1]\" -type \"string\" \"idle\";",
           "connectAttr \"A_state_1.exitAction\" \"walk_actionShell_1.input\";",
           "connectAttr \"walk_actionShell_1.output\" \"A_state_1.entryAction[0]\";",
       }) {
    // Searches the whole text, so the order of the lines in the file does not matter.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The marks were set to true in SetUp, so they are missing because they are not storable and not
  // because they hold their defaults. The leading dot limits the search to attribute names.
  EXPECT_EQ(text.find(".ready"), std::string::npos) << text;
  EXPECT_EQ(text.find(".break"), std::string::npos) << text;
}

}  // namespace
}  // namespace throng
