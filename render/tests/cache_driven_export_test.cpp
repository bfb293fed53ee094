// The cache-driven exports of HrdRenderExportCmd (renderers 11 and 5) on the export crowd
// (fixtures/export_crowd.mel: one walker type, its body skinned to hips and spine) with a brain
// and an agent cache of frames 1 to 4: the exporter texts, the stand-in exporters' per-frame dumps
// showing each agent's own cached motion, the brain's pause, hidden agents and refused caches.

#include "cache/tests/CacheSceneFixture.h"

#include "cache/CacheLayout.h"
#include "render/CharCacheExport.h"
#include "render/ExporterTexts.h"

#include "ExportDumps.h"
#include "RenderFixture.h"

#include <mayahost/OtherPlugins.h>
#include <mayahost/Script.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace cache_driven_export_test {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string kCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";

std::map<std::string, std::string> framesOf(const fs::path& dump) {
  return exportdumps::framesOf(dump.string());
}

class CacheDrivenExport : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::path(throngtest::freshTempPath("", "cachedriven"));
    buildScene();
  }
  // The crowd, its brain and its agent cache, in a fresh folder.
  void buildScene() {
    fs::remove_all(out_);
    fs::create_directories(out_ / "cache");
    mel(throngtest::readFile(kCrowd) + "\nexportCrowd 3;\ncreateNode HrdBrain -n crowdBrain;\n"
        "playbackOptions -min 1 -max 4;");
    mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + (out_ / "cache").string() + "\";");
    mel("setAttr -type \"string\" throngGlobal.cacheName crowd;");
    mel("setAttr throngGlobal.cacheTrans 1; setAttr throngGlobal.enableCache 1;");
    mel("setAttr throngGlobal.cacheVersion " + std::to_string(throng::kCacheVersion) + ";");
    settings_ = throng::readAgentCacheSettings(named("throngGlobal"));
    MObjectArray agents, emitters;
    throng::collectCacheNodes(false, &agents, &emitters);
    ASSERT_EQ(agents.length(), 3u);
    for (int f = 1; f <= 4; ++f) {
      for (unsigned i = 0; i < agents.length(); ++i) cachetest::poseAgent(agents[i], 5.0f * f + 40.0f * i);
      ASSERT_EQ(throng::writeAgentCacheFrame(settings_, f), 0);
    }
    mel("currentTime 2;");
  }
  void TearDown() override {
    mhost::setMelRunner(nullptr);
    fs::remove_all(out_);
    RenderTest::TearDown();
  }
  // Runs the command with the exporter calls and prints it runs recorded into log_.
  bool exportWith(const std::string& renderer) {
    log_.clear();
    mhost::clearLog();
    mhost::setMelRunner([this](const std::string& text, bool display, mhost::ScriptResult* result) {
      for (const char* kept : {"vrayCreateProxy", "AbcExport", "print"})
        if (text.rfind(kept, 0) == 0) log_.push_back(text);
      return mhost::runMelText(text, display, result);
    });
    const bool done = MGlobal::executeCommand(
        ("HrdRenderExportCmd -r " + renderer + " -fp \"" + out_.string() + "\" -fn crowd").c_str());
    mhost::setMelRunner(nullptr);
    return done;
  }
  static short singleCacheId() { return MFnDependencyNode(named("crowdBrain")).findPlug("singleCacheId", false).asShort(); }
  std::vector<std::string> roots() const {
    std::vector<std::string> paths;
    for (const char* mesh : {"temptemp:body", "temptemp:hat", "temptemp:arm"})
      paths.emplace_back(pathOf(mesh).fullPathName().asChar());
    return paths;
  }

  fs::path out_;
  Lines log_;
  throng::AgentCacheSettings settings_;
};

