// What the frame driver adds to a frame: a change of the current time with the driver's two
// callbacks listening, beside the same time change with no callback. The driver walks the scene
// for the mesh drive, the settings node, the brain and the brain-post node on every time change
// (and the settings node and the brain again on the force update), so its cost grows with the
// scene. The crowd is plain locators under transforms; the settings node, a brain and a
// brain-post node are made after it, so every walk goes through the whole crowd. The brain and the
// brain-post node are stand-ins whose computes do nothing, so only the driver's own work counts.

#include "core/AttributeTable.h"
#include "core/FrameDriver.h"
#include "core/GlobalNode.h"
#include "core/NodeTypeIds.h"

#include <maya/MAnimControl.h>
#include <maya/MDGMessage.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMessage.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

namespace {

const throng::AttrRow kBrainRows[] = {
    {"pause", "p", throng::AttrType::Bool},
    {"inTime", "it", throng::AttrType::Time},
    {"outTime", "ot", throng::AttrType::Time},
};
const throng::AttrRow kPostRows[] = {{"input", "in", throng::AttrType::Time},
                                     {"output", "out", throng::AttrType::Float}};

// Nodes whose first attribute affects the last; the compute answers at once.
template <const throng::AttrRow* Rows, size_t Count>
class Stand : public MPxNode {
 public:
  static void* creator() { return new Stand; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(throng::AttrTable(Rows, Count), handles);
    return s ? throng::declareAffects(handles[Count == 3 ? 1 : 0], &handles[Count - 1], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    block.setClean(plug);
    return MS::kSuccess;
  }
  static MObject handles[Count];
};
template <const throng::AttrRow* Rows, size_t Count>
MObject Stand<Rows, Count>::handles[Count];
using Brain = Stand<kBrainRows, 3>;
using Post = Stand<kPostRows, 2>;

void timeChanged(MTime& time, void*) {
  throng::onTimeChanged(time);
}
void forceUpdate(MTime&, void*) {
  throng::onForceUpdate();
}

MObject registerTypes() {
  MObject plugin = mhost::makeInProcessPlugin("frameDriverBench");
  MFnPlugin fn(plugin);
  fn.registerNode(throng::HrdGlobal::typeName, throng::HrdGlobal::id, throng::HrdGlobal::creator,
                  throng::HrdGlobal::initialize);
  fn.registerNode("HrdBrain", MTypeId(throng::kHrdBrainTypeId), Brain::creator, Brain::initialize);
  fn.registerNode("HrdBrainPost", MTypeId(throng::kHrdBrainPostTypeId), Post::creator, Post::initialize);
  return plugin;
}

void buildScene(int agents) {
  mhost::Scene::current().newScene();
  for (int i = 0; i < agents; ++i) MFnDagNode().create("locator");
  MFnDependencyNode fn;
  fn.create("HrdGlobal");
  fn.create("HrdBrain");
  fn.create("HrdBrainPost");
}

void stepFrames(benchmark::State& state) {
  int frame = 1;
  for (auto _ : state) {
    MAnimControl::setCurrentTime(MTime(frame));
    frame = frame % 24 + 1;
  }
  state.counters["locators"] = static_cast<double>(state.range(0));
}

// The host's own time change: the baseline.
void BM_TimeChangeAlone(benchmark::State& state) {
  const MObject plugin = registerTypes();
  buildScene(static_cast<int>(state.range(0)));
  stepFrames(state);
  mhost::Scene::current().clear();
  mhost::retireInProcessPlugin(plugin);
}
BENCHMARK(BM_TimeChangeAlone)->Arg(0)->Arg(1000)->Arg(10000);

void BM_TimeChangeWithFrameDriver(benchmark::State& state) {
  const MObject plugin = registerTypes();
  buildScene(static_cast<int>(state.range(0)));
  const MCallbackId timeId = MDGMessage::addTimeChangeCallback(timeChanged);
  const MCallbackId forceId = MDGMessage::addForceUpdateCallback(forceUpdate);
  stepFrames(state);
  MMessage::removeCallback(timeId);
  MMessage::removeCallback(forceId);
  mhost::Scene::current().clear();
  mhost::retireInProcessPlugin(plugin);
}
BENCHMARK(BM_TimeChangeWithFrameDriver)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
