// The cache-driven exports as a user runs them: the host program with the deliverable builds the
// crowd of render/tests/fixtures/export_crowd.mel with a brain, over an agent cache of frames 1 to
// 10 laid out here float by float (each agent turning its root and bending its spine its own way)
// or made by HrdMakeCacheCmd frame by frame,
// and runs `HrdRenderExportCmd -r 11`, then `-r 5`, with the commands echoed. The echo shows the
// exporter texts; the stand-in exporters' per-frame dumps show each agent's own cached motion, and
// with the brain paused one pose throughout.

#include "../ExportDumps.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cache_driven_e2e {

namespace fs = std::filesystem;
using throngtest::readFile;
using Lines = std::vector<std::string>;

const std::string kCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";
const char* const kSetup =
    "createNode HrdBrain -n crowdBrain; playbackOptions -min 1 -max 10; "
    "setAttr -type \"string\" throngGlobal.cacheFolder \"cache\"; "
    "setAttr -type \"string\" throngGlobal.cacheName crowd; setAttr throngGlobal.enableCache 1; "
    "setAttr throngGlobal.cacheVersion 155; setAttr HrdAgent2.visibility 0;";

void writeLittleEndian(std::ofstream& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  for (int k = 0; k < 4; ++k) out.put(static_cast<char>((bits >> (8 * k)) & 0xff));
}

// The agent file of frame f for three agents of the three-joint walker, no bone translations,
// agent scale or scale channels: no cloth, the transform (agent i at x = 4 i), the root (hips at
// 9 high, turned 10 f + 30 i degrees about y), spine bent 5 f + 20 i about x, head still.
void writeAgentCacheFrame(const fs::path& folder, int f) {
  std::ofstream out(folder / ("crowd." + std::to_string(f) + ".mmc"), std::ios::binary);
  const float n = 3;
  writeLittleEndian(out, n);
  for (int i = 0; i < 3; ++i) {
    const std::vector<float> record{0,                          // cloth meshes
                                    4.0f * i, 0, 0, 0, 0, 0,    // transform: translate, rotate (radians)
                                    0, 9, 0, 0, 10.0f * f + 30.0f * i, 0, 0,  // root: t, r (degrees), no custom
                                    5.0f * f + 20.0f * i, 0, 0, 0,            // spine: r, no custom
                                    0, 0, 0, 0};                              // head
    for (float v : record) writeLittleEndian(out, v);
  }
}

std::map<std::string, std::string> framesOf(const fs::path& dump) {
  return exportdumps::framesOf(dump.string());
}

using exportdumps::linesStartingWith;

class CacheDrivenRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "run"));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
    fs::create_directories(folder_ / "cache");
    for (int f = 1; f <= 10; ++f) writeAgentCacheFrame(folder_ / "cache", f);
  }
  void TearDown() override { fs::remove_all(folder_); }

  int run(const std::string& setup, std::string* output) {
    const std::string line = "cd '" + folder_.string() + "' && timeout -s KILL 120 " +
                             throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                             "/plug-ins/ThrongBriskForMaya2014.so --views 0 -s " + kCrowd +
                             " -c 'exportCrowd 3; " + kSetup + setup + "' -c 'commandEcho -state on'" +
                             " -c 'HrdRenderExportCmd -r 11 -fp \"out\" -fn crowd'" +
                             " -c 'HrdRenderExportCmd -r 5 -fp \"out\" -fn crowd'";
    output->clear();
    return throngtest::runCommand(line, output);
  }
  fs::path out(const std::string& name) const { return folder_ / "out" / name; }

  fs::path folder_;
};

