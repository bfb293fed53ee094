// One frame of the agent cache for a crowd of 1,000 agents of 40 bones in chains of eight,
// bone translations kept: the writer of the frame's agent file, where every agent appends its
// record through `_MatchADMsg`, and cache playback of the frame, where every agent reads its
// record back and takes its pose. Beside them, in the same program, the plain baseline: the same
// floats per agent (transform, then per bone rotate, translate and a custom count) gathered from
// plain arrays, written with fwrite, read back with fread and scattered into the arrays again.
//
// Then the cache command on 1,000 agents of 30 bones: "HrdMakeCacheCmd" for one frame with the
// action file (each agent asked for its current action, the agent groups walked for their
// actions), and its re-cache of a one-frame range with one agent hidden (a size pass over every
// agent, the frame read whole and written again without the hidden record). Beside them the plain
// baseline of the same files: the records and the action triples written with fwrite, and the
// frame read with fread and written again without one record.

#include "BaselineRatio.h"

#include "agent/AgentNode.h"
#include "agent/CompanionNodes.h"
#include "cache/AgentCacheFiles.h"
#include "cache/MakeCacheCmd.h"
#include "core/AgentCreationTemplate.h"
#include "core/GlobalNode.h"
#include "core/SceneLookups.h"
#include "plugin/PluginEntry.h"
#include "solver/CachePlayback.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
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
constexpr int kBones = 40;
constexpr int kCommandBones = 30;

float channel(int agent, int bone, int c) {
  return 0.01f * static_cast<float>((agent * 7 + bone * 3 + c) % 100);
}

