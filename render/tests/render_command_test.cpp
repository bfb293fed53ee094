// HrdRenderCmd in the test process: RIB files per pass and tile in pass, column, row order, the
// shadow-map pass rendered in process per light and tile, gzip files, the time kept, and the
// failures: no camera, a blank in the output folder with procedurals, a folder that cannot be
// written, an ill-defined surface (named per pass and tile, the context closed each time); procedural
// agents as requests carrying each agent's pose, expanded by the renderer harness with the run program.

#include "RenderFixture.h"

#include <maya/MAnimControl.h>
#include <maya/MTime.h>
#include <ProgramRuns.h>
#include <rihost/RibReader.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string kCommandCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";

int renderCount(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RenderCommand : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::temp_directory_path() / ("throng_render_cmd_" + std::to_string(::getpid()));
    fs::remove_all(out_);
    fs::create_directories(out_);
    log_ = (out_ / "render.log").string();
    rihost::setRenderLogPath(log_);
    mel(throngtest::readFile(kCommandCrowd) + "\nexportCrowd 3;\n");
    mel("createNode transform -n cam; createNode camera -n camShape -p cam; setAttr cam.translate 0 10 60;"
        "createNode transform -n key_t; createNode spotLight -n key -p key_t; setAttr key.useDepthMapShadows 1;"
        "setAttr key_t.translate 0 30 30; setAttr key_t.rotateX -45;"
        "polyCube -n box -w 4 -h 1 -d 4; setAttr box.translateX -6; nurbsPlane -n sheet; setAttr sheet.translateX 6;"
        "setAttr -type \"string\" throngGlobal.camera \"camShape\"; setAttr throngGlobal.renderMode 1;"
        "setAttr -type \"string\" throngGlobal.outputFolder \"" + out_.string() + "/shots\";"
        "setAttr -type \"string\" throngGlobal.outputRibs \"crowd\"; setAttr -type \"string\" throngGlobal.outputPics \"crowd\";"
        "setAttr throngGlobal.splitX 2; setAttr throngGlobal.splitY 3; setAttr throngGlobal.beauty 1;"
        "setAttr throngGlobal.shadow 1; setAttr throngGlobal.motionBlur 1; setAttr throngGlobal.shutterClose 0.5;"
        "setAttr Agent_walker.visibility 0; currentTime 12;");
  }
  void TearDown() override {
    rihost::setRenderLogPath("");
    fs::remove_all(out_);
    RenderTest::TearDown();
  }
  bool render() {
    mhost::clearLog();
    return MGlobal::executeCommand("HrdRenderCmd");
  }
  std::vector<std::string> printedRibs() const {
    std::vector<std::string> out;
    for (const std::string& line : printed())
      if (line.find(".rib") != std::string::npos) out.push_back(line.substr(0, line.find_last_not_of(" \n") + 1));
    return out;
  }
  std::vector<std::string> writtenRibs() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(out_))
      if (e.is_regular_file() && e.path().string().find(".rib") != std::string::npos) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string renderLog() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path out_;
  std::string log_;
};

TEST_F(RenderCommand, RibFilesPerPassAndTileAndShadowMapsInProcess) {
  ASSERT_TRUE(render()) << mhost::scriptEditorText();
  EXPECT_TRUE(errors().empty()) << mhost::scriptEditorText();
  // Printed in pass order (beauty, shadow maps, shadow), then column, then row.
  const std::vector<std::string> names = printedRibs();
  ASSERT_EQ(names.size(), 18u) << mhost::scriptEditorText();
  const std::vector<std::string> tiles = {"_0_0_", "_0_1_", "_0_2_", "_1_0_", "_1_1_", "_1_2_"};
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_NE(names[i].find(tiles[i % 6]), std::string::npos) << i << " " << names[i];
  // The beauty and shadow passes' files only: the shadow maps render in process, once per light and tile.
  const std::vector<std::string> files = writtenRibs();
  EXPECT_EQ(files.size(), 12u);
  for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 12u, 13u, 14u, 15u, 16u, 17u})
    EXPECT_TRUE(fs::exists(names[i])) << names[i];
  EXPECT_EQ(renderCount(renderLog(), "FrameBegin"), 6);
  for (const std::string& file : files) {
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    EXPECT_TRUE(reader.parseFile(file)) << file;
    const std::vector<std::string> requests = recorder.names();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "WorldBegin"), 1) << file;
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "NuPatch"), 1) << file;
  }
  EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 12.0);
}

