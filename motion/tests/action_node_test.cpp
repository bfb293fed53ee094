// The action node: its attributes, and the clip that agents fetch from it once and share.

#include "motion/ActionNode.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Access.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using throng::ActionClipData;
using throng::HrdAction;
using Lines = std::vector<std::string>;

// registerTransform needs a matrix creator along with the matrix type's id. The plain base class
// is enough for these tests.
MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

// Registers the action type alone, without the rest of the plug-in, so that a clip's reads,
// building and clearing can be watched on single nodes.
class ActionNode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new MObject(mhost::makeInProcessPlugin("actionNodeTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(HrdAction::typeName, HrdAction::id, HrdAction::creator,
                                     HrdAction::initialize, makeMatrix, MTypeId(1140874)));
  }
  static void TearDownTestSuite() {
    // Nodes of the type leave the scene before the plug-in that registered it is retired.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }
  void SetUp() override {
    mhost::Scene::current().newScene();
    // A global that the fetch consults when it builds a clip: with 1 the stored scales are read,
    // with 0 the clip takes unit scales. TearDown sets it back to 0 for other suites.
    throng::cacheScaleFlag = 1;
  }
  void TearDown() override {
    // The observer may hold references to a test's local variables, so it must not outlast the
    // test.
    mhost::Scene::current().plugReadObserver = nullptr;
    throng::cacheScaleFlag = 0;
  }

  static MObject action(const char* name = "walk_action_1") {
    MFnDependencyNode fn;
    MObject node = fn.create(HrdAction::typeName, name);
    EXPECT_FALSE(node.isNull());
    return node;
  }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  // Value i goes to element i. Elements beyond the list keep what they had.
  static void setElements(const MPlug& array, const std::vector<float>& values) {
    for (unsigned int i = 0; i < values.size(); ++i)
      ASSERT_TRUE(array.elementByLogicalIndex(i).setValue(values[i]));
  }
  // The per-frame attributes are arrays of compounds: the element is the frame, and its child 0 is
  // the array of that frame's values.
  static MPlug frameValues(const MObject& node, const char* compound, unsigned int frame) {
    return plug(node, compound).elementByLogicalIndex(frame).child(0);
  }
  // Gives the node object itself, so a test can look at the held clip without fetching. The cast
  // is unchecked: the node must be of the action type.
  static const HrdAction& held(const MObject& node) {
    return *static_cast<HrdAction*>(MFnDependencyNode(node).userNode());
  }

  // A clip of two frames for two bones (the root and one bone below it), with custom values for
  // the second bone: two per frame, of which frame 0 stores one and frame 1 three.
  static MObject twoBoneClip() {
    MObject node = action();
    plug(node, "length").setValue(static_cast<short>(2));
    // One flat array with six values per frame, so value i of frame f sits at 6f + i. The 91 at
    // index 10 is value 4 of frame 1.
    setElements(plug(node, "agentData"), {0, 0, 1, 0, 90, 0, 0, 0, 2, 0, 91, 0});
    for (unsigned int f = 0; f < 2; ++f) {
      std::vector<float> channels, scales;
      // The number tells where it came from: value v of frame f is 100f + v. Bone 1 of frame 1
      // therefore starts at 106.
      for (int v = 0; v < 12; ++v) channels.push_back(static_cast<float>(100 * f + v));
      // Scales are 2 in frame 0 and 3 in frame 1. Neither is 1, so a clip with unit scales can be
      // told from one that read them.
      for (int v = 0; v < 6; ++v) scales.push_back(2.0f + static_cast<float>(f));
      setElements(frameValues(node, "actionDataArray", f), channels);
      setElements(frameValues(node, "scaleDataArray", f), scales);
    }
    setElements(frameValues(node, "customDataArray", 0), {5});
    setElements(frameValues(node, "customDataArray", 1), {6, 7, 8});
    // Counts per bone: none for the first and two for the second, so a frame should hold two
    // custom values. Frame 0 falls short by one and frame 1 has one too many.
    plug(node, "customDataNums").elementByLogicalIndex(0).setValue(static_cast<short>(0));
    plug(node, "customDataNums").elementByLogicalIndex(1).setValue(static_cast<short>(2));
    plug(node, "boneNameList").elementByLogicalIndex(0).setValue(MString("hips"));
    plug(node, "boneNameList").elementByLogicalIndex(1).setValue(MString("spine"));
    plug(node, "matchName").setValue(true);
    return node;
  }

  static MObject* plugin_;
};
MObject* ActionNode::plugin_ = nullptr;

TEST_F(ActionNode, HasEveryAttributeOfItsTable) {
  const throng::AttrTable table = HrdAction::attributeTable();
  EXPECT_EQ(throng::tableProblems(table), Lines());
  EXPECT_EQ(throng::compareWithTable(action(), table), Lines());
  // Pinned together with the first and last names, so that a row lost, added or moved at the ends
  // is noticed.
  EXPECT_EQ(table.size(), 72u);
  EXPECT_EQ(std::string(table[0].longName), "EntryMsg");
  EXPECT_EQ(std::string(table[table.size() - 1].longName), "linkAction");
}

