#pragma once
// The whole plug-in loaded into the test process, a fresh scene per test, MEL to build it, and
// the RenderMan Interface recorder to see what the export objects emit.

#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <HostLookups.h>
#include <ProgramRuns.h>
#include <ThrongInProcess.h>
#include <gtest/gtest.h>
#include <ri.h>
#include <rihost/Context.h>

#include <string>
#include <vector>

namespace rendertest {

using Lines = std::vector<std::string>;
using throngtest::named;

inline MDagPath pathOf(const std::string& name) {
  MDagPath path;
  MDagPath::getAPathTo(named(name), path);
  return path;
}

/// The requests `emit` sends, recorded.
template <typename Emit>
std::vector<rihost::RibRequest> recordCalls(Emit emit) {
  rihost::RiRecorder recorder;
  EXPECT_TRUE(rihost::beginRecording(recorder));
  emit();
  RiEnd();
  return recorder.calls();
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    plugin_ = mhost::makeInProcessPlugin("renderTests");
    ASSERT_TRUE(throngtest::initializeThrongInProcess(plugin_)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
  }

  /// Runs MEL text; fails the test (with the script editor) when it fails.
  static void mel(const std::string& text) {
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << text << "\n" << mhost::scriptEditorText();
  }
  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static Lines warnings() { return mhost::loggedTexts(mhost::MessageKind::Warning); }
  static Lines printed() { return mhost::loggedTexts(mhost::MessageKind::Print); }

  MObject plugin_;
};

}  // namespace rendertest
