// The character cache conversions of HrdRenderExportCmd (renderers 6 and 7) on the small test
// crowd (three walkers, rig hips, spine, head) with an agent cache of frames 1 to 10 written by
// HrdMakeCacheCmd: the files against golden copies, the start-frame cut, the strides, the frame
// hooks, the cancels, and the agent caches that must be refused before anything is written.

#include "cache/tests/CacheSceneFixture.h"

#include "cache/CacheLayout.h"
#include "cache/CharacterCache.h"
#include "render/CharCacheExport.h"

#include <mayahost/Progress.h>
#include <mayahost/Viewport.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace char_cache_export_test {

namespace fs = std::filesystem;
using cachetest::Lines;
using cachetest::readFloats;

const fs::path kGolden = fs::path(THRONG_SOURCE_DIR) / "render/tests/fixtures/golden-charcache";

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CharCacheExport : public cachetest::CacheScene {
 protected:
  void SetUp() override {
    CacheScene::SetUp();
    smallCrowd(3);
    mel("playbackOptions -min 1 -max 10;");
    mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder_ + "\";");
    mel("setAttr -type \"string\" throngGlobal.cacheName crowd;");
    mel("setAttr throngGlobal.cacheTrans 1; setAttr throngGlobal.cacheScale 1; setAttr throngGlobal.enableCache 1;");
    mel("setAttr throngGlobal.cacheVersion " + std::to_string(throng::kCacheVersion) + ";");
    out_ = folder_ + "/mcc";
    fs::create_directories(out_);
    mel("setAttr -type \"string\" throngGlobal.scFolder \"" + out_ + "\";");
    settings_ = throng::readAgentCacheSettings(throngtest::named("throngGlobal"));
    agents_ = agents();
    ASSERT_EQ(agents_.length(), 3u);
  }
  void TearDown() override {
    mhost::setNumberOf3dViews(1);
    CacheScene::TearDown();
  }
  // Frames 1 to 10 of the agent cache, made by HrdMakeCacheCmd at each frame: agent i posed from
  // 10 f + 100 i (after the frame's solver step, the cache off while it is made).
  void writeCache() {
    mel("setAttr throngGlobal.enableCache 0;");
    for (int f = 1; f <= 10; ++f) {
      goTo(f);
      for (unsigned i = 0; i < agents_.length(); ++i) cachetest::poseAgent(agents_[i], 10.0f * f + 100.0f * i);
      int result = -1;
      ASSERT_TRUE(MGlobal::executeCommand("HrdMakeCacheCmd", result));
      ASSERT_EQ(result, 0);
    }
    mel("setAttr throngGlobal.enableCache 1;");
    mhost::clearLog();
  }
  bool convert(int renderer) {
    mhost::clearLog();
    return MGlobal::executeCommand(("HrdRenderExportCmd -r " + std::to_string(renderer)).c_str());
  }
  std::string mcc(int i) const { return out_ + "/agent" + std::to_string(i) + ".mcc"; }
  static short singleCacheId() { return cachetest::plugOf("crowdBrain", "singleCacheId").asShort(); }
  static void expectSwitchesOff() {
    EXPECT_EQ(throng::skipRigMatchFlag, 0);
    EXPECT_EQ(throng::fetchAltFormatFlag, 0);
    EXPECT_EQ(throng::fetchModeFlag, 0);
    EXPECT_EQ(singleCacheId(), -1);
  }
  // The header names exactly the records the file holds.
  void expectWholeFile(int i) const {
    const std::vector<float> values = readFloats(mcc(i));
    ASSERT_GE(values.size(), 3u) << i;
    const size_t records = values[1] >= values[0] ? static_cast<size_t>(values[1] - values[0] + 1) : 0;
    EXPECT_EQ(values.size(), 3 + records * static_cast<size_t>(values[2])) << i;
  }

  std::string out_;
  throng::AgentCacheSettings settings_;
  MObjectArray agents_;
};

