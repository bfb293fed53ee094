// One frame's Arnold scene file for 1,000 agents of 60 bones, each rendering 5 skinned geometries
// moved by every bone, 3.6 million pose numbers in all:
// - BM_WriteSceneFile: "HrdARPPExportCmd -em 1" on a placed crowd of that size (the plug-in loaded
//   in the program): per agent the rig match, the fetch in matrix form, the meshes' bounds and
//   shading, and the file written;
// - BM_ArnoldSceneText: the text part alone on the same sizes: per agent its pose turned into bone
//   texts once (formatPoseStrings), each geometry's pose text put together from them, and the
//   5,000 blocks of 33 lines written out (arnoldSceneText).
// Beside them, the plain baseline: one snprintf loop that prints the same blocks, every pose number
// of every geometry with "%.5f ".

#include "plugin/PluginEntry.h"
#include "render/ArnoldSceneText.h"
#include "render/PoseStrings.h"

#include "BaselineRatio.h"
#include "SixtyJointCrowdMel.h"

#include <maya/MGlobal.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <ThrongInProcess.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kArnoldAgents = 1000;
constexpr int kArnoldGeometries = 5;
constexpr int kArnoldBones = 60;

// Every agent's fetched pose: 12 values a bone, rotations near the identity and translations of a
// few units, different for every agent and bone.
const std::vector<std::vector<double>>& arnoldPoses() {
  static const std::vector<std::vector<double>> poses = [] {
    std::vector<std::vector<double>> out(kArnoldAgents);
    for (int a = 0; a < kArnoldAgents; ++a) {
      for (int b = 0; b < kArnoldBones; ++b) {
        for (int i = 0; i < 12; ++i) {
          const double wobble = 0.001 * ((a * 7 + b * 13 + i * 3) % 97);
          out[a].push_back(i < 9 ? (i % 4 == 0 ? 1.0 - wobble : wobble) : 10.0 * a / kArnoldAgents + b * 0.25 - wobble);
        }
      }
    }
    return out;
  }();
  return poses;
}

const std::string kArnoldBenchFolder = "/tmp/throng_bench_arnold";


class ArnoldBenchCrowd {
 public:
  ArnoldBenchCrowd() {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("arnoldSceneBench");
    throngtest::initializeThrongInProcess(plugin_);
    mhost::runMelText(benchrig::kSixtyJointCrowdMel, false, nullptr);
    mhost::runMelText("sixtyJointCrowd(" + std::to_string(kArnoldAgents) + ");\n"
                      "setAttr -type \"string\" throngGlobal.outARFd \"" + kArnoldBenchFolder + "\";",
                      false, nullptr);
  }
  ~ArnoldBenchCrowd() {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    std::filesystem::remove_all(kArnoldBenchFolder);
  }

 private:
  MObject plugin_;
};

void BM_WriteSceneFile(benchmark::State& state) {
  static ArnoldBenchCrowd crowd;
  for (auto _ : state) {
    if (!MGlobal::executeCommand("HrdARPPExportCmd -em 1", false, false)) state.SkipWithError("the export failed");
  }
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kArnoldBenchFolder + "/assStandin", error))
    bytes += entry.file_size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteSceneFile)->Unit(benchmark::kMillisecond);

throng::ArnoldSceneSettings arnoldBenchSettings() {
  throng::ArnoldSceneSettings settings;
  settings.outputRoot = "/shows/crowd/out/shot";
  settings.procFolder = "/shows/procedurals";
  return settings;
}

void BM_ArnoldSceneText(benchmark::State& state) {
  const auto& poses = arnoldPoses();
  const throng::ArnoldSceneSettings settings = arnoldBenchSettings();
  const std::vector<bool> used(kArnoldBones, true);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<throng::ArnoldBlock> blocks;
    blocks.reserve(kArnoldAgents * kArnoldGeometries);
    for (int a = 0; a < kArnoldAgents; ++a) {
      const std::vector<std::string> boneTexts = throng::formatPoseStrings(poses[a]);
      for (int g = 0; g < kArnoldGeometries; ++g) {
        throng::ArnoldBlock block;
        block.agentType = a % 3;
        block.geometryIndex = g;
        block.geometryName = "bodyShape";
        block.minCorner[0] = -1.0 - a;
        block.maxCorner[0] = 1.0 + a;
        block.shaderName = "skinSG";
        throng::appendGeometryPose(boneTexts, used, kArnoldBones, &block.poseText);
        blocks.push_back(std::move(block));
      }
    }
    const std::string text = throng::arnoldSceneText(settings, blocks, {});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ArnoldSceneText)->Unit(benchmark::kMillisecond);

void BM_SnprintfLoop(benchmark::State& state) {
  const auto& poses = arnoldPoses();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text;
    char line[512];
    for (int a = 0; a < kArnoldAgents; ++a) {
      for (int g = 0; g < kArnoldGeometries; ++g) {
        const int k = a * kArnoldGeometries + g;
        text.append(line, static_cast<std::size_t>(std::snprintf(
                              line, sizeof line,
                              "\nprocedural\n{\n name bodyShape%d\n\n min %.3f %.3f %.3f\n max %.3f %.3f %.3f\n\n"
                              " dso \"%s/HrdArnoldDSO.so\"\n\n",
                              k, -1.0 - a, 0.0, 0.0, 1.0 + a, 0.0, 0.0, "/shows/procedurals")));
        text +=
            " declare G_assetsPath constant STRING\n declare G_middlePath constant STRING\n"
            " declare G_ppID constant INT\n declare G_agentID constant INT\n declare G_geoID constant INT\n"
            " declare G_poly0_subd1 constant INT\n declare G_motionBlur constant INT\n"
            " declare G_motionShutter constant FLOAT\n declare G_poseData constant STRING\n\n";
        text.append(line, static_cast<std::size_t>(std::snprintf(
                              line, sizeof line,
                              " G_assetsPath \"%s/ProcPrimAssets/\"\n G_middlePath \"%s/ProcPrimAssets/\"\n"
                              " G_ppID %d\n G_agentID %d\n G_geoID %d\n G_poly0_subd1 0\n G_motionBlur 0\n"
                              " G_motionShutter %.3f\n G_poseData \"",
                              "/shows/crowd/out/shot", "/shows/crowd/out/shot", k, a % 3, g, 1.0)));
        for (double v : poses[a]) text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "%.5f ", v)));
        text += "\"\n\n shader skinSG\n\n}\n";
      }
    }
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnprintfLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_WriteSceneFile", "BM_SnprintfLoop"}, {"BM_ArnoldSceneText", "BM_SnprintfLoop"}});
}