TEST_F(CacheDrivenRuns, ProxiesThenAlembicFilesFollowEachAgentsCache) {
  std::string output;
  ASSERT_EQ(run("", &output), 0) << output;
  const std::string roots =
      " -root |Throng_Contents|Agent_walker|temptemp:Geometry_walker|temptemp:body"
      " -root |Throng_Contents|Agent_walker|temptemp:Geometry_walker|temptemp:hat"
      " -root |Throng_Contents|Agent_walker|temptemp:Geometry_walker|temptemp:arm";
  auto abc = [&](int n) { return "AbcExport -j \"-frameRange 1 10 -uvWrite" + roots + " -file out/crowd." + std::to_string(n) + ".abc\""; };
  EXPECT_EQ(linesStartingWith(output, {"vrayCreateProxy", "AbcExport"}),
            (Lines{"vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"out\" -fname \"crowd.0.vrmesh\" -overwrite "
                   "-animOn -startFrame 1 -endFrame 10;",
                   "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"out\" -fname \"crowd.2.vrmesh\" -overwrite "
                   "-animOn -startFrame 1 -endFrame 10;",
                   "vrayCreateProxy -node \"VRProxyAgent0\" -dir \"out/crowd.0.vrmesh\" -existing -createProxyNode",
                   "vrayCreateProxy -node \"VRProxyAgent2\" -dir \"out/crowd.2.vrmesh\" -existing -createProxyNode",
                   // Echoed as run (agents 0 and 2), and printed for all three, the hidden one too.
                   abc(1), abc(1), abc(2), abc(3), abc(3)}))
      << output;
  EXPECT_FALSE(fs::exists(out("crowd.1.vrmesh")));
  EXPECT_FALSE(fs::exists(out("crowd.2.abc")));
  for (const char* file : {"crowd.0.vrmesh", "crowd.2.vrmesh", "crowd.1.abc", "crowd.3.abc"}) {
    const auto frames = framesOf(out(file));
    ASSERT_EQ(frames.size(), 10u) << file;
    EXPECT_NE(frames.at("1"), frames.at("10")) << file;
    EXPECT_NE(frames.at("4"), frames.at("5")) << file;
  }
  // Each agent its own motion; V-Ray and Alembic saw the same.
  EXPECT_NE(framesOf(out("crowd.0.vrmesh")).at("6"), framesOf(out("crowd.2.vrmesh")).at("6"));
  EXPECT_EQ(framesOf(out("crowd.0.vrmesh")), framesOf(out("crowd.1.abc")));
  EXPECT_EQ(framesOf(out("crowd.2.vrmesh")), framesOf(out("crowd.3.abc")));
}

TEST_F(CacheDrivenRuns, ACacheMadeByTheCacheCommand) {
  fs::remove_all(folder_ / "cache");
  fs::create_directories(folder_ / "cache");
  // Each frame: the agents moved their own way, then HrdMakeCacheCmd (the cache off meanwhile).
  std::string output;
  ASSERT_EQ(run(" setAttr HrdAgent2.visibility 1; setAttr throngGlobal.enableCache 0; int $f;"
                " for ($f = 1; $f <= 10; $f++) { currentTime $f; setAttr HrdAgent1.translateX $f;"
                " setAttr HrdAgent3.rotateY (10 * $f); HrdMakeCacheCmd; }"
                " setAttr throngGlobal.enableCache 1; setAttr HrdAgent2.visibility 0;",
                &output),
            0)
      << output;
  EXPECT_EQ(linesStartingWith(output, {"AbcExport"}).size(), 5u) << output;
  const auto first = framesOf(out("crowd.0.vrmesh"));
  const auto third = framesOf(out("crowd.3.abc"));
  ASSERT_EQ(first.size(), 10u) << output;
  ASSERT_EQ(third.size(), 10u);
  EXPECT_NE(first.at("1"), first.at("10"));
  EXPECT_NE(third.at("1"), third.at("10"));
  EXPECT_EQ(first, framesOf(out("crowd.1.abc")));
}

TEST_F(CacheDrivenRuns, APausedBrainDrivesNoAgent) {
  std::string output;
  ASSERT_EQ(run(" setAttr crowdBrain.pause 1;", &output), 0) << output;
  for (const char* file : {"crowd.0.vrmesh", "crowd.1.abc"}) {
    const auto frames = framesOf(out(file));
    ASSERT_EQ(frames.size(), 10u) << file;
    for (const auto& [frame, text] : frames) EXPECT_EQ(text, frames.at("1")) << file << " " << frame;
  }
}

}  // namespace cache_driven_e2e