TEST_F(CharCacheExport, ByAgentWritesEachAgentsCachedMotionAsTheGoldenFiles) {
  writeCache();
  mhost::setNumberOf3dViews(0);
  ASSERT_TRUE(convert(6)) << mhost::scriptEditorText();
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print),
            (Lines{"Turn off progress feedback automatically.\n", "Agent: 0 of 3\n", "Agent: 1 of 3\n",
                   "Agent: 2 of 3\n"}));
  expectSwitchesOff();
  if (std::getenv("THRONG_WRITE_GOLDEN") != nullptr) {
    fs::create_directories(kGolden);
    for (int i = 0; i < 3; ++i) fs::copy_file(mcc(i), kGolden / fs::path(mcc(i)).filename(), fs::copy_options::overwrite_existing);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bytesOf(mcc(i)), bytesOf(kGolden / ("agent" + std::to_string(i) + ".mcc"))) << i;
    // Start 1, end 10, V = id, type, 3 joints of 10 values (no custom values), the cloth count 0.
    const std::vector<float> values = readFloats(mcc(i));
    ASSERT_EQ(values.size(), 3u + 10 * 33) << i;
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 3), (std::vector<float>{1, 10, 33}));
    for (int f = 0; f < 10; ++f) {
      const float* record = values.data() + 3 + 33 * f;
      EXPECT_EQ(record[0], static_cast<float>(cachetest::plugOf("HrdAgent" + std::to_string(i + 1) + "Shape", "agentId").asInt()));
      EXPECT_EQ(record[2 + 9], 0.0f);   // the root's custom count
      EXPECT_EQ(record[32], 0.0f);      // no cloth
    }
    // Each frame holds the agent's own pose of that frame: the spine's rotation moves on by 30
    // degrees a frame (3 x 10 f), whatever the agent.
    EXPECT_NEAR(values[3 + 33 + 2 + 10 + 3] - values[3 + 2 + 10 + 3], 30.0f, 1e-2) << i;
  }
  // The character drive's reader takes the files as they are.
  throng::CharacterCacheFile reader;
  ASSERT_TRUE(reader.open(mcc(1)));
  ASSERT_TRUE(reader.readHeader());
  EXPECT_EQ(reader.valuesPerFrame(), 33);
  std::vector<float> last;
  ASSERT_TRUE(reader.readFrame(9, &last));
  const std::vector<float> whole = readFloats(mcc(1));
  EXPECT_EQ(last, std::vector<float>(whole.end() - 33, whole.end()));
  // Different agents, different motion.
  EXPECT_NE(bytesOf(mcc(0)).substr(12), bytesOf(mcc(1)).substr(12));

  // From startCTime 4: frames 4 to 10 of the same records (frames 1 to 3 still visited).
  mel("setAttr crowdBrain.differCTime 1; setAttr crowdBrain.startCTime 4;");
  ASSERT_TRUE(convert(6));
  for (int i = 0; i < 3; ++i) {
    const std::string golden = bytesOf(kGolden / ("agent" + std::to_string(i) + ".mcc"));
    const std::vector<float> values = readFloats(mcc(i));
    ASSERT_EQ(values.size(), 3u + 7 * 33);
    EXPECT_EQ(values[0], 4.0f);
    EXPECT_EQ(bytesOf(mcc(i)).substr(12), golden.substr(12 + 3 * 33 * 4)) << i;
  }
  // startCTime past the end: the header alone.
  mel("setAttr crowdBrain.startCTime 20;");
  ASSERT_TRUE(convert(6));
  EXPECT_EQ(readFloats(mcc(0)), (std::vector<float>{20, 10, 33}));

  // A type without agent group: records of id and type only.
  mel("setAttr crowdBrain.differCTime 0; setAttr HrdAgent3Shape.tempTypeId 9;");
  ASSERT_TRUE(convert(6));
  const std::vector<float> typeless = readFloats(mcc(2));
  ASSERT_EQ(typeless.size(), 3u + 10 * 2);
  EXPECT_EQ(typeless[2], 2.0f);
  EXPECT_EQ(typeless[4], 9.0f);
  expectSwitchesOff();
}

TEST_F(CharCacheExport, ByAgentCancelKeepsTheAgentsBeforeItAndPutsTheSwitchesBack) {
  writeCache();
  mhost::scriptProgressCancel(0);
  ASSERT_TRUE(convert(6));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), (Lines{"Progress interrupted!"}));
  EXPECT_TRUE(fs::exists(mcc(1)));
  EXPECT_FALSE(fs::exists(mcc(2)));
  expectWholeFile(0);
  expectWholeFile(1);
  expectSwitchesOff();
}

TEST_F(CharCacheExport, ByFrameWritesTheSameFilesWhateverTheStrideAndRunsTheHooks) {
  writeCache();
  mhost::setNumberOf3dViews(0);
  mel("setAttr throngGlobal.boolMaster[6] 1;");
  const char* moments[] = {"start", "pre", "solved", "end"};
  for (int k = 0; k < 4; ++k)
    mel(std::string("setAttr -type \"string\" throngGlobal.cmdMaster[") + std::to_string(4 + k) +
        "] \"print \\\"hook " + moments[k] + "\\\\n\\\"\";");
  std::vector<std::string> first;
  for (int stride : {1, 3, 10, 0}) {
    mel("setAttr throngGlobal.scStride " + std::to_string(stride) + ";");
    ASSERT_TRUE(convert(7)) << mhost::scriptEditorText();
    EXPECT_EQ(errors(), Lines()) << stride;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) files.push_back(bytesOf(mcc(i)));
    if (first.empty()) first = files;
    EXPECT_EQ(files, first) << "stride " << stride;
    Lines hooks;
    for (const std::string& line : mhost::loggedTexts(mhost::MessageKind::Print))
      if (line.rfind("hook ", 0) == 0) hooks.push_back(line);
    Lines expected{"hook start\n"};
    for (int f = 0; f < 10; ++f) {
      expected.push_back("hook pre\n");
      expected.push_back("hook solved\n");
    }
    expected.push_back("hook end\n");
    EXPECT_EQ(hooks, expected) << stride;
  }
  // (The reset's visit of frame 0, which has no cache file, warns as well.)
  ASSERT_FALSE(warnings().empty());
  EXPECT_EQ(warnings()[0], "Single cache stride 0 is below 1; 1 is used.");
  // The crowd played from the cache shows what each agent shows alone.
  ASSERT_TRUE(convert(6));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(mcc(i)), first[static_cast<size_t>(i)]) << i;
  expectSwitchesOff();
}

