// The three render-time procedurals on one motion-blurred crowd played from an agent cache. The
// plug-in, loaded into this test process as the host loads it, builds the two walkers of
// render/tests/fixtures/arnold_crowd.mel over a cache of frames 1 to 7 laid out float by float
// (each agent turning its root and bending its spine its own way), plays them to frame 7 and, with
// Arnold's motion blur on, runs "HrdARPPExportCmd -em 0", "HrdARPPExportCmd -em 1" and
// HrdRMPPExportCmd. The Arnold renderer harness (throng-ai) expands the scene file with
// HrdArnoldDSO; the pose text of each body block then goes, as a blurred request, to HrdRunProgram
// and to HrdRManDSO under the RenderMan harness (throng-ri). For both samples (frames 6 and 7) the
// three give the same points, within 1e-4 of the host's skin cluster on the type's rig matched to
// the agent.

#include "render/ProceduralRequest.h"
#include "render/tests/CachedWalkers.h"
#include "render/tests/RenderFixture.h"

#include <maya/MDagPath.h>

#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <rihost/RibReader.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace blurred_crowd_render {

namespace fs = std::filesystem;
using cachedwalkers::Points;
using cachedwalkers::expectSamePoints;

// The numbers of "x y z, x y z, ..." (a key of a harness dump).
Points numbersOf(std::string text) {
  for (char& c : text)
    if (c == ',') c = ' ';
  std::istringstream in(text);
  Points out;
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

// Splits a blurred block's pose text (two samples of `bones` bones each) into its two samples.
std::vector<std::string> poseSamples(const std::string& pose, int bones) {
  std::istringstream in(pose);
  std::vector<std::string> samples(2);
  std::string word;
  for (std::string& sample : samples) {
    for (int b = 0; b < bones; ++b) {
      in >> word;
      if (word == "*") {
        sample += "* ";
        continue;
      }
      sample += word + " ";
      for (int k = 1; k < 12; ++k) {
        in >> word;
        sample += word + " ";
      }
    }
  }
  return samples;
}

class BlurredCrowdRender : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    root_ = fs::path(throngtest::freshTempPath("", "crowd"));
    fs::remove_all(root_);
    fs::create_directories(root_ / "cache");
    fs::create_directories(root_ / "ar/shot");
    for (int f = 1; f <= 7; ++f) cachedwalkers::writeWalkerCacheFrame(root_ / "cache", f);
  }
  void TearDown() override {
    fs::remove_all(root_);
    RenderTest::TearDown();
  }

  // The meshes that throng-ai expands from the scene file, vlist keys per polymesh name.
  std::map<std::string, std::vector<Points>> arnoldMeshes(const fs::path& scene) {
    const fs::path dump = root_ / "ai-dump.txt";
    const throngtest::ProgramRun run = throngtest::runSeparatingStreams(
        throngtest::buildProgram("throng-ai") + " " + scene.string() + " --threads 2 --dump " + dump.string(),
        (root_ / "ai-out").string(), (root_ / "ai-err").string());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::map<std::string, std::vector<Points>> meshes;
    std::istringstream in(throngtest::readFile(dump.string()));
    std::string line, current;
    bool inVlist = false;
    while (std::getline(in, line)) {
      if (line.rfind("polymesh \"", 0) == 0) current = line.substr(10, line.size() - 11);
      if (line.rfind(" ", 0) != 0) inVlist = false;
      if (line.rfind(" vlist ", 0) == 0) inVlist = true;
      else if (line.rfind(" ", 0) == 0 && line.rfind("  key", 0) != 0) inVlist = false;
      if (inVlist && line.rfind("  key ", 0) == 0) meshes[current].push_back(numbersOf(line.substr(line.find(':') + 1)));
    }
    return meshes;
  }

  // The points of both samples of the request `kind` ("RunProgram" or "DynamicLoad") of `program`.
  std::vector<Points> renderManPoints(const std::string& kind, const std::string& program, const std::string& request,
                                      const std::string& name) {
    const fs::path rib = root_ / (name + ".rib");
    const fs::path dump = root_ / (name + "-expanded.rib");
    std::ofstream(rib, std::ios::binary) << "WorldBegin\nProcedural \"" << kind << "\" [ \"" << program << "\" \""
                                         << request << "\" ] [ -1e6 1e6 -1e6 1e6 -1e6 1e6 ]\nWorldEnd\n";
    std::string printed;
    EXPECT_EQ(throngtest::runCommand(
                  throngtest::buildProgram("throng-ri") + " " + rib.string() + " --dump " + dump.string(), &printed),
              0)
        << printed;
    EXPECT_NE(printed.find("problems 0"), std::string::npos) << printed;
    rihost::RiRecorder expanded;
    rihost::RibReader reader(expanded);
    EXPECT_TRUE(reader.parseFile(dump.string()));
    std::vector<Points> samples;
    for (const rihost::RibRequest& r : expanded.calls()) {
      if (r.name != "PointsGeneralPolygons") continue;
      const rihost::RibParam* p = r.param("P");
      if (p != nullptr) samples.emplace_back(p->value.floats.begin(), p->value.floats.end());
    }
    return samples;
  }

  fs::path root_;
};