TEST_F(RenderCommand, CompressedFilesUnpackToThePlainOnes) {
  mel("setAttr throngGlobal.splitX 1; setAttr throngGlobal.splitY 1; setAttr throngGlobal.shadow 0;");
  ASSERT_TRUE(render());
  const std::vector<std::string> plain = writtenRibs();
  ASSERT_EQ(plain.size(), 1u);
  std::string plainText;
  ASSERT_TRUE(rihost::readRibFileBytes(plain[0], &plainText));
  fs::rename(plain[0], out_ / "plain.rib.keep");
  mel("setAttr throngGlobal.comprib 1;");
  ASSERT_TRUE(render());
  const std::vector<std::string> packed = writtenRibs();
  ASSERT_EQ(packed.size(), 2u);
  std::ifstream in(plain[0], std::ios::binary);
  const std::string raw(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f);
  std::string unpacked;
  ASSERT_TRUE(rihost::readRibFileBytes(plain[0], &unpacked));
  EXPECT_EQ(unpacked, plainText);
}

TEST_F(RenderCommand, WithoutCameraOrWithABlankForProceduralsNothingIsRendered) {
  mel("setAttr -type \"string\" throngGlobal.camera \"nothing\";");
  EXPECT_FALSE(render());
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_TRUE(printedRibs().empty());

  mel("setAttr -type \"string\" throngGlobal.camera \"camShape\"; setAttr throngGlobal.procPrim 1;"
      "setAttr -type \"string\" throngGlobal.outputFolder \"" + out_.string() + "/two words\";");
  EXPECT_FALSE(render());
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("two words"), std::string::npos);
  EXPECT_TRUE(writtenRibs().empty());

}

// The "ThrongSession: " requests of a RIB text, in order.
std::vector<std::string> renderRequests(const std::string& text) {
  std::vector<std::string> requests;
  for (std::size_t at = text.find("\"ThrongSession: "); at != std::string::npos;
       at = text.find("\"ThrongSession: ", at + 1))
    requests.push_back(text.substr(at + 1, text.find('"', at + 1) - at - 1));
  return requests;
}

