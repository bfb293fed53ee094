// The caches that carry a simulated crowd to single characters and to the mesh drive, on the
// small test crowd: the host program writes the joint caches of frames 1 to 10 from MEL and reads
// the type list back; and one agent, loaded from the crowd's agent cache files as the render
// export's conversion loads it, is played alone frame by frame through the force update while
// the others stay still.

#include "HostRunFolder.h"

#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "agent/BoneNode.h"
#include "cache/AgentCacheFiles.h"
#include "cache/AgentCacheRecord.h"
#include "core/Mailboxes.h"

#include <ProgramRuns.h>
#include <ThrongInProcess.h>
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
#include <mayahost/TimeControl.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<float> cacheFloatsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(&values[i], &bytes[4 * i], 4);
  return values;
}

void writeCacheFloatsTo(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(4 * values.size()));
}

std::string characterCachesCrowdScript() {
  return std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel";
}

class JointCachesThroughHost : public HostRunFolderTest {};

TEST_F(JointCachesThroughHost, MelWritesTheFramesOfAPlacedCrowdAndReadsTheTypeListBack) {
  const std::string mel = "smallCrowd 3 {\"tx 1\"}; setAttr -type \"string\" throngGlobal.outMD2Folder \"" + folder_ +
                          "\"; setAttr -type \"string\" throngGlobal.outMD2Name \"crowd\"; HrdMakeJointCacheCmd -am 0;"
                          " int $f; for ($f = 1; $f <= 10; $f++) { currentTime $f; HrdMakeJointCacheCmd -am 1; }"
                          " int $types[] = `HrdMakeJointCacheCmd -am 2`; print (\"types \" + size($types) + \":\");"
                          " for ($t in $types) print (\" \" + $t); print \"\\n\";";
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + characterCachesCrowdScript() + " -c '" + mel + "'";
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_NE(output.find("types 3: 0 0 0\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << output;
  EXPECT_EQ(cacheFloatsOf(folder_ + "/crowd.mbc"), (std::vector<float>{3, 0, 0, 0}));

  // Each frame: three blocks of id, type 0, three joints of 10 values without custom values, and
  // no cloth. The agents move along x a little every frame, and their rig's root with them.
  const size_t block = 2 + 3 * 10 + 1;
  std::vector<float> rootX;
  for (int f = 1; f <= 10; ++f) {
    const std::vector<float> frame = cacheFloatsOf(folder_ + "/crowd." + std::to_string(f) + ".mbc");
    ASSERT_EQ(frame.size(), 3 * block) << "frame " << f;
    for (size_t a = 0; a < 3; ++a) {
      const float* b = &frame[a * block];
      EXPECT_EQ(b[1], 0.0f);
      for (int j = 0; j < 3; ++j) EXPECT_EQ(b[2 + 10 * j + 9], 0.0f) << "frame " << f << " joint " << j;
      EXPECT_EQ(b[block - 1], 0.0f);
    }
    rootX.push_back(frame[2]);
  }
  EXPECT_GT(rootX.back(), rootX.front());
}

// The small crowd in the test process: one agent played alone from the crowd's agent files.
class SingleAgentPlayback : public HostRunFolderTest {
 protected:
  void SetUp() override {
    HostRunFolderTest::SetUp();
    mhost::Scene::current().newScene();
    mhost::clearLog();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    plugin_ = mhost::makeInProcessPlugin("singleAgentPlayback");
    ASSERT_TRUE(throngtest::initializeThrongInProcess(plugin_)) << mhost::scriptEditorText();
    std::ifstream in(characterCachesCrowdScript());
    const std::string procedures((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(mhost::runMelText(procedures + "\nsmallCrowd 3 {};", false, nullptr)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
    HostRunFolderTest::TearDown();
  }
  static throng::HrdAgent& agentOf(const MObject& node) {
    return *static_cast<throng::HrdAgent*>(MFnDependencyNode(node).userNode());
  }
  static MPlug plugOf(const std::string& node, const char* name) {
    return MFnDependencyNode(throngtest::named(node)).findPlug(name, false);
  }
  MObject plugin_;
};

// Agent a's record of frame f with every switch off (cloth count, transform, root with its custom
// count, spine and head with theirs): 22 floats.
std::vector<float> singleAgentRecordOf(int a, int f) {
  const float x = 10.0f * a + f;
  return {0,        x, 0, 0.5f, 0, 0.1f * f, 0,  // cloth count; transform (rotations in radians)
          0,        9, 0, 1.0f * f, 0, 0, 0,     // root translate, rotate (degrees), custom count
          2.0f * f, 1.0f * a, 0, 0,              // spine rotate, custom count
          0,        0, 3.0f * f, 0};             // head
}

TEST_F(SingleAgentPlayback, TheChosenAgentPlaysItsFramesAloneAndItsRigFollows) {
  MObjectArray agents, emitters;
  throng::collectCacheNodes(false, &agents, &emitters);
  ASSERT_EQ(agents.length(), 3u);

  // The crowd's agent files of frames 1 to 10, as the cache command writes them.
  throng::SingleAgentCacheList list;
  for (int f = 1; f <= 10; ++f) {
    std::vector<float> file{3};
    for (int a = 0; a < 3; ++a) {
      const std::vector<float> record = singleAgentRecordOf(a, f);
      ASSERT_EQ(record.size(), 22u);
      file.insert(file.end(), record.begin(), record.end());
    }
    const std::string path = folder_ + "/crowd." + std::to_string(f) + ".mmc";
    writeCacheFloatsTo(path, file);
    list.fileNames.append(path.c_str());
  }
  list.offset = 4;
  {
    throng::MailboxScope<throng::SingleAgentCacheList> scope(throng::singleAgentCacheList, &list);
    for (unsigned a = 0; a < agents.length(); ++a) {
      bool ignored = false;
      MFnDependencyNode(agents[a]).findPlug("_SetOneMsg", false).getValue(ignored);
    }
  }
  EXPECT_EQ(list.offset, 4 + 3 * 88);

  std::vector<throng::AgentCacheImage> still;
  for (unsigned a : {0u, 2u}) still.push_back(throng::agentCacheImage(agentOf(agents[a])));
  ASSERT_TRUE(mhost::runMelText("setAttr crowdBrain.singleCacheId 1;", false, nullptr));
  for (int f = 1; f <= 10; ++f) {
    ASSERT_TRUE(mhost::changeTime(MTime(f, MTime::uiUnit())));
    const std::vector<float> record = singleAgentRecordOf(1, f);
    const throng::AgentCacheImage shown = throng::agentCacheImage(agentOf(agents[1]));
    ASSERT_EQ(shown.bones.size(), 3u);
    EXPECT_FLOAT_EQ(shown.translate[0], record[1]) << "frame " << f;
    EXPECT_NEAR(shown.rotate[1], record[5], 1e-5) << "frame " << f;
    EXPECT_FLOAT_EQ(shown.bones[0].rotate[0], record[10]) << "frame " << f;
    EXPECT_FLOAT_EQ(shown.bones[1].rotate[0], record[14]) << "frame " << f;
    EXPECT_FLOAT_EQ(shown.bones[1].rotate[1], record[15]) << "frame " << f;
    EXPECT_FLOAT_EQ(shown.bones[2].rotate[2], record[20]) << "frame " << f;
    // The original rig shows the played agent: its root joint stands at the agent's place.
    EXPECT_NEAR(plugOf("hips_ogb_walker", "tx").asDouble(), record[1], 1e-4) << "frame " << f;
    // The others stay still.
    for (size_t k = 0; k < 2; ++k) {
      const throng::AgentCacheImage other = throng::agentCacheImage(agentOf(agents[k == 0 ? 0 : 2]));
      for (int c = 0; c < 3; ++c) EXPECT_EQ(other.translate[c], still[k].translate[c]);
      for (size_t b = 0; b < other.bones.size(); ++b)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(other.bones[b].rotate[c], still[k].bones[b].rotate[c]);
    }
  }
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error), std::vector<std::string>());
}

}  // namespace
