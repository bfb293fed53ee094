// The frame driver on the host's own time changes: which nodes it pulls and sets, in which order,
// and what each setting of the settings node and the brain switches off. The brain, the brain-post
// node, the mesh drive and the agents are test doubles (CallbackDoubles.h) that record the pulls.

#include "CallbackDoubles.h"

#include "core/FrameDriver.h"
#include "core/Mailboxes.h"

#include <maya/MDGMessage.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>

#include <functional>
#include <ostream>

namespace {

using doubles::Lines;
using doubles::trace;

void timeChanged(MTime& time, void*) {
  throng::onTimeChanged(time);
}
void forceUpdate(MTime&, void*) {
  throng::onForceUpdate();
}

Lines gCharacterDrives;
void recordCharacterDrive(int agentIndex, const MObject& global, const MObject& brain) {
  gCharacterDrives.push_back(std::to_string(agentIndex) + " " + doubles::nameOf(global) + " " +
                             doubles::nameOf(brain));
}

class FrameDriverTest : public doubles::CallbackSceneTest {
 protected:
  void SetUp() override {
    CallbackSceneTest::SetUp();
    timeId_ = MDGMessage::addTimeChangeCallback(timeChanged);
    forceId_ = MDGMessage::addForceUpdateCallback(forceUpdate);
    gCharacterDrives.clear();
    throng::setCharacterCacheDriver(recordCharacterDrive);
  }
  void TearDown() override {
    MMessage::removeCallback(timeId_);
    MMessage::removeCallback(forceId_);
    throng::setCharacterCacheDriver(nullptr);
    CallbackSceneTest::TearDown();
  }

  // The full scene: settings, a mesh drive, a brain, a brain-post node and five agents, made in an
  // order that is not the order of the pulls.
  void buildScene() {
    post_ = node("HrdBrainPost", "post");
    for (const char* name : {"agentA", "agentB", "agentC", "agentD", "agentE"})
      shapeUnder("HrdAgent", name, (std::string(name) + "T").c_str());
    brain_ = node("HrdBrain", "brain");
    meshDrive_ = node("HrdMeshDrive", "meshDrive");
    global_ = node("HrdGlobal", "settings");
  }
  static void changeTo(double frame) { ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit()))); }

  MCallbackId timeId_ = 0;
  MCallbackId forceId_ = 0;
  MObject global_, brain_, post_, meshDrive_;
};

TEST_F(FrameDriverTest, EachTimeChangeDrivesMeshesThenSolverThenPostStep) {
  buildScene();
  for (double frame : {1.0, 2.0, 3.0, 7.0}) changeTo(frame);
  // The post step sees the time the time change handed it.
  EXPECT_EQ(trace(), (Lines{"meshDrive._DriveMsg", "brain.outTime 1", "post.output 1",  //
                            "meshDrive._DriveMsg", "brain.outTime 2", "post.output 2",  //
                            "meshDrive._DriveMsg", "brain.outTime 3", "post.output 3",  //
                            "meshDrive._DriveMsg", "brain.outTime 7", "post.output 7"}));
  EXPECT_EQ(plug(brain_, "inTime").asMTime().as(MTime::uiUnit()), 7.0);
}

TEST_F(FrameDriverTest, OnlyTheFirstNodeOfEachKindIsDriven) {
  buildScene();
  node("HrdMeshDrive", "laterMeshDrive");
  node("HrdBrainPost", "laterPost");
  node("HrdBrain", "laterBrain");
  changeTo(4);
  EXPECT_EQ(trace(), (Lines{"meshDrive._DriveMsg", "brain.outTime 4", "post.output 4"}));
}