class Crowd {
 public:
  /// `bones` bones an agent; with the cache command, its agent groups (two types, the agents
  /// dealt in turn) and the action file switched on.
  explicit Crowd(int bones = kBones, bool command = false)
      : folder_(fs::temp_directory_path() / ("throng-cache-bench-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("cacheFrameBench");
    MFnPlugin fn(plugin_, "bench", "1", "Any");
    fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize);
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    if (command) {
      fn.registerTransform(HrdAgentGroup::kTypeName, HrdAgentGroup::kTypeId, HrdAgentGroup::creator,
                           HrdAgentGroup::initialize, HrdNodeMatrix::creator, HrdNodeMatrix::id);
      fn.registerCommand(HrdMakeCacheCmd::kName, HrdMakeCacheCmd::creator);
      for (short type = 0; type < 2; ++type) {
        const MObject group = MFnDagNode().create(HrdAgentGroup::kTypeName, type == 0 ? "Agent_a" : "Agent_b");
        MFnDependencyNode(group).findPlug("tid", false).setValue(type);
        MFnDagNode().create("transform", "Brain", group);
      }
    }
    MFnDependencyNode global(MFnDependencyNode().create(HrdGlobal::typeName, "settings"));
    global.findPlug("cacheAction", false).setValue(command);
    global.findPlug("cacheFolder", false).setValue(MString(folder_.string().c_str()));
    global.findPlug("cacheName", false).setValue(MString("bench"));
    global.findPlug("cacheTrans", false).setValue(true);
    global.findPlug("enableCache", false).setValue(true);
    global.findPlug("cacheVersion", false).setValue(static_cast<short>(155));
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    for (int i = 0; i < kAgents; ++i) {
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
      MFnTransform(transform).setTranslation(MVector(i % 100, 0, i / 100), MSpace::kTransform);
      if (i == 0) firstTransform_ = transform;
      const MObject shape = MFnDagNode(transform).child(0);
      if (command) MFnDependencyNode(shape).findPlug("tempTypeId", false).setValue(static_cast<short>(i % 2));
      static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode())->skeleton() = skeleton(i, bones);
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
  const MObject& firstTransform() const { return firstTransform_; }

 private:
  // A root, then each bone below the one made before it or, at the start of a new chain of eight,
  // below the root.
  static AgentSkeleton skeleton(int agent, int bones) {
    AgentSkeleton s;
    s.root = std::make_unique<BoneNode>();
    BoneNode* last = s.root.get();
    for (int k = 1; k < bones; ++k) {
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
  MObject firstTransform_;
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
  explicit PlainCrowd(int bones = kBones)
      : folder_(fs::temp_directory_path() / ("throng-cache-plain-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    path_ = (folder_ / "plain.1.mmc").string();
    agents_.resize(kAgents);
    for (int a = 0; a < kAgents; ++a) {
      PlainAgent& agent = agents_[static_cast<size_t>(a)];
      for (int c = 0; c < 6; ++c) agent.transform[c] = channel(a, 0, c);
      for (int k = 0; k < bones; ++k)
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
  /// The action file beside the agent file: per agent its type and two -5 (between actions).
  void writeActions() {
    actions_.clear();
    actions_.push_back(kAgents + 0.01f);
    for (int a = 0; a < kAgents; ++a) actions_.insert(actions_.end(), {static_cast<float>(a % 2) + 0.01f, -5.0f, -5.0f});
    std::FILE* out = std::fopen((folder_ / "plain.1.mac").string().c_str(), "wb");
    std::fwrite(actions_.data(), sizeof(float), actions_.size(), out);
    std::fclose(out);
  }
  /// The frame read whole and written again without the first agent's record.
  bool recache() {
    std::FILE* in = std::fopen(path_.c_str(), "rb");
    std::fseek(in, 0, SEEK_END);
    const long length = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    bytes_.resize(static_cast<size_t>(length));
    const bool read = std::fread(bytes_.data(), 1, bytes_.size(), in) == bytes_.size();
    std::fclose(in);
    const size_t record = 4 * (1 + 6 + agents_[0].bones.size());
    const float kept = kAgents - 1;
    std::FILE* out = std::fopen((folder_ / "plain_new.1.mmc").string().c_str(), "wb");
    std::fwrite(&kept, sizeof(float), 1, out);
    std::fwrite(bytes_.data() + 4 + record, 1, bytes_.size() - 4 - record, out);
    std::fclose(out);
    return read;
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
  std::vector<float> actions_;
  std::vector<unsigned char> bytes_;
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

// ---- The cache command ----

void BM_MakeCacheCommand(benchmark::State& state) {
  Crowd crowd(kCommandBones, true);
  int result = 0;
  for (auto _ : state) MGlobal::executeCommand(HrdMakeCacheCmd::kName, result);
  if (result != 0) state.SkipWithError("the frame was not written");
  state.counters["bytes"] = static_cast<double>(fs::file_size(crowd.folder() / "bench.1.mmc") +
                                                fs::file_size(crowd.folder() / "bench.1.mac"));
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_MakeCacheCommand)->Unit(benchmark::kMillisecond);

void BM_Recache(benchmark::State& state) {
  Crowd crowd(kCommandBones, true);
  MAnimControl::setMinMaxTime(MTime(1.0, MTime::uiUnit()), MTime(1.0, MTime::uiUnit()));
  MGlobal::executeCommand(HrdMakeCacheCmd::kName);
  MFnDependencyNode(crowd.firstTransform()).findPlug("visibility", false).setValue(false);
  const MPlug request = MFnDependencyNode(findGlobalNode()).findPlug("funcParamList", false);
  int result = 1;
  for (auto _ : state) {
    request.elementByLogicalIndex(kFuncParamRecache).setValue(1.0f);
    MGlobal::executeCommand(HrdMakeCacheCmd::kName, result);
  }
  if (result != 1) state.SkipWithError("the re-cache failed");
  state.counters["bytes"] = static_cast<double>(fs::file_size(crowd.folder() / "bench_new.1.mmc"));
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_Recache)->Unit(benchmark::kMillisecond);

void BM_PlainCacheFiles(benchmark::State& state) {
  PlainCrowd crowd(kCommandBones);
  for (auto _ : state) {
    crowd.write();
    crowd.writeActions();
  }
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainCacheFiles)->Unit(benchmark::kMillisecond);

void BM_PlainRecache(benchmark::State& state) {
  PlainCrowd crowd(kCommandBones);
  crowd.write();
  bool read = true;
  for (auto _ : state) read = crowd.recache() && read;
  if (!read) state.SkipWithError("the frame was not read whole");
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_PlainRecache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_WriteAgentCacheFrame", "BM_PlainWriteFrame"},
                                    {"BM_PlayAgentCacheFrame", "BM_PlainReadFrame"},
                                    {"BM_MakeCacheCommand", "BM_PlainCacheFiles"},
                                    {"BM_Recache", "BM_PlainRecache"}});
}
