// The price of one message: a plug found by name and read, which runs the node's compute.
// The solver pays it several times per agent per frame.

#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

long computes = 0;

struct Messenger : public MPxNode {
  static void* creator() { return new Messenger; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    const char* names[][2] = {{"_EntryMsg", "em"}, {"_ChannelDataMsg", "cdm"}, {"_SetPoseMsg", "spm"},
                              {"_ActionChannelMsg", "acm"}, {"_FetchMsg", "fm"}, {"_MatchADMsg", "mad"}};
    MObject entry;
    for (auto& n2 : names) {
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
    for (int i = 0; i < 48; ++i) {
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

}  // namespace

BENCHMARK_MAIN();