// What one time change to frame 5 pulls with one setting changed from the full scene.
struct SwitchCase {
  const char* name;
  std::function<void(FrameDriverTest*)> change;
  Lines pulls;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameDriverSwitches : public FrameDriverTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(FrameDriverSwitches, PullOnlyWhatTheSettingsAllow) {
  buildScene();
  GetParam().change(this);
  trace().clear();
  changeTo(5);
  EXPECT_EQ(trace(), GetParam().pulls);
}

void setFlag(const char* node, const char* attribute, bool on) {
  ASSERT_TRUE(doubles::CallbackSceneTest::plug(doubles::CallbackSceneTest::named(node), attribute).setValue(on));
}
void setShort(const char* node, const char* attribute, short value) {
  ASSERT_TRUE(doubles::CallbackSceneTest::plug(doubles::CallbackSceneTest::named(node), attribute).setValue(value));
}
void remove(const char* node) {
  ASSERT_TRUE(MGlobal::executeCommand(MString("delete ") + node));
}

const SwitchCase kSwitchCases[] = {
    {"NothingChanged", [](FrameDriverTest*) {}, {"meshDrive._DriveMsg", "brain.outTime 5", "post.output 5"}},
    {"NoSettingsNode", [](FrameDriverTest*) { remove("settings"); }, {}},
    {"SolverRight", [](FrameDriverTest*) { setFlag("settings", "solverRight", true); }, {}},
    {"ManualMeshDrive",
     [](FrameDriverTest*) { setFlag("settings", "manualMeshDrive", true); },
     {"brain.outTime 5", "post.output 5"}},
    {"Paused", [](FrameDriverTest*) { setFlag("brain", "pause", true); }, {"meshDrive._DriveMsg"}},
    {"NoBrain", [](FrameDriverTest*) { remove("brain"); }, {"meshDrive._DriveMsg"}},
    {"NoMeshDrive", [](FrameDriverTest*) { remove("meshDrive"); }, {"brain.outTime 5", "post.output 5"}},
    {"NoBrainPost", [](FrameDriverTest*) { remove("post"); }, {"meshDrive._DriveMsg", "brain.outTime 5"}},
    // Single-agent cache mode: the third agent of the locator walk instead of the post step.
    {"SingleCacheAgent2",
     [](FrameDriverTest*) { setShort("brain", "singleCacheId", 2); },
     {"meshDrive._DriveMsg", "brain.outTime 5", "agentC._DriveOneMsg"}},
    {"SingleCacheAgent7",
     [](FrameDriverTest*) { setShort("brain", "singleCacheId", 7); },
     {"meshDrive._DriveMsg", "brain.outTime 5"}},
    {"CharacterModeWithoutCharacter",
     [](FrameDriverTest*) { setFlag("brain", "enableChar", true); },
     {"meshDrive._DriveMsg", "brain.outTime 5"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameDriverSwitches, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// The driver's nodes are those of the scene at each time change: one deleted or added since the
// last frame is followed, the first of each kind still winning.
TEST_F(FrameDriverTest, NodesDeletedOrAddedBetweenFramesAreFollowed) {
  buildScene();
  changeTo(1);
  remove("brain");
  remove("meshDrive");
  node("HrdBrain", "newBrain");
  node("HrdBrain", "laterBrain");
  trace().clear();
  changeTo(2);
  node("HrdMeshDrive", "newMeshDrive");
  changeTo(3);
  EXPECT_EQ(trace(), (Lines{"newBrain.outTime 2", "post.output 2",  //
                            "newMeshDrive._DriveMsg", "newBrain.outTime 3", "post.output 3"}));
}

TEST_F(FrameDriverTest, PauseKeepsTheTimesTheSolverAndPostStepLastSaw) {
  buildScene();
  changeTo(3);
  setFlag("brain", "pause", true);
  changeTo(9);
  EXPECT_EQ(plug(brain_, "inTime").asMTime().as(MTime::uiUnit()), 3.0);
  EXPECT_EQ(plug(post_, "input").asMTime().as(MTime::uiUnit()), 3.0);
}

TEST_F(FrameDriverTest, CharacterModeDrivesTheCharacterOfCharIdInsteadOfThePostStep) {
  buildScene();
  setFlag("brain", "enableChar", true);
  setShort("brain", "charId", 3);
  trace().clear();
  changeTo(6);
  EXPECT_EQ(trace(), (Lines{"meshDrive._DriveMsg", "brain.outTime 6"}));
  EXPECT_EQ(gCharacterDrives, (Lines{"3 settings brain"}));
  // The single-agent mode wins over the character mode.
  setShort("brain", "singleCacheId", 0);
  trace().clear();
  changeTo(7);
  EXPECT_EQ(trace(), (Lines{"meshDrive._DriveMsg", "brain.outTime 7", "agentA._DriveOneMsg"}));
  EXPECT_EQ(gCharacterDrives.size(), 1u);
}

TEST_F(FrameDriverTest, ASampledTimeReachesTheMeshesAndTheSolverButNoPostStep) {
  buildScene();
  setShort("brain", "singleCacheId", 0);
  {
    throng::LiveStepHold held;
    changeTo(4);
  }
  changeTo(5);
  EXPECT_EQ(trace(), (Lines{"meshDrive._DriveMsg", "brain.outTime 4",  //
                            "meshDrive._DriveMsg", "brain.outTime 5", "agentA._DriveOneMsg"}));
}

}  // namespace