TEST_F(ActionNode, ANewNodeHoldsTheDefaults) {
  MObject node = action();
  EXPECT_FLOAT_EQ(plug(node, "rate").asFloat(), 1.0f);
  EXPECT_EQ(plug(node, "length").asShort(), 0);
  EXPECT_TRUE(plug(node, "isCycle").asBool());
  EXPECT_FLOAT_EQ(plug(node, "tout").asFloat(), 0.8f);
  EXPECT_EQ(plug(node, "exitNum").asShort(), 2);
  EXPECT_EQ(plug(node, "ryState").asShort(), 1);
  EXPECT_FLOAT_EQ(frameValues(node, "scaleDataArray", 3).elementByLogicalIndex(4).asFloat(), 1.0f);
  // An element that was not set answers the attribute's default, as does the scale above.
  EXPECT_EQ(plug(node, "ikLevel").elementByLogicalIndex(2).asShort(), 2);
  // Creating a node builds no clip. That waits for the first fetch.
  EXPECT_FALSE(held(node).clip().cached);
}

// Two agents of the same bone count play the same action: the first fetch reads every element of
// the clip attributes once and builds the clip, the second is answered from memory.
TEST_F(ActionNode, AClipFetchedByTwoAgentsIsBuiltOnceAndShared) {
  MObject node = twoBoneClip();
  std::map<std::string, int> reads;
  mhost::Scene::current().plugReadObserver = [&reads](const mhost::PlugRef& p) {
    // The key is the plug's long name without the node but with its indices, so each array element
    // is counted by itself.
    reads[mhost::plugFor(p).partialName(false, false, false, false, false, true).asChar()]++;
  };
  ActionClipData first, second;
  // The second argument is the agent's last bone index, not a count: 1 means two bones.
  throng::fetchActionClip(node, 1, &first);
  // A copy, because the observer goes on adding to `reads` during the second fetch.
  const std::map<std::string, int> afterFirst = reads;
  throng::fetchActionClip(node, 1, &second);

  ASSERT_NE(first.clip, nullptr);
  EXPECT_EQ(first.clip, second.clip);
  // The answer points into the node, which keeps the clip. The agents share that object and get no
  // copy.
  EXPECT_EQ(first.clip, &held(node).clip());
  EXPECT_EQ(second.frameCount, 2);
  EXPECT_EQ(second.matchByName, 1);
  EXPECT_EQ(second.lastBoneIndex, 1);

  // 12 root values, 12 channels and 6 scales per frame, 1 + 3 custom values, 2 counts and 2
  // names, each read once; `length` and `matchName` once; `isCached` read and `_FetchMsg` pulled
  // once per fetch.
  int elementReads = 0;
  for (const auto& entry : reads) {
    if (entry.first == "isCached" || entry.first == "_FetchMsg") continue;
    EXPECT_EQ(entry.second, 1) << entry.first;
    elementReads += entry.second;
  }
  // 12 + 36 + 4 + 2 + 2 + 2 = 58, where the last 2 stands for `length` and `matchName`.
  EXPECT_EQ(elementReads, 12 + 2 * (12 + 6) + 4 + 2 + 2 + 2);
  EXPECT_EQ(reads["isCached"], 2);
  EXPECT_EQ(reads["_FetchMsg"], 2);
  EXPECT_EQ(afterFirst.size(), reads.size()) << "the second fetch reads nothing but isCached";
  EXPECT_TRUE(plug(node, "isCached").asBool());

  const throng::ActionClipCache& clip = *second.clip;
  EXPECT_EQ(clip.rootAt(1)[4], 91.0f);
  EXPECT_EQ(clip.channelsAt(1, 1)[0], 106.0f);
  EXPECT_EQ(clip.scaleAt(1, 0)[2], 3.0f);
  EXPECT_EQ(clip.customDataCounts, (std::vector<short>{0, 2}));
  // Frame 0 is filled up with 0 to the two values the counts ask for, while frame 1 keeps its
  // third value.
  EXPECT_EQ(clip.customValues, (std::vector<std::vector<float>>{{5, 0}, {6, 7, 8}}));
  EXPECT_EQ(clip.boneNames, (std::vector<std::string>{"hips", "spine"}));
}

TEST_F(ActionNode, AnAgentWithMoreBonesIsAnsweredWithinTheClip) {
  MObject node = twoBoneClip();
  ActionClipData small, large;
  // The order matters: the first fetch fixes the clip at two bones, and the larger agent then
  // meets that clip.
  throng::fetchActionClip(node, 1, &small);
  throng::fetchActionClip(node, 5, &large);
  ASSERT_EQ(large.clip, small.clip);
  EXPECT_EQ(large.lastBoneIndex, 5);
  EXPECT_EQ(large.clip->boneCount(), 2) << "the clip keeps the bone count it was built for";
  // The agent has six bones and the clip two, so two are shared. Loops over bones must stop there,
  // since a bone past the clip answers null.
  EXPECT_EQ(large.sharedBoneCount(), 2);
  EXPECT_EQ(large.clip->channelsAt(0, 2), nullptr);
}

