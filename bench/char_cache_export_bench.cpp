// The character cache conversion by agent as the interface scripts run it:
// `HrdRenderExportCmd -r 6` over 200 agents of the small test crowd's walker (three joints) and
// an agent cache of 100 frames. Per agent: its records loaded from every frame file (`_SetOneMsg`),
// then per frame a time change that drives it alone and a fetch, and its .mcc file written; before
// that, every frame file is checked once. Beside it, in the same program, the plain baseline: the
// same cache files read once each, in order, every record with readCacheRecord.
//
// File opens follow from the code: ours opens each frame file twice (the check, and the loads,
// which keep the first 256 files open for the agents after the first) and each .mcc file once;
// the baseline opens each frame file once. Both are reported as counters.

#include "agent/AgentNode.h"
#include "cache/AgentCacheFiles.h"
#include "cache/AgentCacheRecord.h"
#include "cache/CacheLayout.h"
#include "plugin/PluginEntry.h"

#include "BaselineRatio.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kCharAgents = 200;
constexpr int kCharFrames = 100;

class CharCacheCrowd {
 public:
  CharCacheCrowd() : folder_(fs::temp_directory_path() / ("throng-charcache-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_ / "mcc");
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("charCacheExportBench");
    throngtest::initializeThrongInProcess(plugin_);
    std::ifstream in(std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel");
    const std::string procedures((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mhost::runMelText(procedures, false, nullptr);
    mhost::runMelText("smallCrowd " + std::to_string(kCharAgents) + " {};", false, nullptr);
    const std::string folder = folder_.string();
    mhost::runMelText("playbackOptions -min 1 -max " + std::to_string(kCharFrames) +
                          "; setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder +
                          "\"; setAttr -type \"string\" throngGlobal.cacheName crowd; "
                          "setAttr throngGlobal.cacheTrans 1; setAttr throngGlobal.enableCache 1; "
                          "setAttr -type \"string\" throngGlobal.scFolder \"" + folder + "/mcc\";",
                      false, nullptr);
    settings_ = throng::readAgentCacheSettings(throngtest::named("throngGlobal"));
    MObjectArray emitters;
    throng::collectCacheNodes(false, &agents_, &emitters);
    for (int f = 1; f <= kCharFrames; ++f) throng::writeAgentCacheFrame(settings_, f);
    for (unsigned i = 0; i < agents_.length(); ++i)
      bones_.push_back(throng::bonesInRecordOrder(
                           static_cast<throng::HrdAgent*>(MFnDependencyNode(agents_[i]).userNode())->skeleton())
                           .size());
    mhost::setNumberOf3dViews(0);
  }
  ~CharCacheCrowd() {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    fs::remove_all(folder_);
  }
  CharCacheCrowd(const CharCacheCrowd&) = delete;
  CharCacheCrowd& operator=(const CharCacheCrowd&) = delete;

  const throng::AgentCacheSettings& settings() const { return settings_; }
  const std::vector<size_t>& bones() const { return bones_; }
  bool loaded() const { return agents_.length() == kCharAgents; }

 private:
  fs::path folder_;
  MObject plugin_;
  throng::AgentCacheSettings settings_;
  MObjectArray agents_;
  std::vector<size_t> bones_;
};

std::unique_ptr<CharCacheCrowd>& charCrowdHolder() {
  static std::unique_ptr<CharCacheCrowd> crowd;
  return crowd;
}

CharCacheCrowd& charCrowd() {
  if (!charCrowdHolder()) charCrowdHolder() = std::make_unique<CharCacheCrowd>();
  return *charCrowdHolder();
}

void BM_CharCacheByAgent(benchmark::State& state) {
  if (!charCrowd().loaded()) {
    state.SkipWithError("the crowd was not placed");
    return;
  }
  for (auto _ : state) {
    mhost::clearLog();
    if (!MGlobal::executeCommand("HrdRenderExportCmd -r 6", false, false)) {
      std::fprintf(stderr, "%s\n", mhost::scriptEditorText().c_str());
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.counters["file_opens"] = 2 * kCharFrames + kCharAgents;
  state.SetItemsProcessed(state.iterations() * kCharAgents * kCharFrames);
}
BENCHMARK(BM_CharCacheByAgent)->Unit(benchmark::kMillisecond);

void BM_ReadCacheFilesOnce(benchmark::State& state) {
  CharCacheCrowd& crowd = charCrowd();
  throng::CacheRecordSwitches switches;
  switches.boneTranslates = true;
  for (auto _ : state) {
    for (int f = 1; f <= kCharFrames; ++f) {
      std::FILE* file = std::fopen(throng::cacheFileOf(crowd.settings(), f, "mmc").c_str(), "rb");
      if (file == nullptr) {
        state.SkipWithError("a cache file is missing");
        return;
      }
      throng::FileFloatReader reader(file);
      float count = 0.0f;
      reader.next(&count);
      for (size_t bones : crowd.bones()) {
        throng::AgentCacheImage image;
        throng::readCacheRecord(&reader, bones, switches, &image);
        benchmark::DoNotOptimize(image.bones.data());
      }
      std::fclose(file);
    }
  }
  state.counters["file_opens"] = kCharFrames;
  state.SetItemsProcessed(state.iterations() * kCharAgents * kCharFrames);
}
BENCHMARK(BM_ReadCacheFilesOnce)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = benchratio::runWithRatios(argc, argv, {{"BM_CharCacheByAgent", "BM_ReadCacheFilesOnce"}});
  charCrowdHolder().reset();
  return status;
}
