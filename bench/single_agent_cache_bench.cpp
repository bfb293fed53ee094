// The single-agent cache's load: 200 agents of 20 bones (bone translations kept) each take their
// own records from 200 frame files of the agent cache, as the render export's conversion loads
// them one agent after the other (`_SetOneMsg`: the record measured in the first file, then per
// file one open, one seek to the agent's offset and one read of its floats). Beside it, in the
// same program, the plain baseline: one fread of each whole frame file into memory.

#include "BaselineRatio.h"

#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "cache/AgentCacheFiles.h"
#include "core/GlobalNode.h"
#include "core/Mailboxes.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;
namespace fs = std::filesystem;

constexpr int kSingleAgents = 200;
constexpr int kSingleFrames = 200;
constexpr int kSingleBones = 20;

// A crowd whose agent cache files of frames 1 to kSingleFrames are on disk.
class SingleCacheCrowd {
 public:
  SingleCacheCrowd() : folder_(fs::temp_directory_path() / ("throng-single-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("singleAgentCacheBench");
    MFnPlugin fn(plugin_, "bench", "1", "Any");
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    for (int i = 0; i < kSingleAgents; ++i) {
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
      MFnTransform(transform).setTranslation(MVector(i % 20, 0, i / 20), MSpace::kTransform);
      auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(MFnDagNode(transform).child(0)).userNode());
      agent->skeleton() = chain(i);
    }
    MObjectArray emitters;
    collectCacheNodes(false, &agents_, &emitters);
    AgentCacheSettings settings;
    settings.folder = folder_.string();
    settings.name = "bench";
    settings.boneTranslates = true;
    for (int f = 1; f <= kSingleFrames; ++f) {
      writeAgentCacheFrame(settings, f);
      files_.push_back(cacheFileOf(settings, f, "mmc"));
    }
  }
  ~SingleCacheCrowd() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    fs::remove_all(folder_);
  }
  SingleCacheCrowd(const SingleCacheCrowd&) = delete;
  SingleCacheCrowd& operator=(const SingleCacheCrowd&) = delete;

  const std::vector<std::string>& files() const { return files_; }

  // Every agent in agent order loads (or frees) its frames; true when each holds one per file.
  bool loadAll(unsigned char load) {
    SingleAgentCacheList list;
    for (const std::string& file : files_) list.fileNames.append(file.c_str());
    list.offset = 4;
    list.layoutSwitch = 1;
    list.loadSwitch = load;
    MailboxScope<SingleAgentCacheList> scope(singleAgentCacheList, &list);
    bool whole = true;
    for (unsigned i = 0; i < agents_.length(); ++i) {
      bool ignored = false;
      MFnDependencyNode fn(agents_[i]);
      fn.findPlug("_SetOneMsg", false).getValue(ignored);
      const size_t held = static_cast<HrdAgent*>(fn.userNode())->requests().singleAgentFrames.size();
      whole = whole && held == (load != 0 ? files_.size() : 0u);
    }
    return whole;
  }

 private:
  // A root and kSingleBones - 1 bones, each below the one made before it.
  static AgentSkeleton chain(int agent) {
    AgentSkeleton s;
    s.root = std::make_unique<BoneNode>();
    BoneNode* last = s.root.get();
    for (int k = 1; k < kSingleBones; ++k) {
      auto bone = std::make_unique<BoneNode>();
      for (int c = 0; c < 3; ++c) {
        bone->translate[c] = 0.01f * static_cast<float>((agent + k + c) % 50);
        bone->rotate[c] = static_cast<float>((agent * 3 + k * 7 + c) % 90);
      }
      last->firstChild = bone.get();
      last = bone.get();
      s.bones.push_back(std::move(bone));
    }
    return s;
  }

  fs::path folder_;
  MObject plugin_;
  MObjectArray agents_;
  std::vector<std::string> files_;
};

void BM_SetOneAgentsOverFrameFiles(benchmark::State& state) {
  SingleCacheCrowd crowd;
  bool whole = true;
  for (auto _ : state) {
    whole = crowd.loadAll(1) && whole;
    state.PauseTiming();
    crowd.loadAll(0);
    state.ResumeTiming();
  }
  if (!whole) state.SkipWithError("an agent did not load every frame");
  state.SetItemsProcessed(state.iterations() * kSingleAgents * kSingleFrames);
}
BENCHMARK(BM_SetOneAgentsOverFrameFiles)->Unit(benchmark::kMillisecond);

// ---- The plain baseline ----

void BM_PlainReadWholeFrameFiles(benchmark::State& state) {
  SingleCacheCrowd crowd;
  std::vector<std::vector<float>> frames(crowd.files().size());
  bool whole = true;
  for (auto _ : state) {
    for (size_t f = 0; f < frames.size(); ++f) {
      const size_t floats = static_cast<size_t>(fs::file_size(crowd.files()[f])) / sizeof(float);
      frames[f].resize(floats);
      std::FILE* in = std::fopen(crowd.files()[f].c_str(), "rb");
      whole = in != nullptr && std::fread(frames[f].data(), sizeof(float), floats, in) == floats && whole;
      if (in != nullptr) std::fclose(in);
    }
    benchmark::DoNotOptimize(frames.data());
  }
  if (!whole) state.SkipWithError("a frame file was not read whole");
  state.SetItemsProcessed(state.iterations() * kSingleAgents * kSingleFrames);
}
BENCHMARK(BM_PlainReadWholeFrameFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv, {{"BM_SetOneAgentsOverFrameFiles", "BM_PlainReadWholeFrameFiles"}});
}