TEST_F(RenderCommand, ProceduralAgentsRequestTheirPosesWithStarsForBonesThatDoNotMoveTheMesh) {
  mel("setAttr throngGlobal.splitX 1; setAttr throngGlobal.splitY 1; setAttr throngGlobal.shadow 0;"
      "setAttr throngGlobal.motionBlur 0; setAttr throngGlobal.procPrim 1;");
  ASSERT_TRUE(render()) << mhost::scriptEditorText();
  EXPECT_TRUE(errors().empty()) << mhost::scriptEditorText();
  const std::vector<std::string> files = writtenRibs();
  ASSERT_EQ(files.size(), 1u);
  std::string text;
  ASSERT_TRUE(rihost::readRibFileBytes(files[0], &text));
  const std::vector<std::string> requests = renderRequests(text);
  // Three agents, each with body (skinned to hips and spine), hat and arm (unskinned).
  ASSERT_EQ(requests.size(), 9u) << text;
  const std::string head = "ThrongSession: " + out_.string() + "/shots/ProcPrimAssets/ 0 ";
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::string& request = requests[i];
    ASSERT_EQ(request.rfind(head, 0), 0u) << request;
    const std::string rest = request.substr(head.size());
    const std::string pose = rest.substr(rest.find("0.000 0.500 ") + 12);
    EXPECT_EQ(rest.substr(0, rest.find(" 0 0.000 0.500 ")), std::to_string(i % 3)) << request;
    if (i % 3 != 0) {
      EXPECT_EQ(pose, "* * * ") << request;
      continue;
    }
    // Hips and spine: twelve numbers each; the head does not move the body.
    std::istringstream words(pose);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
    ASSERT_EQ(tokens.size(), 25u) << request;
    EXPECT_EQ(tokens.back(), "*");
    EXPECT_EQ(pose.substr(pose.size() - 3), " * ");
    for (std::size_t k = 0; k < 24; ++k) EXPECT_NE(tokens[k], "*") << request;
    bodies.push_back(pose);
  }
  // Each agent sends its own pose.
  EXPECT_NE(bodies[0], bodies[1]);

  // With the assets written, the renderer harness expands every request with the run program.
  mel(std::string("setAttr -type \"string\" throngGlobal.runProPath \"") + THRONG_PROCEDURALS_DIR + "\";");
  ASSERT_TRUE(MGlobal::executeCommand("HrdRMPPExportCmd")) << mhost::scriptEditorText();
  fs::remove(files[0]);
  ASSERT_TRUE(render()) << mhost::scriptEditorText();
  const std::string dump = (out_ / "expanded.rib").string();
  std::string printedText;
  EXPECT_EQ(throngtest::runCommand(throngtest::buildProgram("throng-ri") + " " + files[0] + " --dump " + dump,
                                   &printedText),
            0)
      << printedText;
  EXPECT_NE(printedText.find("run-program 9, dynamic-load 0, archive 0; problems 0"), std::string::npos)
      << printedText;
  rihost::RiRecorder expanded;
  rihost::RibReader reader(expanded);
  ASSERT_TRUE(reader.parseFile(dump));
  const std::vector<std::string> names = expanded.names();
  // The scene's box and the three skinned bodies: the asset export writes no weights for the
  // unskinned hat and arm, whose requests the program answers empty.
  EXPECT_EQ(std::count(names.begin(), names.end(), "PointsGeneralPolygons"), 4) << printedText;
}

TEST_F(RenderCommand, AFileThatCannotBeWrittenFailsNamingIt) {
  mel("setAttr throngGlobal.splitX 1; setAttr throngGlobal.splitY 1; setAttr throngGlobal.shadow 0;");
  // A plain file where the output folder should be: no folder can be made below it (even by the
  // superuser, whom a read-only folder would not stop).
  std::ofstream(out_ / "shots") << "in the way";
  EXPECT_FALSE(render());
  const std::vector<std::string> names = printedRibs();
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(errors().size(), 2u) << mhost::scriptEditorText();
  EXPECT_NE(errors()[0].find(names[0]), std::string::npos);
  EXPECT_NE(errors()[1].find("pass 0 tile (0, 0)"), std::string::npos);
  EXPECT_FALSE(rihost::contextIsOpen());
  EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 12.0);
}

TEST_F(RenderCommand, AnIllDefinedSurfaceFailsEachFrameAndClosesItsContext) {
  mel("setAttr throngGlobal.splitX 2; setAttr throngGlobal.splitY 1; setAttr throngGlobal.shadow 0;"
      "createNode transform -n broken; createNode nurbsSurface -n brokenShape -p broken;");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(render());
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(renderCount(stderrText, "Ill-defined nurbs object: brokenShape\n"), 2);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("pass 0 tile (0, 0), pass 0 tile (1, 0)"), std::string::npos) << errors()[0];
  EXPECT_FALSE(rihost::contextIsOpen());
  EXPECT_EQ(writtenRibs().size(), 2u);
  EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 12.0);

  // Archive mode begins no frame, which is no failure.
  mel("delete broken; setAttr throngGlobal.archiveMode 1;");
  EXPECT_TRUE(render()) << mhost::scriptEditorText();
}

TEST_F(RenderCommand, TheFrameBufferRendersTheFirstPassAsOneTileInProcess) {
  mel("setAttr throngGlobal.framebuf 1;");
  ASSERT_TRUE(render()) << mhost::scriptEditorText();
  EXPECT_TRUE(writtenRibs().empty());
  const std::string log = renderLog();
  EXPECT_EQ(renderCount(log, "FrameBegin"), 1);
  EXPECT_NE(log.find("crowd_beauty_.0012"), std::string::npos);
}

}  // namespace
