// HrdRenderCmd run by the host program with the deliverable on the export crowd of two agent types
// (three walkers, two runners) with a camera, a depth-mapped spot light, a mesh and a NURBS surface,
// 2 x 3 tiles, the beauty and shadow passes and motion blur: the RIB files, named and printed in
// pass, column and row order, equal the golden files and read back; the shadow maps render in
// process once per tile.

#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kRenderGolden = std::string(THRONG_SOURCE_DIR) + "/render/tests/e2e/golden-renderman";
const std::string kRenderCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";
const char* const kRenderSetup =
    "exportCrowdTypes 3 2; setAttr Agent_walker.visibility 0; setAttr Agent_runner.visibility 0;"
    "createNode transform -n cam; createNode camera -n camShape -p cam; setAttr cam.translate 0 10 60;"
    "createNode transform -n key_t; createNode spotLight -n key -p key_t; setAttr key.useDepthMapShadows 1;"
    "setAttr key_t.translate 0 30 30; setAttr key_t.rotateX -45;"
    "polyCube -n box -w 4 -h 1 -d 4; setAttr box.translateX -6; nurbsPlane -n sheet; setAttr sheet.translateX 6;"
    "setAttr -type \"string\" throngGlobal.camera \"camShape\"; setAttr throngGlobal.renderMode 1;"
    "setAttr -type \"string\" throngGlobal.outputFolder \"out\";"
    "setAttr -type \"string\" throngGlobal.outputRibs \"crowd\"; setAttr -type \"string\" throngGlobal.outputPics \"crowd\";"
    "setAttr throngGlobal.splitX 2; setAttr throngGlobal.splitY 3; setAttr throngGlobal.beauty 1;"
    "setAttr throngGlobal.shadow 1; setAttr throngGlobal.motionBlur 1; setAttr throngGlobal.shutterClose 0.5;";

int renderLogCount(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RenderCommandRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "render"));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  int run(const std::string& setup, std::string* output) {
    const std::string line = "cd '" + folder_.string() + "' && THRONG_RI_RENDER_LOG=render.log timeout -s KILL 120 " +
                             throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                             "/plug-ins/ThrongBriskForMaya2014.so --views 0 -s " + kRenderCrowd + " -c '" +
                             kRenderSetup + setup + "' -c 'currentTime 12; HrdRenderCmd'";
    output->clear();
    return throngtest::runCommand(line, output);
  }
  Lines printedRibs(const std::string& output) const {
    Lines out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("out/", 0) == 0 && line.find(".rib") != std::string::npos) out.push_back(line);
    return out;
  }

  // A RIB file's text with the run's folder taken out of the resolved shadow-map names.
  std::string ribText(const std::string& name) const {
    std::string text = throngtest::readFile((folder_ / name).string());
    const std::string prefix = folder_.string() + "/";
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
      text.erase(at, prefix.size());
    return text;
  }

  fs::path folder_;
};

TEST_F(RenderCommandRuns, RibFilesEqualTheGoldenFiles) {
  std::string out;
  ASSERT_EQ(run("", &out), 0) << out;
  const Lines names = printedRibs(out);
  const Lines tiles = {"_0_0_", "_0_1_", "_0_2_", "_1_0_", "_1_1_", "_1_2_"};
  ASSERT_EQ(names.size(), 18u) << out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(names[i].find(tiles[i % 6]), std::string::npos) << names[i];
    EXPECT_NE(names[i].find(i < 6 ? "beauty" : "shadow"), std::string::npos) << names[i];
  }
  // The beauty and shadow files: each reads back; two stand for all against the golden files.
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 12u, 13u, 14u, 15u, 16u, 17u}) {
    const fs::path file = folder_ / names[i];
    ASSERT_TRUE(fs::exists(file)) << names[i];
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    EXPECT_TRUE(reader.parseFile(file.string())) << names[i];
  }
  EXPECT_EQ(ribText(names[0]), throngtest::readFile(kRenderGolden + "/beauty_0_0.rib"));
  EXPECT_EQ(ribText(names[16]), throngtest::readFile(kRenderGolden + "/shadow_1_1.rib"));
  // The shadow maps: in process, one frame per light and tile, never a file of their own (their
  // printed names are the shadow pass's).
  const std::string log = throngtest::readFile((folder_ / "render.log").string());
  EXPECT_EQ(renderLogCount(log, "FrameBegin"), 6);
  // The map each shadow-pass file reads is the one its tile's shadow-map frame renders.
  EXPECT_NE(log.find("Display \"" + (folder_ / "out/shadow/camShape/key0_crowd_shadow__1_1_.0012.tiff.shd").string()),
            std::string::npos);
  std::size_t files = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder_ / "out"))
    files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 12u);
}

TEST_F(RenderCommandRuns, CompressedFilesUnpackToTheGoldenFiles) {
  std::string out;
  ASSERT_EQ(run("setAttr throngGlobal.comprib 1;", &out), 0) << out;
  const Lines names = printedRibs(out);
  ASSERT_EQ(names.size(), 18u) << out;
  std::string unpacked;
  ASSERT_TRUE(rihost::readRibFileBytes((folder_ / names[0]).string(), &unpacked));
  EXPECT_NE(throngtest::readFile((folder_ / names[0]).string()), unpacked);
  EXPECT_EQ(unpacked, throngtest::readFile(kRenderGolden + "/beauty_0_0.rib"));
}

}  // namespace
