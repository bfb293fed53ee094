// The procedural asset export as the interface scripts run it: the host program with the
// deliverable opens a rig (render/tests/fixtures/rig.ma), points the settings node at a fresh
// folder and runs HrdRMPPExportCmd. The files must equal the golden files of tests/e2e/golden,
// written by hand from the asset format, on the first run and again on a second run over them;
// each geometry file must read back as RIB whose arrays stand in the blocks the procedurals count.
// A folder that cannot be written fails the command, naming the file; a scene without agent
// groups writes nothing.

#include "GoldenFiles.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using throngtest::readFile;

const std::string kGolden = std::string(THRONG_SOURCE_DIR) + "/render/tests/e2e/golden";
const std::string kRig = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/rig.ma";

// The bracket blocks of a geometry text as the procedurals find them: from the first line naming
// a polygon or subdivision request, a line holding "[" opens a block and the first line from
// there holding "]" closes it. Answers the number of blocks.
int geometryBlockCount(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool started = false, open = false;
  int blocks = 0;
  while (std::getline(lines, line)) {
    if (!started) {
      started = line.find("PointsGeneralPolygons") != std::string::npos ||
                line.find("SubdivisionMesh") != std::string::npos;
      if (!started) continue;
    }
    if (!open && line.find('[') != std::string::npos) {
      open = true;
      ++blocks;
    }
    if (open && line.find(']') != std::string::npos) open = false;
  }
  return blocks;
}

class AssetExportRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "assets"));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // One run of the host program on `scene` with the output folder `out`; what it printed in *text.
  int exportAssets(const std::string& scene, const fs::path& out, std::string* text) {
    const std::string command = "timeout -s KILL 120 " + throngtest::buildProgram("throng-host") + " -p " +
                                THRONG_BUILD_DIR + "/plug-ins/ThrongBriskForMaya2014.so --views 0 -o " + scene +
                                " -c 'setAttr -type \"string\" throngGlobal.outputFolder \"" + out.string() +
                                "\"' -c HrdRMPPExportCmd";
    text->clear();
    return throngtest::runCommand(command, text);
  }
  void expectGoldenFiles(const fs::path& assets) {
    const std::vector<std::string> golden = rendere2e::filesBelow(kGolden);
    ASSERT_EQ(golden.size(), 8u);
    EXPECT_EQ(rendere2e::filesBelow(assets), golden);
    for (const std::string& name : golden) {
      EXPECT_EQ(readFile((assets / name).string()), readFile(kGolden + "/" + name)) << name;
    }
  }

  fs::path folder_;
};

TEST_F(AssetExportRuns, TheRigsFilesEqualTheGoldenFilesOnEveryRun) {
  const fs::path out = folder_ / "out";
  const fs::path assets = out / "ProcPrimAssets";
  std::string text;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(exportAssets(kRig, out, &text), 0) << text;
    expectGoldenFiles(assets);
  }
  EXPECT_NE(text.find("Export Agent Main...\n" + (assets / "HrdAgentType3/HrdAgentMain.txt").string() +
                      "\nexporting weight....\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Warning: stray is not a bone of agent type 3"), std::string::npos) << text;

  // Each geometry file reads back as RIB, its arrays in the blocks the procedurals count.
  const std::pair<const char*, int> geometry[] = {
      {"HrdAgentType3/HrdGeoFiles/HrdGeo0.txt", 6},
      {"HrdAgentType3/HrdGeoFiles/HrdGeo1.txt", 6},
      {"HrdAgentType3/HrdGeoFiles/HrdGeo2.txt", 5},
      {"HrdAgentType4/HrdGeoFiles/HrdGeo0.txt", 6},
  };
  for (const auto& [name, blocks] : geometry) {
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    EXPECT_TRUE(reader.parseFile((assets / name).string())) << name;
    EXPECT_TRUE(reader.errors().empty()) << name << ": " << reader.errors().front();
    ASSERT_EQ(recorder.calls().size(), 1u) << name;
    EXPECT_EQ(geometryBlockCount(readFile((assets / name).string())), blocks) << name;
  }
}

TEST_F(AssetExportRuns, AnAssetsFolderThatCannotBeWrittenFailsNamingTheFile) {
  // The assets folder's place is taken by a file, so that nothing below it can be made (whoever
  // runs the test).
  const fs::path out = folder_ / "blocked";
  fs::create_directories(out);
  std::ofstream(out / "ProcPrimAssets") << "in the way\n";
  std::string text;
  EXPECT_NE(exportAssets(kRig, out, &text), 0) << text;
  EXPECT_NE(text.find("Error: Cannot write the asset file " +
                      (out / "ProcPrimAssets/HrdAgentType3/HrdAgentMain.txt").string()),
            std::string::npos)
      << text;
}

TEST_F(AssetExportRuns, ASceneWithoutAgentGroupsWritesNothing) {
  const fs::path scene = folder_ / "empty.ma";
  std::ofstream(scene) << "createNode HrdGlobal -n throngGlobal;\n";
  const fs::path out = folder_ / "out";
  std::string text;
  ASSERT_EQ(exportAssets(scene.string(), out, &text), 0) << text;
  EXPECT_NE(text.find("Export Agent Main...\nexporting weight....\nExport Geo Rib ...\n"), std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
