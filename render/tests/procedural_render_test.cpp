// HrdRenderCmd with procedural agents, the RIB expanded by the renderer harness (throng-ri) with
// the run program: the two walkers of render/tests/fixtures/arnold_crowd.mel played from an agent
// cache, rendered at frame 7. With deformation blur each geometry is one request carrying both
// poses (frames 7 and 8) and no transformation; with motion blur alone the request carries frame
// 7's pose. Either way every agent's skinned geometry expands to the host's skin cluster on the
// type's rig matched to that agent, within 1e-4 at each sample.

#include "render/tests/CachedWalkers.h"
#include "render/tests/RenderFixture.h"

#include <maya/MAnimControl.h>
#include <maya/MTime.h>
#include <ProgramRuns.h>
#include <rihost/RibReader.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cachedwalkers::Points;

// The points of every expanded mesh in order, each with the identifier of the object it belongs to.
std::vector<std::pair<std::string, Points>> expandedMeshes(const std::string& dump) {
  rihost::RiRecorder expanded;
  rihost::RibReader reader(expanded);
  EXPECT_TRUE(reader.parseFile(dump)) << dump;
  std::vector<std::pair<std::string, Points>> meshes;
  std::string object;
  for (const rihost::RibRequest& r : expanded.calls()) {
    if (r.name == "Attribute" && !r.args.empty() && !r.args[0].strings.empty() &&
        r.args[0].strings[0] == "identifier" && r.param("name") != nullptr)
      object = r.param("name")->value.strings.at(0);
    if (r.name != "PointsGeneralPolygons" || r.param("P") == nullptr) continue;
    const std::vector<float>& p = r.param("P")->value.floats;
    meshes.emplace_back(object, Points(p.begin(), p.end()));
  }
  return meshes;
}

// The pose text cuts every number of a bone's world matrix after the fifth decimal (an error below
// 1e-5 each). The body's points lie within a few units of its bones in bind space, so it keeps to
// 1e-4. The helm's height is in its transform, not its points, so in the head's bind space its
// points lie 16 units below the bone: the cut of the head's rotation rows may move them by up to
// 16 x 3 x 1e-5.
constexpr double kHelmTolerance = 5e-4;

class ProceduralRender : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    root_ = fs::path(throngtest::freshTempPath("", "procrender"));
    fs::remove_all(root_);
    fs::create_directories(root_ / "cache");
    for (int f = 1; f <= 8; ++f) cachedwalkers::writeWalkerCacheFrame(root_ / "cache", f);
    const std::string source = THRONG_SOURCE_DIR;
    mel(throngtest::readFile(source + "/examples/tests/scenes/small_crowd.mel"));
    mel(throngtest::readFile(source + "/render/tests/fixtures/arnold_crowd.mel"));
    mel("arnoldCrowd({\"tx 1\"});");
    mel(cachedwalkers::walkerCacheSettings(root_ / "cache") +
        "createNode transform -n cam; createNode camera -n camShape -p cam; setAttr cam.translate 2 10 60;"
        "setAttr -type \"string\" throngGlobal.camera \"camShape\"; setAttr throngGlobal.renderMode 1;"
        "setAttr -type \"string\" throngGlobal.outputFolder \"" + (root_ / "rman").string() + "\";"
        "setAttr -type \"string\" throngGlobal.outputRibs \"crowd\"; setAttr -type \"string\" throngGlobal.outputPics \"crowd\";"
        "setAttr throngGlobal.beauty 1; setAttr throngGlobal.procPrim 1; setAttr throngGlobal.shutterClose 0.5;"
        "setAttr -type \"string\" throngGlobal.runProPath \"" THRONG_PROCEDURALS_DIR "\";"
        "setAttr Agent_walker.visibility 0;"
        "int $f; for ($f = 1; $f <= 7; $f++) currentTime $f;");
    ASSERT_TRUE(MGlobal::executeCommand("HrdRMPPExportCmd")) << mhost::scriptEditorText();
  }
  void TearDown() override {
    fs::remove_all(root_);
    RenderTest::TearDown();
  }

  // The host's skinned body and helm of each agent at `frame`, in render order (agent, then geometry).
  std::vector<Points> hostMeshes(int frame) {
    mel("currentTime " + std::to_string(frame) + ";");
    std::vector<Points> meshes;
    for (int agent = 1; agent <= 2; ++agent) {
      mel("select -r HrdAgent" + std::to_string(agent) + "; HrdAgentMatchCmd -mm 1;");
      for (const char* shape : {"bodyShape", "helmShape"}) meshes.push_back(cachedwalkers::meshPoints(shape));
    }
    return meshes;
  }

  // Renders the current frame and returns the one RIB file's text and its expansion.
  std::string renderAndExpand(std::vector<std::pair<std::string, Points>>* meshes) {
    mhost::clearLog();
    EXPECT_TRUE(MGlobal::executeCommand("HrdRenderCmd")) << mhost::scriptEditorText();
    std::vector<fs::path> ribs;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root_ / "rman"))
      if (e.is_regular_file() && e.path().extension() == ".rib") ribs.push_back(e.path());
    EXPECT_EQ(ribs.size(), 1u);
    if (ribs.size() != 1u) return "";
    const std::string dump = (root_ / "expanded.rib").string();
    std::string printedText;
    EXPECT_EQ(throngtest::runCommand(
                  throngtest::buildProgram("throng-ri") + " " + ribs[0].string() + " --dump " + dump, &printedText),
              0)
        << printedText;
    // Six requests: body, prop and helm of each walker; the unskinned prop expands to nothing.
    EXPECT_NE(printedText.find("run-program 6, dynamic-load 0, archive 0; problems 0"), std::string::npos)
        << printedText;
    *meshes = expandedMeshes(dump);
    const std::string text = throngtest::readFile(ribs[0].string());
    fs::remove(ribs[0]);
    return text;
  }

  fs::path root_;
};

