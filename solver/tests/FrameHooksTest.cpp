#include "solver/FrameHooks.h"

#include "core/GlobalNode.h"
#include "core/SceneLookups.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>
#include <mayahost/Script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

using Lines = std::vector<std::string>;

// A settings node whose cmdMaster holds one Python and one MEL line per moment; the host's script
// runners are replaced by one recorder, so the order of the two languages shows.
class FrameHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("frameHooksTest");
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    global_ = MFnDependencyNode().create(HrdGlobal::typeName);
    const char* moments[] = {"start", "pre", "solved", "end"};
    for (unsigned i = 0; i < 4; ++i) {
      setScript(i, std::string("py ") + moments[i]);
      setScript(i + 4, std::string("mel ") + moments[i]);
    }
    setScript(kCmdMasterMelAfterPlacement, "mel placement");
    setScript(kCmdMasterPythonAfterPlacement, "py placement");
    switchHooks(true);
    mhost::setPythonRunner([this](const std::string& text, bool display, mhost::ScriptResult*) {
      ran_.push_back(text + (display ? " (echo)" : ""));
      return MStatus(MS::kSuccess);
    });
    mhost::setMelRunner([this](const std::string& text, bool display, mhost::ScriptResult*) {
      ran_.push_back(text + (display ? " (echo)" : ""));
      return MStatus(MS::kFailure);  // a failing script stops nothing
    });
  }
  void TearDown() override {
    mhost::setPythonRunner(nullptr);
    mhost::setMelRunner(nullptr);
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }

  MPlug element(const char* array, unsigned index) const {
    return MFnDependencyNode(global_).findPlug(array, false).elementByLogicalIndex(index);
  }
  void setScript(unsigned index, const std::string& text) {
    ASSERT_TRUE(element("cmdMaster", index).setValue(MString(text.c_str())));
  }
  void switchHooks(bool on) { ASSERT_TRUE(element("boolMaster", kBoolMasterSolverHooks).setValue(on)); }
  static void setTime(double frame) { ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(frame, MTime::kFilm))); }
  // One solver step's hooks at `frame`, as the step runs them around its work, with the brain's
  // start time 1.
  void step(double frame) {
    setTime(frame);
    runHooksBeforeFrame(global_, isFirstStepFrame(1));
    runHooksAfterFrame(global_);
  }

  MObject plugin_;
  MObject global_;
  Lines ran_;
};

TEST_F(FrameHooks, EachMomentRunsItsPythonThenItsMelWithoutEcho) {
  runStartFrameHook(global_);
  runPreFrameHook(global_);
  runSolvedFrameHook(global_);
  runEndFrameHook(global_);
  EXPECT_EQ(ran_, (Lines{"py start", "mel start", "py pre", "mel pre", "py solved", "mel solved", "py end",
                         "mel end"}));
}

TEST_F(FrameHooks, TheStartHookRunsOnTheFirstStepOnlyAndTheEndHookOnTheLastFrame) {
  ASSERT_TRUE(MAnimControl::setMinMaxTime(MTime(1.0, MTime::kFilm), MTime(4.0, MTime::kFilm)));
  ran_.clear();
  step(2);
  EXPECT_EQ(ran_, (Lines{"py start", "mel start", "py pre", "mel pre", "py solved", "mel solved"}));
  ran_.clear();
  step(3);
  EXPECT_EQ(ran_, (Lines{"py pre", "mel pre", "py solved", "mel solved"}));
  ran_.clear();
  step(4);
  EXPECT_EQ(ran_, (Lines{"py pre", "mel pre", "py solved", "mel solved", "py end", "mel end"}));
}

TEST_F(FrameHooks, TheEndHookTakesTheWholeFrameOfTheMaximumTime) {
  // Maximum time 100: the end hook runs after the frame at 100 (and within it), not at 99.
  ASSERT_TRUE(MAnimControl::setMaxTime(MTime(100.0, MTime::kFilm)));
  const struct {
    double frame;
    bool end;
  } rows[] = {{99, false}, {99.99, false}, {100, true}, {100.5, true}, {101, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame);
    setTime(row.frame);
    ran_.clear();
    runHooksAfterFrame(global_);
    EXPECT_EQ(ran_.size(), row.end ? 4u : 2u);
  }
}

TEST_F(FrameHooks, NothingRunsWhileTheHooksAreOffAndEmptyScriptsAreSkipped) {
  switchHooks(false);
  runHooksBeforeFrame(global_, true);
  runHooksAfterFrame(global_);
  EXPECT_TRUE(ran_.empty());

  switchHooks(true);
  setScript(kCmdMasterPythonBeforeFrame, "");
  setScript(kCmdMasterMelStartFrame, "");
  runHooksBeforeFrame(global_, true);
  EXPECT_EQ(ran_, (Lines{"py start", "mel pre"}));

  ran_.clear();
  runHooksBeforeFrame(MObject(), true);  // no settings node
  runEndFrameHook(MObject());
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace throng
