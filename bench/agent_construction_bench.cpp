// The price of a new agent: placement makes one agent node per placement point, and each builds
// its skeleton from the original agent's joints (one attribute look-up per bone setting). The rig
// here is a 40-joint biped-sized tree whose joints carry the set-up's bone attributes (or one of 30
// joints). A round of 1,000 agents reports the time and the memory per agent: the heap, and the
// large-page slabs the record pools mapped for the agents and their bones (core/SlotPool.h), which
// the heap's count leaves out.

#include "FortyJointRig.h"
#include "agent/AgentNode.h"
#include "agent/SkeletonBuild.h"
#include "core/AgentCreationTemplate.h"
#include "core/SlotPool.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void addAttributes(const MObject& joint) {
  MFnNumericAttribute fn;
  MFnDependencyNode node(joint);
  for (const char* name : {"orgTranslate", "orgRotate", "orgScale"})
    node.addAttribute(fn.createPoint(name, name));
  for (const char* name : {"boneScaleMin", "boneScaleMax", "swingUp", "swingDw", "twistUp", "twistDw"}) {
    node.addAttribute(fn.create(name, name, MFnNumericData::kFloat, 1.0));
  }
  for (const char* name : {"orgRotateOrder", "phyJointType"}) {
    node.addAttribute(fn.create(name, name, MFnNumericData::kShort, 0.0));
  }
  for (const char* name : {"fieldFeel", "collideFeel", "collideCloth"}) {
    node.addAttribute(fn.create(name, name, MFnNumericData::kBoolean, 0.0));
  }
  for (const char* axis : {"orgScaleX", "orgScaleY", "orgScaleZ"}) node.findPlug(axis, false).setValue(1.0f);
}

MObject buildRig(int joints) {
  int count = 0;
  const auto joint = [&count](const MObject& parent) {
    const MObject made =
        MFnDagNode().create("joint", MString(("j" + std::to_string(count++) + "_ogb_a").c_str()), parent);
    addAttributes(made);
    return made;
  };
  return joints == 30 ? benchrig::buildThirtyJointRig(MObject(), joint) : benchrig::buildFortyJointRig(MObject(), joint);
}

class Scene {
 public:
  explicit Scene(int joints = 40) {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("agentConstructionBench");
    MFnPlugin(plugin_).registerNode(throng::HrdAgent::kTypeName, throng::HrdAgent::kTypeId,
                                    throng::HrdAgent::creator, throng::HrdAgent::initialize,
                                    MPxNode::kLocatorNode);
    root_ = buildRig(joints);
  }
  ~Scene() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  const MObject& root() const { return root_; }

 private:
  MObject plugin_, root_;
};

// One skeleton at a time, each replacing the last, so its bones' slab empties before the next
// build. Argument 1: the pools give back their kept empty slab after each build, as they did when
// an emptied slab went back at once (the baseline).
void BM_BuildSkeleton(benchmark::State& state) {
  Scene scene;
  throng::SkeletonBuildSettings settings;
  throng::AgentSkeleton skeleton;
  const bool trim = state.range(0) != 0;
  for (auto _ : state) {
    ++settings.agentId;
    throng::buildAgentSkeleton(scene.root(), settings, &skeleton);
    benchmark::DoNotOptimize(skeleton.root.get());
    if (trim) throng::SlotPool::trimAllPools();
  }
}
BENCHMARK(BM_BuildSkeleton)->ArgName("slab given back")->Arg(0)->Arg(1);

// One skeleton at a time from the rig read once beforehand, as placement builds all but its first.
void BM_BuildSkeletonFromRig(benchmark::State& state) {
  Scene scene;
  throng::SkeletonBuildSettings settings;
  throng::AgentSkeleton skeleton;
  const std::shared_ptr<const throng::RigSetup> rig = throng::readRigSetup(scene.root(), true);
  for (auto _ : state) {
    ++settings.agentId;
    throng::buildAgentSkeleton(*rig, settings, &skeleton);
    benchmark::DoNotOptimize(skeleton.root.get());
  }
}
BENCHMARK(BM_BuildSkeletonFromRig);

// Whole agent nodes as placement makes them, 1,000 per round, deleted between rounds: the template
// filled for the type before each (fillTemplateAgentType), then the node made. Argument 1: the rig
// read once per round and every skeleton built from it (placement today); 0: the baseline, each
// agent reading the rig's joints itself (the template's rig dropped before each node). The second
// argument is the rig's joints (40 or 30). Besides the time, the memory the round leaves in use,
// per agent (node, transform, plugs, skeleton): the heap (the pools' slabs that come from it
// included) and the large-page slabs the pools mapped apart from it.
void BM_PlaceAgents(benchmark::State& state) {
  constexpr unsigned kAgents = 1000;
  const bool rigOnce = state.range(0) != 0;
  Scene scene(static_cast<int>(state.range(1)));
  throng::AgentCreationTemplate& tmpl = throng::agentCreationTemplate;
  std::vector<MObject> made;
  made.reserve(kAgents);
  double bytesPerAgent = 0.0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks + throng::SlotPool::largePageBytesOfAllPools();
    {
      throng::AgentCreationArming arming;
      for (unsigned i = 1; i <= kAgents; ++i) {
        throng::fillTemplateAgentType(MObject(), scene.root(), MObject(), static_cast<int>(i), &tmpl);
        if (!rigOnce) tmpl.rig.reset();
        tmpl.agentNumber = i;
        made.push_back(MFnDagNode().create(throng::HrdAgent::kTypeName));
      }
    }
    state.PauseTiming();
    const size_t after = mallinfo2().uordblks + throng::SlotPool::largePageBytesOfAllPools();
    bytesPerAgent = (static_cast<double>(after) - static_cast<double>(before)) / kAgents;
    MDGModifier modifier;
    for (const MObject& transform : made) modifier.deleteNode(transform);
    modifier.doIt();
    made.clear();
    state.ResumeTiming();
  }
  throng::resetAgentCreationTemplate();
  state.SetItemsProcessed(state.iterations() * kAgents);
  state.counters["bytes/agent"] = bytesPerAgent;
  state.counters["us/agent"] = benchmark::Counter(static_cast<double>(state.iterations() * kAgents),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaceAgents)
    ->ArgNames({"rig read once", "joints"})
    ->Args({0, 40})
    ->Args({1, 40})
    ->Args({1, 30})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