TEST_F(ActionNode, AClipFetchedWithoutScalesKeepsUnitScalesUntilItIsCleared) {
  MObject node = twoBoneClip();
  throng::cacheScaleFlag = 0;
  ActionClipData answer;
  throng::fetchActionClip(node, 1, &answer);
  // The node stores 3 for this frame, so 1 shows that the stored scales were not read.
  EXPECT_EQ(answer.clip->scaleAt(1, 1)[0], 1.0f);
  throng::cacheScaleFlag = 1;
  throng::fetchActionClip(node, 1, &answer);
  EXPECT_EQ(answer.clip->scaleAt(1, 1)[0], 1.0f) << "the held clip answers";

  // Cleared while `isCached` stays on: the next fetch finds no clip and sends a request.
  throng::pullPlug(node, "_ClearActionMsg");
  EXPECT_FALSE(held(node).clip().cached);
  throng::fetchActionClip(node, 1, &answer);
  ASSERT_NE(answer.clip, nullptr);
  // The clip is built anew with the flag on and now takes the stored 3.
  EXPECT_EQ(answer.clip->scaleAt(1, 1)[0], 3.0f);
}

// A pull of `_FetchMsg` that no requester prepared (a script reading it, `isCached` set by hand on
// a node that holds no clip) builds nothing and answers nothing.
TEST_F(ActionNode, AFetchWithoutARequestAnswersNothing) {
  MObject node = twoBoneClip();
  // A plain read of the plug, with no mailbox filled.
  plug(node, "_FetchMsg").asBool();
  EXPECT_FALSE(held(node).clip().cached);

  ActionClipData answer;
  {
    // Offers a place for the answer but sends no request. The braces withdraw it again before the
    // proper fetch below.
    throng::MailboxScope<ActionClipData> scope(throng::actionFetchResult, &answer);
    throng::pullPlug(node, "famg");
  }
  EXPECT_EQ(answer.clip, nullptr);
  EXPECT_FALSE(held(node).clip().cached);

  // The requester that trusts `isCached` still gets the clip: it sends a request when the node
  // answers nothing.
  plug(node, "isCached").setValue(true);
  throng::fetchActionClip(node, 1, &answer);
  ASSERT_NE(answer.clip, nullptr);
  EXPECT_EQ(answer.clip->frameCount, 2);
}

TEST_F(ActionNode, OtherPullsAndRepeatedClearsChangeNothing) {
  MObject node = twoBoneClip();
  // Clearing a node that holds no clip must be harmless, and so must a second clear.
  throng::pullPlug(node, "_ClearActionMsg");
  throng::pullPlug(node, "_ClearActionMsg");
  EXPECT_FALSE(held(node).clip().cached);
  ActionClipData answer;
  throng::fetchActionClip(node, 1, &answer);
  // Reading other attributes must not drop the clip that the fetch has just built.
  for (const char* name : {"EntryMsg", "rate", "txState", "length"}) plug(node, name).asDouble();
  EXPECT_TRUE(held(node).clip().cached);
  throng::pullPlug(node, "_ClearActionMsg");
  throng::pullPlug(node, "_ClearActionMsg");
  EXPECT_FALSE(held(node).clip().cached);
  EXPECT_EQ(held(node).clip().boneCount(), 0);
}

TEST_F(ActionNode, ANodeNeverFilledHoldsNoFrames) {
  MObject node = action();
  ActionClipData answer;
  throng::fetchActionClip(node, 3, &answer);
  ASSERT_NE(answer.clip, nullptr);
  EXPECT_EQ(answer.frameCount, 0);
  // Last bone index 3 gives four bones. The count comes from the asking agent and not from the
  // node, which has no bone data.
  EXPECT_EQ(answer.clip->boneCount(), 4);
  // With no frames even an existing bone has no channels, so the null must be checked for.
  EXPECT_EQ(answer.clip->channelsAt(0, 0), nullptr);
  EXPECT_EQ(answer.clip->boneNames, std::vector<std::string>(4));

  // A node of another type answers nothing.
  ActionClipData none;
  throng::fetchActionClip(MFnDependencyNode().create("transform"), 3, &none);
  EXPECT_EQ(none.clip, nullptr);
}

TEST_F(ActionNode, TheBaseNameIsTheNameBeforeTheMarker) {
  // The marker starts at position 4 and the text before it is the answer. In the next two names it
  // starts at 0 and at 1, and the whole name comes back.
  EXPECT_EQ(throng::actionBaseName(action("walk_action_01")), MString("walk"));
  EXPECT_EQ(throng::actionBaseName(action("_action_run")), MString("_action_run"));
  EXPECT_EQ(throng::actionBaseName(action("a_action_run")), MString("a_action_run"));
  EXPECT_EQ(throng::actionBaseName(action("jump")), MString("jump"));
  EXPECT_EQ(throng::actionBaseName(MObject()), MString());
}

}  // namespace