TEST_F(CacheDrivenExport, AnimatedVRayMeshesShowEachAgentsOwnCachedMotion) {
  mel("setAttr HrdAgent2.visibility 0;");
  ASSERT_TRUE(exportWith("11")) << mhost::scriptEditorText();
  EXPECT_EQ(errors(), Lines());
  const std::string dir = out_.string();
  EXPECT_EQ(log_, (Lines{"vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + dir +
                             "\" -fname \"crowd.0.vrmesh\" -overwrite -animOn -startFrame 1 -endFrame 4;",
                         "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + dir +
                             "\" -fname \"crowd.2.vrmesh\" -overwrite -animOn -startFrame 1 -endFrame 4;",
                         throng::vrayProxyNodeCommand(dir, "crowd", 0), throng::vrayProxyNodeCommand(dir, "crowd", 2)}));
  EXPECT_FALSE(fs::exists(out_ / "crowd.1.vrmesh"));
  EXPECT_TRUE(MGlobal::executeCommand("ls VRProxyAgent0 VRProxyAgent2"));
  EXPECT_EQ(singleCacheId(), -1);
  // The hidden agent's meshes stay selected after it (it was the last with meshes).
  MSelectionList selected;
  MGlobal::getActiveSelectionList(selected);
  EXPECT_EQ(selected.length(), 3u);

  const auto first = framesOf(out_ / "crowd.0.vrmesh");
  const auto third = framesOf(out_ / "crowd.2.vrmesh");
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(third.size(), 4u);
  // The body follows the agent's cached pose from frame to frame, and differs between agents.
  EXPECT_NE(first.at("1"), first.at("2"));
  EXPECT_NE(first.at("2"), first.at("4"));
  for (const auto& [frame, text] : first) EXPECT_NE(text, third.at(frame)) << frame;

  // A second run writes the same files.
  ASSERT_TRUE(exportWith("11"));
  EXPECT_EQ(framesOf(out_ / "crowd.0.vrmesh"), first);

  // With the brain paused, no agent is driven: one pose throughout.
  mel("setAttr crowdBrain.pause 1;");
  ASSERT_TRUE(exportWith("11"));
  const auto paused = framesOf(out_ / "crowd.0.vrmesh");
  ASSERT_EQ(paused.size(), 4u);
  for (const auto& [frame, text] : paused) EXPECT_EQ(text, paused.at("1")) << frame;
}

TEST_F(CacheDrivenExport, AlembicFilesNumberedFromOneAndPrintedForHiddenAgentsToo) {
  mel("setAttr HrdAgent2.visibility 0;");
  ASSERT_TRUE(exportWith("5")) << mhost::scriptEditorText();
  EXPECT_EQ(errors(), Lines());
  Lines commands, prints;
  for (int i = 0; i < 3; ++i) {
    commands.push_back(throng::alembicCommand(out_.string(), "crowd", i, 1, 4, roots()));
    if (i != 1) prints.push_back(commands.back());
  }
  const std::vector<std::string> r = roots();
  EXPECT_EQ(commands[0], "AbcExport -j \"-frameRange 1 4 -uvWrite -root " + r[0] + " -root " + r[1] + " -root " +
                             r[2] + " -file " + out_.string() + "/crowd.1.abc\"");
  // Agents 0 and 2 export; every command is printed.
  Lines exported;
  for (const std::string& line : log_)
    if (line.rfind("AbcExport", 0) == 0) exported.push_back(line);
  EXPECT_EQ(exported, prints);
  Lines expectedPrints;
  // (printText's Python print: the text with its line end, and print's own.)
  for (const std::string& command : commands) expectedPrints.push_back(command + "\n\n");
  EXPECT_EQ(printed(), expectedPrints);
  EXPECT_TRUE(fs::exists(out_ / "crowd.1.abc"));
  EXPECT_FALSE(fs::exists(out_ / "crowd.2.abc"));
  EXPECT_TRUE(fs::exists(out_ / "crowd.3.abc"));
  const auto first = framesOf(out_ / "crowd.1.abc");
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NE(first.at("1"), first.at("4"));
  EXPECT_NE(first.at("3"), framesOf(out_ / "crowd.3.abc").at("3"));
  EXPECT_EQ(singleCacheId(), -1);
  MSelectionList selected;
  MGlobal::getActiveSelectionList(selected);
  EXPECT_EQ(selected.length(), 0u);
}

TEST_F(CacheDrivenExport, RefusedCachesAndSettingsWriteNothing) {
  struct Case {
    const char* what;
    std::string mel;
    std::string error;
  };
  const std::string missing = throng::cacheFileOf(settings_, 3, "mmc");
  const std::vector<Case> cases{
      {"cache off", "setAttr throngGlobal.enableCache 0;", "Need agent cache, please create and enable it."},
      {"no brain", "delete crowdBrain;", throng::kNoBrainError},
      {"a frame file missing", "", throng::kAgentCacheUnfitError + missing},
  };
  for (const char* renderer : {"11", "5"}) {
    for (const Case& c : cases) {
      buildScene();
      if (c.mel.empty()) {
        fs::remove(missing);
      } else {
        mel(c.mel);
      }
      EXPECT_FALSE(exportWith(renderer)) << c.what;
      EXPECT_EQ(errors(), (Lines{c.error})) << c.what;
      EXPECT_TRUE(log_.empty()) << c.what;
      if (c.what != std::string("no brain")) {
        EXPECT_EQ(singleCacheId(), -1) << c.what;
      }
    }
  }
}

}  // namespace cache_driven_export_test
