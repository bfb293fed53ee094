// The Arnold export as the interface scripts run it: the host program with the deliverable builds
// two walkers (render/tests/fixtures/arnold_crowd.mel on the small test crowd), goes to frame 7
// and runs "HrdARPPExportCmd -em 0" and "HrdARPPExportCmd -em 1" in a fresh folder, the export
// folder "out" given relative to it. The asset tree and the scene file assStandinRaw.0007.ass must
// equal the golden files of tests/e2e/golden_arnold (the scene file's blocks checked by hand: two
// skinned meshes of two agents, the unskinned one left out), on a second run too; the scene file
// must read cleanly as an Arnold scene.

#include "GoldenFiles.h"

#include <ProgramRuns.h>
#include <aihost/Ass.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using throngtest::readFile;

const std::string kArnoldGolden = std::string(THRONG_SOURCE_DIR) + "/render/tests/e2e/golden_arnold";

class ArnoldExportRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "arnold"));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out/shot");
    std::ofstream(folder_ / "out/shot/aiShader.ass") << "# the shaders\nlambert\n{\n name bodySG\n}\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The host program in the folder: the two walkers, `mel` after them.
  int run(const std::string& mel, std::string* text) {
    const std::string command =
        "cd " + folder_.string() + " && timeout -s KILL 120 " + throngtest::buildProgram("throng-host") + " -p " +
        THRONG_BUILD_DIR + "/plug-ins/ThrongBriskForMaya2014.so --views 0 -s " + THRONG_SOURCE_DIR +
        "/examples/tests/scenes/small_crowd.mel -s " + THRONG_SOURCE_DIR +
        "/render/tests/fixtures/arnold_crowd.mel -c 'arnoldCrowd({\"tx 1\"}); "
        "setAttr -type \"string\" throngGlobal.outARFd \"out\";' -c '" + mel + "'";
    text->clear();
    return throngtest::runCommand(command, text);
  }

  fs::path folder_;
};

TEST_F(ArnoldExportRuns, TheAssetsAndTheSceneFileOfFrame7EqualTheGoldenFiles) {
  const fs::path shot = folder_ / "out/shot";
  std::string text;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(run("currentTime 7; HrdARPPExportCmd -em 0; HrdARPPExportCmd -em 1", &text), 0) << text;
    const std::vector<std::string> golden = rendere2e::filesBelow(kArnoldGolden);
    ASSERT_EQ(golden.size(), 15u);
    std::vector<std::string> written = rendere2e::filesBelow(shot);
    written.erase(std::remove(written.begin(), written.end(), "aiShader.ass"), written.end());
    EXPECT_EQ(written, golden);
    for (const std::string& name : golden)
      EXPECT_EQ(readFile((shot / name).string()), readFile(kArnoldGolden + "/" + name)) << name;
  }
  EXPECT_NE(text.find("Export Geo Info ...\nout/shot/assStandin/assStandinRaw.0007.ass\n"), std::string::npos) << text;

  // The scene file reads as four procedural nodes, the shader file's node after them.
  std::vector<std::string> problems;
  const std::string scene = readFile((shot / "assStandin/assStandinRaw.0007.ass").string());
  const std::vector<aihost::AssBlock> blocks = aihost::readAss(scene, "assStandinRaw.0007.ass", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(blocks.size(), 5u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(blocks[static_cast<std::size_t>(k)].type, "procedural");
  EXPECT_EQ(blocks[4].type, "lambert");
  const aihost::AssLine* pose = nullptr;
  for (const aihost::AssLine& line : blocks[2].lines) {
    if (line.name == "G_poseData") pose = &line;
  }
  ASSERT_NE(pose, nullptr);
  ASSERT_EQ(pose->values.size(), 1u);
  // Three bones: hips and spine move the body, the head does not.
  EXPECT_EQ(pose->values[0].substr(pose->values[0].size() - 2), "* ");
}

TEST_F(ArnoldExportRuns, ASceneFolderThatCannotBeWrittenFailsNamingTheFile) {
  std::ofstream(folder_ / "out/shot/assStandin") << "in the way\n";
  std::string text;
  EXPECT_NE(run("HrdARPPExportCmd -em 1", &text), 0) << text;
  EXPECT_NE(text.find("Error: Cannot write the file out/shot/assStandin/assStandinRaw.0001.ass"), std::string::npos)
      << text;
}

}  // namespace
