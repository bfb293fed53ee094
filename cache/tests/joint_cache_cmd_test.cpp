// HrdMakeJointCacheCmd: the type list and the frame files of the visible agents whose type has an
// original rig, laid out as the mesh drive reads them, and the type list read back.

#include "cache/tests/CacheSceneFixture.h"

#include "cache/JointCacheCmd.h"

#include <maya/MAnimControl.h>

#include <cstdint>
#include <cstdlib>

namespace {

using cachetest::agentOf;
using cachetest::poseAgent;
using cachetest::readFloats;
using cachetest::writeFloats;

class JointCacheScene : public cachetest::CacheScene {
 protected:
  void SetUp() override {
    CacheScene::SetUp();
    // Five walkers: the second hidden, the fourth of a type without any agent group or rig.
    smallCrowd(5);
    agents_ = agents();
    ASSERT_EQ(agents_.length(), 5u);
    mel("setAttr crowdBrain.pause 1;");
    mel("setAttr -type \"string\" throngGlobal.outMD2Folder \"" + folder_ + "\";");
    mel("setAttr -type \"string\" throngGlobal.outMD2Name \"crowd\";");
    MPlug(MFnDagNode(agents_[1]).parent(0), MFnDependencyNode(MFnDagNode(agents_[1]).parent(0)).attribute("visibility"))
        .setValue(false);
    MFnDependencyNode(agents_[3]).findPlug("tid", false).setValue(short{7});
    for (unsigned i = 0; i < agents_.length(); ++i) poseAgent(agents_[i], 1.0f + static_cast<float>(i));
    mhost::clearLog();
  }
  // The fetched block of agent i as the frame file holds it: id, type, per joint of the rig (hips,
  // spine, head) translate, rotate in degrees, scale 1 and no custom value, then no cloth. The
  // rig stands at the origin, so its root joint takes the agent's place as well (the transform
  // at seed, 0, -seed, unturned).
  std::vector<float> blockOf(unsigned i) const {
    const float seed = 1.0f + static_cast<float>(i);
    std::vector<float> block{static_cast<float>(agentOf(agents_[i]).agentId()), 0.0f};
    for (int joint = 0; joint < 3; ++joint) {
      const float place[3] = {joint == 0 ? seed : 0.0f, 0.0f, joint == 0 ? -seed : 0.0f};
      for (int k = 0; k < 3; ++k) block.push_back(seed + static_cast<float>(joint + k) * 0.5f + place[k]);
      for (int k = 0; k < 3; ++k) block.push_back(seed * 3.0f + static_cast<float>(10 * joint + k));
      block.insert(block.end(), {1.0f, 1.0f, 1.0f, 0.0f});
    }
    block.push_back(0.0f);
    return block;
  }
  std::vector<float> frameFile(int frame) const { return readFloats(file("crowd." + std::to_string(frame) + ".mbc")); }

  MObjectArray agents_;
};

TEST_F(JointCacheScene, TheTypeListAndTheFrameFileHoldTheVisibleAgentsWithARigInOrder) {
  mel("HrdMakeJointCacheCmd -am 0;");
  EXPECT_EQ(readFloats(file("crowd.mbc")), (std::vector<float>{3, 0, 0, 0}));

  MAnimControl::setCurrentTime(MTime(12.7, MTime::uiUnit()));
  mel("HrdMakeJointCacheCmd -actionMode 1;");
  std::vector<float> expected;
  for (unsigned i : {0u, 2u, 4u}) {
    const std::vector<float> block = blockOf(i);
    expected.insert(expected.end(), block.begin(), block.end());
  }
  const std::vector<float> written = frameFile(12);
  ASSERT_EQ(written.size(), expected.size());
  // Rotations go through radians with the rig's factors 0.01745 and 57.2958.
  for (size_t v = 0; v < expected.size(); ++v) EXPECT_NEAR(written[v], expected[v], 0.01) << "value " << v;

  // Any mode but 0 and 2 writes the frame file; time -0.5 is frame 0.
  MAnimControl::setCurrentTime(MTime(-0.5, MTime::uiUnit()));
  mel("HrdMakeJointCacheCmd -am 3;");
  EXPECT_EQ(frameFile(0), written);
  EXPECT_EQ(errors(), cachetest::Lines());

  // No visible agent: a type list of the single value 0 and an empty frame file.
  mel("setAttr HrdAgent1.visibility 0; setAttr HrdAgent3.visibility 0; setAttr HrdAgent5.visibility 0;");
  mel("HrdMakeJointCacheCmd; HrdMakeJointCacheCmd -am 1;");
  EXPECT_EQ(readFloats(file("crowd.mbc")), (std::vector<float>{0}));
  EXPECT_TRUE(frameFile(0).empty());
}

TEST_F(JointCacheScene, TheTypeListReadsBackTruncatedAndStopsAtTheEndOfADamagedFile) {
  const struct {
    std::vector<float> stored;
    std::vector<int> types;
    bool cut;
  } cases[] = {
      {{3, 0, 1, 2.9f}, {0, 1, 2}, false},
      {{3, 0, 1, 1, 5}, {0, 1, 1}, false},
      {{5, 1, 2}, {1, 2}, true},
      {{-2, 4}, {}, false},
      {{1.0e30f, 4}, {4}, true},
      {{2, 1.0e20f, 5}, {INT32_MIN, 5}, false},
      {{}, {}, true},
  };
  for (const auto& c : cases) {
    writeFloats(file("crowd.mbc"), c.stored);
    mhost::clearLog();
    const mhost::ScriptResult result = melResult("HrdMakeJointCacheCmd -am 2;");
    EXPECT_EQ(result.ints, c.types);
    EXPECT_EQ(errors(), c.cut ? cachetest::Lines{throng::kJointTypeListCutError + file("crowd.mbc")}
                              : cachetest::Lines());
  }
  // A missing type list: success and no result.
  std::remove(file("crowd.mbc").c_str());
  EXPECT_EQ(melResult("HrdMakeJointCacheCmd -am 2;").kind, mhost::ScriptResult::None);
}

TEST_F(JointCacheScene, AFolderNamingAnEnvironmentVariableIsExpanded) {
  setenv("THRONG_JOINT_CACHE_TEST_DIR", folder_.c_str(), 1);
  mel("setAttr -type \"string\" throngGlobal.outMD2Folder \"${THRONG_JOINT_CACHE_TEST_DIR}\";");
  std::remove(file("crowd.mbc").c_str());
  mel("HrdMakeJointCacheCmd -am 0;");
  EXPECT_EQ(readFloats(file("crowd.mbc")), (std::vector<float>{3, 0, 0, 0}));
  unsetenv("THRONG_JOINT_CACHE_TEST_DIR");
}

TEST_F(JointCacheScene, AFileThatCannotBeCreatedFailsTheCommand) {
  const std::string folder = folder_ + "/missing";
  mel("setAttr -type \"string\" throngGlobal.outMD2Folder \"" + folder + "\";");
  for (const char* mode : {"0", "1"}) {
    mhost::clearLog();
    EXPECT_FALSE(mhost::runMelText(std::string("HrdMakeJointCacheCmd -am ") + mode + ";", false, nullptr));
    const cachetest::Lines shown = errors();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].rfind(throng::kJointCacheWriteError + folder + "/crowd.", 0), 0u) << shown[0];
  }
  EXPECT_EQ(throng::fetchModeFlag, 0);
}

}  // namespace
