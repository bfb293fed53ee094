#pragma once
// Scenes for the cache layer's host tests: the whole plug-in loaded in the test process, the small
// test crowd of the examples (one walker type with a three-joint rig hips, spine, head) placed by
// MEL, a fresh folder for the files of each test, and the agents in the agent order of the cache.

#include "agent/AgentNode.h"
#include "agent/BoneNode.h"
#include "cache/AgentCacheRecord.h"
#include "cache/AgentCacheFiles.h"
#include "core/Mailboxes.h"
#include "plugin/PluginEntry.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Progress.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/TimeControl.h>

#include <HostLookups.h>
#include <ThrongInProcess.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cachetest {

using throngtest::named;
using Lines = std::vector<std::string>;

inline MPlug plugOf(const std::string& node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}

inline throng::HrdAgent& agentOf(const MObject& node) {
  return *static_cast<throng::HrdAgent*>(MFnDependencyNode(node).userNode());
}

/// Little-endian 32-bit floats, written or read whole.
inline void writeFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(4 * values.size()));
}
inline std::vector<float> readFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / 4);
  if (!values.empty()) std::copy(bytes.begin(), bytes.begin() + 4 * values.size(), reinterpret_cast<char*>(values.data()));
  return values;
}

/// Every bone of the agent (record order) and its transform posed from `seed`: bone i translated
/// by seed + (i + k) / 2 and turned by 3 seed + 10 i + k degrees about axis k.
inline void poseAgent(const MObject& node, float seed) {
  throng::HrdAgent& agent = agentOf(node);
  int i = 0;
  for (throng::BoneNode* bone : throng::bonesInRecordOrder(agent.skeleton())) {
    for (int k = 0; k < 3; ++k) {
      bone->translate[k] = seed + static_cast<float>(i + k) * 0.5f;
      bone->rotate[k] = seed * 3.0f + static_cast<float>(10 * i + k);
    }
    ++i;
  }
  MFnTransform(MFnDagNode(node).parent(0)).setTranslation(MVector(seed, 0.0, -seed), MSpace::kTransform);
}

class CacheScene : public ::testing::Test {
 public:
  /// Runs MEL text and answers its result; fails the test (with the script editor) when it fails.
  static mhost::ScriptResult melResult(const std::string& text) {
    mhost::ScriptResult result;
    EXPECT_TRUE(mhost::runMelText(text, false, &result)) << text << "\n" << mhost::scriptEditorText();
    return result;
  }
  /// Runs MEL text; fails the test (with the script editor) when it fails.
  static void mel(const std::string& text) {
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << text << "\n" << mhost::scriptEditorText();
  }
  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static Lines warnings() { return mhost::loggedTexts(mhost::MessageKind::Warning); }

 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    mhost::resetProgressWindow();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    plugin_ = mhost::makeInProcessPlugin("cacheTests");
    ASSERT_TRUE(throngtest::initializeThrongInProcess(plugin_)) << mhost::scriptEditorText();
    char pattern[] = "/tmp/throng_cache_testXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    throng::cacheScaleFlag = 0;
    throng::skipRigMatchFlag = 0;
    throng::fetchModeFlag = 0;
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetProgressWindow();
    mhost::resetTimeState();
    std::filesystem::remove_all(folder_);
  }

  /// The small test crowd with `count` agents, playback range 1 to 100.
  static void smallCrowd(int count) {
    std::ifstream in(std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel");
    const std::string procedures((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mel(procedures);
    mel("smallCrowd " + std::to_string(count) + " {};");
  }
  /// The agents in the agent order of the cache files.
  static MObjectArray agents() {
    MObjectArray agents, emitters;
    throng::collectCacheNodes(false, &agents, &emitters);
    return agents;
  }
  /// Moves the host's time to `frame`: the time change and force update run as in the host.
  static void goTo(double frame) { ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit()))); }

  std::string file(const std::string& name) const { return folder_ + "/" + name; }

  MObject plugin_;
  std::string folder_;
};

}  // namespace cachetest
