// The utility command's join of a frame's numbered agent files (HrdSimpleCommand -exe 29): ten
// parts of 1,000 agents each, 288 floats a record (a 40-bone agent with bone translations kept),
// joined into the frame's agent file (11.5 MB): parts counted, their counts read, every part's
// words copied after the total, the file put in place when whole, and the four lines printed.
// Beside it, the plain baseline: each part read whole with fread and its bytes after the count
// written with fwrite into one file.

#include "BaselineRatio.h"

#include "core/GlobalNode.h"
#include "editor/SimpleCommand.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMergeParts = 10;
constexpr int kMergeAgentsPerPart = 1000;
constexpr int kMergeRecordFloats = 288;
constexpr int kMergeFrame = 12;

std::string mergePartPath(const fs::path& folder, int part) {
  return (folder / ("bench" + std::to_string(part) + "." + std::to_string(kMergeFrame) + ".mmc")).string();
}

// The ten parts of the frame in a fresh folder.
class MergeFolder {
 public:
  MergeFolder() : folder_(fs::temp_directory_path() / ("throng-merge-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    std::vector<float> values(1 + size_t(kMergeAgentsPerPart) * kMergeRecordFloats);
    for (int k = 1; k <= kMergeParts; ++k) {
      values[0] = float(kMergeAgentsPerPart);
      for (size_t i = 1; i < values.size(); ++i) values[i] = 0.001f * float((i * 7 + size_t(k)) % 1000);
      std::FILE* f = std::fopen(mergePartPath(folder_, k).c_str(), "wb");
      std::fwrite(values.data(), sizeof(float), values.size(), f);
      std::fclose(f);
    }
  }
  ~MergeFolder() { fs::remove_all(folder_); }
  MergeFolder(const MergeFolder&) = delete;
  MergeFolder& operator=(const MergeFolder&) = delete;
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

void BM_MergeAgentCacheParts(benchmark::State& state) {
  MergeFolder parts;
  mhost::Scene::current().newScene();
  MObject plugin = mhost::makeInProcessPlugin("mergeCacheBench");
  MFnPlugin fn(plugin, "bench", "1", "Any");
  fn.registerNode(throng::HrdGlobal::typeName, throng::HrdGlobal::id, throng::HrdGlobal::creator,
                  throng::HrdGlobal::initialize);
  MFnDependencyNode global(MFnDependencyNode().create(throng::HrdGlobal::typeName, "settings"));
  global.findPlug("cacheFolder", false).setValue(MString(parts.folder().string().c_str()));
  global.findPlug("cacheName", false).setValue(MString("bench"));
  MAnimControl::setCurrentTime(MTime(double(kMergeFrame), MTime::uiUnit()));
  int joined = 0;
  for (auto _ : state) {
    joined = throng::mergeAgentCacheParts();
    state.PauseTiming();
    mhost::clearLog();
    state.ResumeTiming();
  }
  if (joined != kMergeParts * kMergeAgentsPerPart) state.SkipWithError("the parts were not joined");
  state.counters["bytes"] = double(fs::file_size(parts.folder() / ("bench." + std::to_string(kMergeFrame) + ".mmc")));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(state.counters["bytes"]));
  mhost::Scene::current().clear();
  mhost::retireInProcessPlugin(plugin);
}
BENCHMARK(BM_MergeAgentCacheParts)->Unit(benchmark::kMillisecond);

void BM_PlainPartCopy(benchmark::State& state) {
  MergeFolder parts;
  const std::string joined = (parts.folder() / "plain.mmc").string();
  std::vector<char> buffer;
  for (auto _ : state) {
    std::FILE* out = std::fopen(joined.c_str(), "wb");
    const float total = float(kMergeParts * kMergeAgentsPerPart);
    std::fwrite(&total, sizeof(float), 1, out);
    for (int k = 1; k <= kMergeParts; ++k) {
      std::FILE* in = std::fopen(mergePartPath(parts.folder(), k).c_str(), "rb");
      std::fseek(in, 0, SEEK_END);
      buffer.resize(size_t(std::ftell(in)));
      std::fseek(in, 0, SEEK_SET);
      const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
      std::fclose(in);
      std::fwrite(buffer.data() + 4, 1, got - 4, out);
    }
    std::fclose(out);
  }
  state.counters["bytes"] = double(fs::file_size(joined));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(state.counters["bytes"]));
}
BENCHMARK(BM_PlainPartCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv, {{"BM_MergeAgentCacheParts", "BM_PlainPartCopy"}});
}