TEST_F(BlurredCrowdRender, ArnoldAndBothRenderManProceduralsSkinAsTheHost) {
  const std::string source = THRONG_SOURCE_DIR;
  const std::string procedurals = THRONG_PROCEDURALS_DIR;
  mel(throngtest::readFile(source + "/examples/tests/scenes/small_crowd.mel"));
  mel(throngtest::readFile(source + "/render/tests/fixtures/arnold_crowd.mel"));
  mel("arnoldCrowd({\"tx 1\"});");
  mel(cachedwalkers::walkerCacheSettings(root_ / "cache") +
      "setAttr -type \"string\" throngGlobal.outARFd \"" + (root_ / "ar").string() + "\"; "
      "setAttr -type \"string\" throngGlobal.arProc \"" + procedurals + "\"; "
      "setAttr -type \"string\" throngGlobal.outputFolder \"" + (root_ / "rman").string() + "\"; "
      "createNode aiOptions -n defaultArnoldRenderOptions; "
      "setAttr defaultArnoldRenderOptions.motion_blur_enable 1; "
      "setAttr defaultArnoldRenderOptions.shutter_size 0.5;");
  mel("int $f; for ($f = 1; $f <= 7; $f++) currentTime $f; "
      "HrdARPPExportCmd -em 0; HrdARPPExportCmd -em 1; HrdRMPPExportCmd;");

  // The host's body mesh on the rig matched to each agent, at each sample's frame.
  std::vector<std::vector<Points>> host(2);  // [agent][sample]
  for (int sample = 0; sample < 2; ++sample) {
    mel("currentTime " + std::to_string(6 + sample) + ";");
    for (int agent = 0; agent < 2; ++agent) {
      mel("select -r HrdAgent" + std::to_string(agent + 1) + "; HrdAgentMatchCmd -mm 1;");
      host[agent].push_back(cachedwalkers::meshPoints("bodyShape"));
    }
  }
  // The two agents stand apart and move between the samples.
  ASSERT_EQ(host[0][0].size(), 12u);
  EXPECT_GT(std::abs(host[0][0][0] - host[0][1][0]) + std::abs(host[0][0][2] - host[0][1][2]), 0.05);
  EXPECT_GT(std::abs(host[0][1][0] - host[1][1][0]), 1.0);

  // Arnold: the body blocks (ppID 0 and 2: agent 1's then agent 2's) give two keys each.
  const fs::path scene = root_ / "ar/shot/assStandin/assStandinRaw.0007.ass";
  const std::map<std::string, std::vector<Points>> arnold = arnoldMeshes(scene);
  const std::string assText = throngtest::readFile(scene.string());
  std::vector<std::string> bodyPoses;
  for (std::size_t at = assText.find(" name bodyShape"); at != std::string::npos;
       at = assText.find(" name bodyShape", at + 1)) {
    const std::size_t pose = assText.find(" G_poseData \"", at) + 13;
    bodyPoses.push_back(assText.substr(pose, assText.find('"', pose) - pose));
  }
  ASSERT_EQ(bodyPoses.size(), 2u) << assText;
  const char* const geoms[2] = {"geom0", "geom2"};
  const std::string assets = (root_ / "rman/ProcPrimAssets").string() + "/";
  for (int agent = 0; agent < 2; ++agent) {
    const std::string which = "agent " + std::to_string(agent + 1);
    ASSERT_EQ(arnold.count(geoms[agent]), 1u)
        << which << throngtest::readFile((root_ / "ai-out").string()) << throngtest::readFile((root_ / "ai-err").string());
    const std::vector<Points>& keys = arnold.at(geoms[agent]);
    ASSERT_EQ(keys.size(), 2u) << which;
    const std::vector<std::string> poses = poseSamples(bodyPoses[static_cast<std::size_t>(agent)], 3);
    throng::ProceduralRequest body;
    body.assetsFolder = assets;
    body.agentType = 2;
    body.shutterClose = 0.5f;
    body.firstPose = poses[0];
    body.pose = poses[1];
    const std::string request = throng::proceduralRequestString(body);
    const std::vector<Points> program =
        renderManPoints("RunProgram", procedurals + "/HrdRunProgram", request, "program" + std::to_string(agent));
    const std::vector<Points> library =
        renderManPoints("DynamicLoad", procedurals + "/HrdRManDSO.so", request, "library" + std::to_string(agent));
    ASSERT_EQ(program.size(), 2u)
        << which << throngtest::readFile((root_ / ("program" + std::to_string(agent) + "-expanded.rib")).string());
    ASSERT_EQ(library.size(), 2u) << which;
    for (std::size_t s = 0; s < 2; ++s) {
      const std::string what = which + " sample " + std::to_string(s);
      expectSamePoints(keys[s], host[agent][s], what + " HrdArnoldDSO");
      expectSamePoints(program[s], host[agent][s], what + " HrdRunProgram");
      expectSamePoints(library[s], host[agent][s], what + " HrdRManDSO");
    }
  }
}

}  // namespace blurred_crowd_render
