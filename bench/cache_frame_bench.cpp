// One frame of the agent cache for a crowd of 1,000 agents of 40 bones in chains of eight,
// bone translations kept: the writer of the frame's agent file, where every agent appends its
// record through `_MatchADMsg`, and cache playback of the frame, where every agent reads its
// record back and takes its pose. Beside them, in the same program, the plain baseline: the same
// floats per agent (transform, then per bone rotate, translate and a custom count) gathered from
// plain arrays, written with fwrite, read back with fread and scattered into the arrays again.

#include "agent/AgentNode.h"
#include "cache/AgentCacheFiles.h"
#include "core/AgentCreationTemplate.h"
#include "core/GlobalNode.h"
#include "core/SceneLookups.h"
#include "solver/CachePlayback.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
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

constexpr int kAgents = 1000;

float channel(int agent, int bone, int c) {
  return 0.01f * static_cast<float>((agent * 7 + bone * 3 + c) % 100);
}

class Crowd {
 public:
  Crowd() : folder_(fs::temp_directory_path() / ("throng-cache-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("cacheFrameBench");
    MFnPlugin fn(plugin_, "bench", "1", "Any");
    fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize);
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    MFnDependencyNode global(MFnDependencyNode().create(HrdGlobal::typeName, "settings"));
    global.findPlug("cacheFolder", false).setValue(MString(folder_.string().c_str()));
    global.findPlug("cacheName", false).setValue(MString("bench"));
    global.findPlug("cacheTrans", false).setValue(true);
    global.findPlug("enableCache", false).setValue(true);
    global.findPlug("cacheVersion", false).setValue(static_cast<short>(155));
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    for (int i = 0; i < kAgents; ++i) {
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
      MFnTransform(transform).setTranslation(MVector(i % 100, 0, i / 100), MSpace::kTransform);
      auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(MFnDagNode(transform).child(0)).userNode());
      agent->skeleton() = skeleton(i);
    }
  }
  ~Crowd() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    fs::remove_all(folder_);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  const fs::path& folder() const { return folder_; }

 private:
  // Forty bones in the rig's shape: a root, then each bone below the one made before it or, at
  // the start of a new chain, below the root.
  static AgentSkeleton skeleton(int agent) {
    AgentSkeleton s;
    s.root = std::make_unique<BoneNode>();
    BoneNode* last = s.root.get();
    for (int k = 1; k < 40; ++k) {
      auto bone = std::make_unique<BoneNode>();
      for (int c = 0; c < 3; ++c) {
        bone->translate[c] = channel(agent, k, c);
        bone->rotate[c] = 100.0f * channel(agent, k, c + 3);
      }
      BoneNode* parent = k % 8 == 0 ? s.root.get() : last;
      BoneNode** slot = &parent->firstChild;
      while (*slot != nullptr) slot = &(*slot)->nextSibling;
      *slot = bone.get();
      last = bone.get();
      s.bones.push_back(std::move(bone));
    }
    return s;
  }

  fs::path folder_;
  MObject plugin_;
};

void BM_WriteAgentCacheFrame(benchmark::State& state) {
  Crowd crowd;
  const AgentCacheSettings settings = readAgentCacheSettings(findGlobalNode());
  for (auto _ : state) benchmark::DoNotOptimize(writeAgentCacheFrame(settings, 1));
  state.counters["bytes"] = static_cast<double>(fs::file_size(crowd.folder() / "bench.1.mmc"));
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_WriteAgentCacheFrame)->Unit(benchmark::kMillisecond);

void BM_PlayAgentCacheFrame(benchmark::State& state) {
  Crowd crowd;
  writeAgentCacheFrame(readAgentCacheSettings(findGlobalNode()), 1);
  bool played = true;
  for (auto _ : state) played = playAgentCache().played && played;
  if (!played) state.SkipWithError("the frame did not play");
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlayAgentCacheFrame)->Unit(benchmark::kMillisecond);

// ---- The plain baseline ----

struct PlainAgent {
  float transform[6];
  std::vector<float> bones;  // per bone rotate, translate, custom count
};

// The same floats kept in plain arrays, a file of the same layout.
class PlainCrowd {
 public:
  PlainCrowd() : folder_(fs::temp_directory_path() / ("throng-cache-plain-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    path_ = (folder_ / "plain.1.mmc").string();
    agents_.resize(kAgents);
    for (int a = 0; a < kAgents; ++a) {
      PlainAgent& agent = agents_[static_cast<size_t>(a)];
      for (int c = 0; c < 6; ++c) agent.transform[c] = channel(a, 0, c);
      for (int k = 0; k < 40; ++k)
        for (int c = 0; c < 7; ++c) agent.bones.push_back(c < 6 ? channel(a, k, c) : 0.0f);
    }
  }
  ~PlainCrowd() { fs::remove_all(folder_); }
  PlainCrowd(const PlainCrowd&) = delete;
  PlainCrowd& operator=(const PlainCrowd&) = delete;

  void write() {
    frame_.clear();
    frame_.push_back(kAgents);
    for (const PlainAgent& agent : agents_) {
      frame_.push_back(0.0f);  // no cloth
      frame_.insert(frame_.end(), agent.transform, agent.transform + 6);
      frame_.insert(frame_.end(), agent.bones.begin(), agent.bones.end());
    }
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    std::fwrite(frame_.data(), sizeof(float), frame_.size(), out);
    std::fclose(out);
  }
  bool read() {
    std::FILE* in = std::fopen(path_.c_str(), "rb");
    const size_t got = std::fread(frame_.data(), sizeof(float), frame_.size(), in);
    std::fclose(in);
    size_t at = 1;
    for (PlainAgent& agent : agents_) {
      ++at;
      for (float& v : agent.transform) v = frame_[at++];
      for (float& v : agent.bones) v = frame_[at++];
    }
    return got == frame_.size();
  }

 private:
  fs::path folder_;
  std::string path_;
  std::vector<PlainAgent> agents_;
  std::vector<float> frame_;
};

void BM_PlainWriteFrame(benchmark::State& state) {
  PlainCrowd crowd;
  for (auto _ : state) crowd.write();
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainWriteFrame)->Unit(benchmark::kMillisecond);

void BM_PlainReadFrame(benchmark::State& state) {
  PlainCrowd crowd;
  crowd.write();
  bool read = true;
  for (auto _ : state) read = crowd.read() && read;
  if (!read) state.SkipWithError("the frame was not read whole");
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainReadFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
