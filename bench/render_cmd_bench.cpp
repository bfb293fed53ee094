// One frame of HrdRenderCmd as RIB with procedural agents: 1,000 agents of 60 bones, each with five
// skinned geometries moved by every bone, one pass (beauty) and one tile, no blur:
// - BM_RenderCommandFrame: the command on the placed crowd (the plug-in loaded in the program):
//   the tile dispatch and random-texture commands it runs, the skinned-mesh gathering, per agent
//   the fetch in matrix form and its pose texts, per geometry its request, shading and attributes,
//   and the RIB file written through the RenderMan Interface;
// - BM_RibWriterSameCalls: the plain baseline, the RIB writer alone writing the same requests
//   (read back once from the command's file) to a file.

#include "plugin/PluginEntry.h"

#include "BaselineRatio.h"
#include "SixtyJointCrowdMel.h"

#include <maya/MGlobal.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>
#include <rihost/RibWriter.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRenderCmdAgents = 1000;
const std::string kRenderCmdFolder = "/tmp/throng_bench_render_cmd";

// The placed crowd with a camera and the settings of a procedural RIB frame; the requests of the
// command's RIB file, read back once for the writer alone.
class RenderCmdBenchCrowd {
 public:
  RenderCmdBenchCrowd() {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("renderCmdBench");
    throngtest::initializeThrongInProcess(plugin_);
    mhost::runMelText(benchrig::kSixtyJointCrowdMel, false, nullptr);
    mhost::runMelText(
        "sixtyJointCrowd(" + std::to_string(kRenderCmdAgents) + ");\n"
        "setAttr Agent_bench.visibility 0;\n"
        "createNode transform -n cam; createNode camera -n camShape -p cam; setAttr cam.translate 0 10 200;\n"
        "setAttr -type \"string\" throngGlobal.camera \"camShape\"; setAttr throngGlobal.renderMode 1;\n"
        "setAttr -type \"string\" throngGlobal.outputFolder \"" + kRenderCmdFolder + "\";\n"
        "setAttr -type \"string\" throngGlobal.outputRibs \"crowd\"; setAttr -type \"string\" throngGlobal.outputPics \"crowd\";\n"
        "setAttr throngGlobal.beauty 1; setAttr throngGlobal.procPrim 1;\n"
        "setAttr -type \"string\" throngGlobal.runProPath \"/shows/procedurals\";\n"
        "currentTime 2;\n",
        false, nullptr);
    if (!MGlobal::executeCommand("HrdRenderCmd", false, false)) std::fprintf(stderr, "HrdRenderCmd failed\n");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kRenderCmdFolder))
      if (entry.is_regular_file() && entry.path().extension() == ".rib") ribPath = entry.path().string();
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    if (!reader.parseFile(ribPath)) std::fprintf(stderr, "the command's RIB file did not read back\n");
    calls = recorder.calls();
  }
  ~RenderCmdBenchCrowd() {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    std::filesystem::remove_all(kRenderCmdFolder);
  }

  std::string ribPath;
  std::vector<rihost::RibRequest> calls;

 private:
  MObject plugin_;
};

// Made by the first benchmark that runs; main takes it down while the host's thread-local state
// still lives (a static's destructor would run after it is gone).
std::unique_ptr<RenderCmdBenchCrowd>& renderCmdCrowdHolder() {
  static std::unique_ptr<RenderCmdBenchCrowd> crowd;
  return crowd;
}

RenderCmdBenchCrowd& renderCmdCrowd() {
  std::unique_ptr<RenderCmdBenchCrowd>& crowd = renderCmdCrowdHolder();
  if (!crowd) crowd = std::make_unique<RenderCmdBenchCrowd>();
  return *crowd;
}

std::size_t proceduralCount(const std::vector<rihost::RibRequest>& calls) {
  std::size_t n = 0;
  for (const rihost::RibRequest& r : calls) n += r.name == "Procedural" ? 1 : 0;
  return n;
}

void BM_RenderCommandFrame(benchmark::State& state) {
  RenderCmdBenchCrowd& crowd = renderCmdCrowd();
  for (auto _ : state) {
    if (!MGlobal::executeCommand("HrdRenderCmd", false, false)) state.SkipWithError("HrdRenderCmd failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(crowd.ribPath));
  state.counters["requests"] = static_cast<double>(proceduralCount(crowd.calls));
}
BENCHMARK(BM_RenderCommandFrame)->Unit(benchmark::kMillisecond);

void BM_RibWriterSameCalls(benchmark::State& state) {
  const std::vector<rihost::RibRequest>& calls = renderCmdCrowd().calls;
  const std::string path = kRenderCmdFolder + "/writer_alone.rib";
  for (auto _ : state) {
    rihost::RibWriter writer(rihost::openFileSink(path, false));
    for (const rihost::RibRequest& r : calls) writer.request(r);
    if (!writer.close()) state.SkipWithError("the file was not written");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["requests"] = static_cast<double>(proceduralCount(calls));
}
BENCHMARK(BM_RibWriterSameCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = benchratio::runWithRatios(argc, argv, {{"BM_RenderCommandFrame", "BM_RibWriterSameCalls"}});
  renderCmdCrowdHolder().reset();
  return status;
}