TEST_F(ProceduralRender, EveryAgentExpandsToItsMatchedRigSkinnedByTheHostAtEachSample) {
  const std::vector<Points> frame7 = hostMeshes(7);
  const std::vector<Points> frame8 = hostMeshes(8);
  // The agents stand apart and deform between the samples.
  ASSERT_EQ(frame7[0].size(), 12u);
  EXPECT_GT(std::abs(frame7[0][0] - frame8[0][0]) + std::abs(frame7[0][2] - frame8[0][2]), 0.05);
  EXPECT_GT(std::abs(frame7[0][0] - frame7[2][0]), 1.0);
  mel("currentTime 7;");

  struct BlurCase {
    const char* settings;
    bool twoSamples;
  };
  const BlurCase cases[] = {
      {"setAttr throngGlobal.defMotionBlur 1; setAttr throngGlobal.motionBlur 0;", true},
      {"setAttr throngGlobal.defMotionBlur 0; setAttr throngGlobal.motionBlur 1;", false},
  };
  for (const BlurCase& c : cases) {
    SCOPED_TRACE(c.settings);
    mel(c.settings);
    std::vector<std::pair<std::string, Points>> meshes;
    const std::string rib = renderAndExpand(&meshes);
    EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 7.0);
    // A procedural agent's motion is in its request: no transformation, no motion block in the RIB.
    EXPECT_EQ(rib.find("MotionBegin"), std::string::npos) << rib;
    EXPECT_EQ(rib.find("ConcatTransform"), std::string::npos) << rib;
    EXPECT_EQ(rib.find(c.twoSamples ? " 0 0.000 0.500 " : " 1 0.000 0.500 "), std::string::npos) << rib;

    std::vector<Points> want;
    for (std::size_t m = 0; m < frame7.size(); ++m) {
      want.push_back(frame7[m]);
      if (c.twoSamples) want.push_back(frame8[m]);
    }
    ASSERT_EQ(meshes.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      const std::size_t m = c.twoSamples ? k / 2 : k;
      const std::string what = "agent " + std::to_string(m / 2 + 1) + " mesh " + std::to_string(m % 2) +
                               " sample " + std::to_string(c.twoSamples ? k % 2 : 0);
      EXPECT_NE(meshes[k].first.find(m % 2 == 0 ? "bodyShape" : "helmShape"), std::string::npos)
          << what << " " << meshes[k].first;
      cachedwalkers::expectSamePoints(meshes[k].second, want[k], what, m % 2 == 0 ? 1e-4 : kHelmTolerance);
    }
  }
}

}  // namespace
