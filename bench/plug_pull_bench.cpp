// The price of one message: a plug found by name and read, which runs the node's compute.
// The solver pays it several times per agent per frame. Beside it runs the plain baseline of the
// same work without a host: the attribute found in a hash map of its type's names, then a virtual
// call to the node's compute.

#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaselineRatio.h"

namespace {

long computes = 0;

const char* const kMessageNames[][2] = {{"_EntryMsg", "em"},         {"_ChannelDataMsg", "cdm"},
                                        {"_SetPoseMsg", "spm"},       {"_ActionChannelMsg", "acm"},
                                        {"_FetchMsg", "fm"},          {"_MatchADMsg", "mad"}};
constexpr int kSettings = 48;

struct Messenger : public MPxNode {
  static void* creator() { return new Messenger; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    MObject entry;
    for (auto& n2 : kMessageNames) {
      MObject a = n.create(n2[0], n2[1], MFnNumericData::kBoolean, 0);
      n.setStorable(false);
      n.setHidden(true);
      addAttribute(a);
      if (entry.isNull()) {
        entry = a;
      } else {
        attributeAffects(entry, a);
      }
    }
    // Settings attributes, so that the look-up runs over a realistic table.
    for (int i = 0; i < kSettings; ++i) {
      MString ln = MString("setting") + i;
      MString sn = MString("st") + i;
      addAttribute(n.create(ln, sn, MFnNumericData::kFloat, 0.0));
    }
    return MS::kSuccess;
  }
  MStatus compute(const MPlug&, MDataBlock&) override {
    ++computes;
    return MS::kSuccess;
  }
};

std::vector<MObject>& agents() {
  static std::vector<MObject> nodes = [] {
    MObject plugin = mhost::makeInProcessPlugin("bench");
    MFnPlugin(plugin).registerNode("BenchAgent", MTypeId(0x00079001), Messenger::creator, Messenger::initialize);
    std::vector<MObject> out;
    MFnDependencyNode fn;
    for (int i = 0; i < 1000; ++i) out.push_back(fn.create("BenchAgent"));
    return out;
  }();
  return nodes;
}

// What the plug-in's pullPlug does: attach a function set, find the plug, read it as a boolean.
void pullPlug(const MObject& node, const MString& name) {
  MFnDependencyNode fn(node);
  MPlug plug = fn.findPlug(name, false);
  bool value = plug.asBool();
  benchmark::DoNotOptimize(value);
}

void BM_FindPlugByName(benchmark::State& state) {
  auto& nodes = agents();
  const MString name("_SetPoseMsg");
  size_t i = 0;
  for (auto _ : state) {
    MFnDependencyNode fn(nodes[i++ % nodes.size()]);
    MPlug p = fn.findPlug(name, false);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_FindPlugByName);

void BM_PullMessage(benchmark::State& state) {
  auto& nodes = agents();
  const MString name("_SetPoseMsg");
  size_t i = 0;
  long before = computes;
  for (auto _ : state) pullPlug(nodes[i++ % nodes.size()], name);
  state.counters["computes/pull"] = static_cast<double>(computes - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PullMessage);

void BM_PullMessageByShortName(benchmark::State& state) {
  auto& nodes = agents();
  const MString name("spm");
  size_t i = 0;
  for (auto _ : state) pullPlug(nodes[i++ % nodes.size()], name);
}
BENCHMARK(BM_PullMessageByShortName);

// One frame's worth of messages for a crowd: three pulls per agent.
void BM_FrameOfMessages(benchmark::State& state) {
  auto& nodes = agents();
  const MString names[] = {"_ActionChannelMsg", "_SetPoseMsg", "_ChannelDataMsg"};
  for (auto _ : state) {
    for (const MObject& n : nodes) {
      for (const MString& m : names) pullPlug(n, m);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(nodes.size()) * 3);
}
BENCHMARK(BM_FrameOfMessages);

// The read alone, on a plug found once: what the compute dispatch costs.
void BM_ReadFoundPlug(benchmark::State& state) {
  MPlug plug = MFnDependencyNode(agents().front()).findPlug("_SetPoseMsg", false);
  for (auto _ : state) benchmark::DoNotOptimize(plug.asBool());
}
BENCHMARK(BM_ReadFoundPlug);

// ---- the plain baseline ----

struct PlainNode {
  virtual ~PlainNode() = default;
  virtual bool compute(int attribute) = 0;
};

struct PlainAgent : PlainNode {
  bool compute(int attribute) override {
    ++computes;
    return attribute >= 0;
  }
};

// The same names as the host type's, long and short, in a standard hash map; 1,000 nodes apart
// on the heap as the host's are.
struct PlainCrowd {
  std::unordered_map<std::string, int> attributes;
  std::vector<std::unique_ptr<PlainNode>> nodes;
  PlainCrowd() {
    int index = 0;
    for (auto& names : kMessageNames) {
      attributes[names[0]] = index;
      attributes[names[1]] = index++;
    }
    for (int i = 0; i < kSettings; ++i) {
      attributes["setting" + std::to_string(i)] = index;
      attributes["st" + std::to_string(i)] = index++;
    }
    for (int i = 0; i < 1000; ++i) nodes.push_back(std::make_unique<PlainAgent>());
  }
};

void BM_HashMapAndVirtualCall(benchmark::State& state) {
  static PlainCrowd crowd;
  const std::string name("_SetPoseMsg");
  size_t i = 0;
  long before = computes;
  for (auto _ : state) {
    PlainNode* node = crowd.nodes[i++ % crowd.nodes.size()].get();
    auto found = crowd.attributes.find(name);
    bool value = found != crowd.attributes.end() && node->compute(found->second);
    benchmark::DoNotOptimize(value);
  }
  state.counters["computes/pull"] = static_cast<double>(computes - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HashMapAndVirtualCall);

void BM_HashMapLookUp(benchmark::State& state) {
  static PlainCrowd crowd;
  const std::string name("_SetPoseMsg");
  for (auto _ : state) {
    auto found = crowd.attributes.find(name);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HashMapLookUp);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_PullMessage", "BM_HashMapAndVirtualCall"},
                                    {"BM_PullMessageByShortName", "BM_HashMapAndVirtualCall"},
                                    {"BM_FindPlugByName", "BM_HashMapLookUp"}});
}