TEST_F(CharCacheExport, ByFrameCancelWritesTheOpenChunkAndMendsTheHeaders) {
  writeCache();
  mel("setAttr throngGlobal.scStride 3;");
  mhost::scriptProgressCancel(4);  // cancelled at the check after frame index 5 (frame 6)
  ASSERT_TRUE(convert(7));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), (Lines{"Progress interrupted!"}));
  for (int i = 0; i < 3; ++i) {
    expectWholeFile(i);
    EXPECT_EQ(readFloats(mcc(i))[1], 6.0f) << i;
  }
  expectSwitchesOff();
}

TEST_F(CharCacheExport, ARecordOfAnotherLengthStopsOnlyThatFile) {
  writeCache();
  // After frame 4 the third agent takes a type without agent group: its records shrink to 2.
  mel("setAttr throngGlobal.boolMaster[6] 1;");
  mel("setAttr -type \"string\" throngGlobal.cmdMaster[6] "
      "\"if (`currentTime -q` == 4) setAttr HrdAgent3Shape.tempTypeId 9;\";");
  ASSERT_TRUE(convert(7));
  EXPECT_EQ(errors(), (Lines{"Character cache record of frame 5 holds 2 values, not 33; file stopped after frame 4: " +
                             mcc(2)}));
  const std::vector<float> stopped = readFloats(mcc(2));
  EXPECT_EQ(std::vector<float>(stopped.begin(), stopped.begin() + 3), (std::vector<float>{1, 4, 33}));
  expectWholeFile(2);
  for (int i = 0; i < 2; ++i) {
    expectWholeFile(i);
    EXPECT_EQ(readFloats(mcc(i))[1], 10.0f) << i;
  }
  expectSwitchesOff();
}

TEST_F(CharCacheExport, DamagedCachesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    int badFrame;
  };
  const std::vector<Case> cases{
      {"an agent hidden while caching",
       [this] {
         mel("setAttr HrdAgent2.visibility 0;");
         ASSERT_EQ(throng::writeAgentCacheFrame(settings_, 4), 0);
         mel("setAttr HrdAgent2.visibility 1;");
       },
       4},
      {"a frame file missing", [this] { fs::remove(throng::cacheFileOf(settings_, 7, "mmc")); }, 7},
      {"a file cut inside a record",
       [this] {
         const std::string file = throng::cacheFileOf(settings_, 2, "mmc");
         std::vector<float> values = readFloats(file);
         values.resize(values.size() - 5);
         cachetest::writeFloats(file, values);
       },
       2},
      {"a file of random bytes",
       [this] {
         std::vector<float> values(300);
         unsigned seed = 7;
         for (float& v : values) {
           seed = seed * 1103515245u + 12345u;
           uint32_t bits = seed;
           std::memcpy(&v, &bits, 4);
         }
         cachetest::writeFloats(throng::cacheFileOf(settings_, 9, "mmc"), values);
       },
       9},
  };
  for (const Case& c : cases) {
    writeCache();
    c.spoil();
    for (int i = 0; i < 3; ++i) fs::remove(mcc(i));
    mhost::clearLog();
    EXPECT_FALSE(convert(6)) << c.what;
    EXPECT_EQ(errors(), (Lines{std::string(throng::kAgentCacheUnfitError) +
                               throng::cacheFileOf(settings_, c.badFrame, "mmc")}))
        << c.what;
    EXPECT_TRUE(fs::is_empty(out_)) << c.what;
    expectSwitchesOff();
  }
}

TEST_F(CharCacheExport, RefusalsBeforeTheRun) {
  // The cache off (renderer 6 only), no brain, no agents; renderer 7 goes on without a cache.
  mel("setAttr throngGlobal.enableCache 0;");
  EXPECT_FALSE(convert(6));
  EXPECT_EQ(errors(), (Lines{"Need agent cache, please create and enable it."}));
  mel("setAttr throngGlobal.scFolder -type \"string\" \"" + out_ + "/missing\";");
  EXPECT_TRUE(convert(7));
  EXPECT_EQ(warnings(), (Lines{"Recommend create and enable agent cache. Ignore this if you know risk."}));
  // The folder is missing: each file is refused by name and nothing is written.
  ASSERT_EQ(errors().size(), 3u);
  EXPECT_EQ(errors()[0], "io error: cannot create character cache file " + out_ + "/missing/agent0.mcc");
  expectSwitchesOff();
  mel("delete crowdBrain;");
  EXPECT_FALSE(convert(7));
  EXPECT_EQ(errors(), (Lines{throng::kNoBrainError}));
  mel("delete HrdAgent1 HrdAgent2 HrdAgent3;");
  EXPECT_FALSE(convert(6));
  EXPECT_EQ(errors(), (Lines{"No agents in scene, please place them out firstly."}));
}

}  // namespace char_cache_export_test
