// The scene callbacks on small scenes of test doubles: the save guard and its notice, the groups
// shown for a save, the agent marked by a selection, the duplicate guard trimming the selection
// and the playback condition's switches. The texts are the system's own, written out here.

#include "CallbackDoubles.h"

#include "core/SceneGuard.h"

#include <maya/MGlobal.h>
#include <maya/MModelMessage.h>
#include <maya/MMessage.h>
#include <maya/MStringArray.h>

#include <algorithm>

namespace {

using doubles::Lines;
using doubles::trace;

const char* const kNotice =
    "Cannot directly save scene with mesh drive, you can choose:\n1. Clear them before saving.\n"
    "2. SAVE AS file, and then: Throng > Throng Global > Unlock save with Mesh Drive ";

class SceneGuardTest : public doubles::CallbackSceneTest {
 protected:
  static bool saveAllowed() {
    bool answer = false;
    throng::checkSaveWithMeshDrive(&answer);
    return answer;
  }
  static bool visible(const MObject& node) { return plug(node, "visibility").asBool(); }
  static Lines selectedNames() {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    MStringArray names;
    list.getSelectionStrings(names);
    Lines out;
    for (unsigned i = 0; i < names.length(); ++i) out.push_back(names[i].asChar());
    return out;
  }
  static void select(const Lines& names) {
    MSelectionList list;
    for (const std::string& n : names) ASSERT_TRUE(list.add(n.c_str())) << n;
    mhost::setActiveSelection(list);
  }
  static Lines warnings() { return mhost::loggedTexts(mhost::MessageKind::Warning); }
};

TEST_F(SceneGuardTest, SaveWithAMeshDriveGroupIsRefusedWithTheNoticeUnlessUnlocked) {
  const MObject global = node("HrdGlobal", "settings");
  dag("transform", "MDGGrp_agent1");
  EXPECT_FALSE(saveAllowed());
  const std::vector<mhost::DialogRecord> dialogs = mhost::dialogRecord();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Notice");
  EXPECT_EQ(dialogs[0].message, kNotice);
  EXPECT_TRUE(dialogs[0].buttons.empty());

  mhost::clearDialogRecord();
  ASSERT_TRUE(plug(global, "disableCB").setValue(true));
  EXPECT_TRUE(saveAllowed());
  EXPECT_TRUE(mhost::dialogRecord().empty());
}

TEST_F(SceneGuardTest, OnlyATransformWhoseNameBeginsWithTheMarkerBlocksASave) {
  // No settings node: the unlock switch reads as off.
  dag("transform", "crowd_MDGGrp_1");
  shapeUnder("locator", "MDGGrp_shape", "holder");
  EXPECT_TRUE(saveAllowed());
  // A group deep in the hierarchy is found too.
  dag("transform", "MDGGrp_deep", named("holder"));
  EXPECT_FALSE(saveAllowed());
}

TEST_F(SceneGuardTest, GroupsAndPlacementTransformsAreShownForTheFileAndHiddenAfterwardsWhenAgentsExist) {
  const MObject group = dag("HrdAgentGroup", "Agent_walker");
  const MObject place = shapeUnder("HrdPlace", "placeShape", "place1");
  const MObject placeTransform = named("place1");
  const MObject otherTransform = dag("transform", "other");
  for (const MObject& n : {group, placeTransform, otherTransform}) ASSERT_TRUE(plug(n, "visibility").setValue(false));

  throng::showGroupsBeforeSave();
  EXPECT_TRUE(visible(group));
  EXPECT_TRUE(visible(placeTransform));
  EXPECT_TRUE(visible(place)) << "the placement node itself keeps its value";
  EXPECT_FALSE(visible(otherTransform));

  // Without an agent in the scene they stay visible after the save.
  throng::hideGroupsAfterSave();
  EXPECT_TRUE(visible(group));
  EXPECT_TRUE(visible(placeTransform));

  shapeUnder("HrdAgent", "agent1", "agent1T");
  throng::hideGroupsAfterSave();
  EXPECT_FALSE(visible(group));
  EXPECT_FALSE(visible(placeTransform));
}

TEST_F(SceneGuardTest, SelectingAnAgentMarksItAloneAndAsksForItsBrainTrace) {
  const MObject global = node("HrdGlobal", "settings");
  const MObject first = shapeUnder("HrdAgent", "agent1", "agent1T");
  const MObject second = shapeUnder("HrdAgent", "agent2", "agent2T");
  ASSERT_TRUE(plug(first, "fMark").setValue(true));
  // On by default: a brain view that draws turns it off.
  ASSERT_TRUE(plug(global, "selectionCallback").setValue(false));

  select({"agent2T"});
  throng::onSelectionChanged();
  EXPECT_FALSE(plug(first, "fMark").asBool());
  EXPECT_TRUE(plug(second, "fMark").asBool());
  EXPECT_EQ(trace(), (Lines{"agent2._FeedbackMsg"}));
  EXPECT_EQ(mhost::pythonTexts(), (Lines{"HrdRefreshWindows()"}));

  // With the switch on, the marks are cleared but none is set and no trace is asked for.
  trace().clear();
  mhost::clearPythonTexts();
  ASSERT_TRUE(plug(global, "selectionCallback").setValue(true));
  select({"agent1T"});
  throng::onSelectionChanged();
  EXPECT_FALSE(plug(first, "fMark").asBool());
  EXPECT_FALSE(plug(second, "fMark").asBool());
  EXPECT_EQ(trace(), Lines());
  EXPECT_EQ(mhost::pythonTexts(), (Lines{"HrdRefreshWindows()"}));
}

TEST_F(SceneGuardTest, SelectingAnythingButAnAgentTransformMarksNothingAndStillRefreshes) {
  const MObject agent = shapeUnder("HrdAgent", "agent1", "agent1T");
  ASSERT_TRUE(plug(agent, "fMark").setValue(true));
  dag("transform", "plain");
  for (const Lines& selection : {Lines{"agent1"}, Lines{"plain"}, Lines{}}) {
    mhost::clearPythonTexts();
    select(selection);
    throng::onSelectionChanged();
    EXPECT_TRUE(plug(agent, "fMark").asBool()) << (selection.empty() ? "nothing" : selection[0]);
    EXPECT_EQ(mhost::pythonTexts(), (Lines{"HrdRefreshWindows()"}));
  }
  EXPECT_EQ(trace(), Lines());
}

class DuplicateGuardTest : public SceneGuardTest {
 protected:
  void SetUp() override {
    SceneGuardTest::SetUp();
    callback_ = MModelMessage::addBeforeDuplicateCallback([](void*) { throng::onBeforeDuplicate(); });
  }
  void TearDown() override {
    MMessage::removeCallback(callback_);
    SceneGuardTest::TearDown();
  }
  MCallbackId callback_ = 0;
};

TEST_F(DuplicateGuardTest, AGroupHoldingAnAgentIsLeftOutAndTheCleanItemsAreCopied) {
  const MObject crowd = dag("transform", "crowd");
  shapeUnder("HrdAgent", "agent1", "agent1T", crowd);
  MGlobal::executeCommand("polyCube -n box");
  node("HrdGlobal", "settings");
  select({"crowd", "box", "settings"});
  MStringArray copies;
  ASSERT_TRUE(MGlobal::executeCommand("duplicate", copies));
  ASSERT_EQ(copies.length(), 1u);
  EXPECT_EQ(copies[0], "box1");
  EXPECT_TRUE(named("crowd1").isNull());
  EXPECT_EQ(warnings(), (Lines{"Do not duplicate Agent, some Place or Road Node"}));
}

TEST_F(DuplicateGuardTest, RoadsAreRefusedAndPlacesOnlyWhileTheSettingsAllowThem) {
  const MObject global = node("HrdGlobal", "settings");
  shapeUnder("HrdRoad", "roadShape", "road1");
  shapeUnder("HrdPlace", "placeShape", "place1");
  dag("transform", "plain");

  select({"road1", "place1", "plain"});
  throng::onBeforeDuplicate();
  EXPECT_EQ(selectedNames(), (Lines{"plain"}));

  ASSERT_TRUE(plug(global, "boolMaster").elementByLogicalIndex(4).setValue(true));
  mhost::clearLog();
  select({"road1", "place1", "plain"});
  throng::onBeforeDuplicate();
  EXPECT_EQ(selectedNames(), (Lines{"place1", "plain"}));
  EXPECT_EQ(warnings().size(), 1u);

  // Nothing refused: the selection, dependency nodes included, is left as it was.
  mhost::clearLog();
  select({"place1", "settings"});
  throng::onBeforeDuplicate();
  EXPECT_EQ(selectedNames(), (Lines{"place1", "settings"}));
  EXPECT_EQ(warnings(), Lines());
}

TEST_F(DuplicateGuardTest, WithoutSettingsNodePlacementNodesAreRefused) {
  shapeUnder("HrdPlace", "placeShape", "place1");
  select({"placeShape"});
  throng::onBeforeDuplicate();
  EXPECT_EQ(selectedNames(), Lines());
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(SceneGuardTest, PlaybackSwitchesThePlaybackFlagAndClearsEveryBrainsRecordingFlagWhenItStops) {
  const MObject global = node("HrdGlobal", "settings");
  const MObject brains[] = {node("HrdBrain", "brain1"), node("HrdBrain", "brain2")};
  for (const MObject& b : brains) ASSERT_TRUE(plug(b, "recordClean").setValue(true));

  throng::onPlaybackCondition(true);
  EXPECT_TRUE(plug(global, "enableIDCM").asBool());
  EXPECT_EQ(mhost::pythonTexts(), (Lines{"HrdTryToTurnOffFeedback()"}));
  EXPECT_TRUE(plug(brains[0], "recordClean").asBool());

  mhost::clearPythonTexts();
  throng::onPlaybackCondition(false);
  EXPECT_FALSE(plug(global, "enableIDCM").asBool());
  for (const MObject& b : brains) EXPECT_FALSE(plug(b, "recordClean").asBool());
  EXPECT_EQ(mhost::pythonTexts(), Lines());
}

}  // namespace
