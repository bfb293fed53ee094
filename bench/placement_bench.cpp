// A place node's computation of 1,000 agents (rings with enough noise to run the spacing pass,
// heading and type passes, records written to the node's plugs), pulled as the viewport's draw
// pulls it, beside the same layout computed on plain records with no host in between.

#include "world/PlaceNode.h"
#include "world/PlacementLayout.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

namespace {

using namespace throng;

constexpr int kAgents = 1000;

PlaceSettings settings() {
  PlaceSettings s;
  s.count = kAgents;
  s.distance = 2.0f;
  s.noise = 1.5f;
  s.orientRandom = 40;
  return s;
}

MObject placeNode() {
  static MObject shape = [] {
    mhost::Scene::current().newScene();
    MObject plugin = mhost::makeInProcessPlugin("placementBench");
    MFnPlugin(plugin).registerNode(HrdPlace::kTypeName, HrdPlace::kTypeId, HrdPlace::creator, HrdPlace::initialize,
                                   MPxNode::kLocatorNode);
    const MObject transform = MFnDagNode().create("transform", "crowd");
    const MObject node = MFnDagNode().create("HrdPlace", "crowdShape", transform);
    const MFnDependencyNode fn(node);
    fn.findPlug("numOfAgent", false).setValue(kAgents);
    fn.findPlug("noise", false).setValue(1.5f);
    fn.findPlug("orientRandom", false).setValue(short(40));
    for (unsigned i = 0; i < 6; ++i)
      fn.findPlug("proportion", false).elementByLogicalIndex(i).setValue(i % 3 == 2 ? 0.5f : float(i / 3));
    return node;
  }();
  return shape;
}

void BM_PlaceNodeComputeThroughTheHost(benchmark::State& state) {
  const MFnDependencyNode fn(placeNode());
  MPlug entry = fn.findPlug("_EntryMsg", false);
  const MPlug update = fn.findPlug("_UpdatePlaceMsg", false);
  bool flip = false;
  for (auto _ : state) {
    entry.setValue(flip = !flip);
    benchmark::DoNotOptimize(update.asBool());
  }
}

void BM_PlaceLayoutOnPlainRecords(benchmark::State& state) {
  const PlaceSettings s = settings();
  PlaceRandoms randoms;
  randoms.growTo(kAgents);
  const std::vector<ProportionTriple> triples = {{0, 0, 0.5f}, {1, 1, 0.5f}};
  PlaceRecords records;
  for (auto _ : state) {
    if (distributeRingPoints(s, randoms, &records)) {
      SpacingPlace place{&records, kAgents, 0.0f, 0.0f, s.distance};
      separatePlacePoints(place, s.distance);
    }
    applyHeadings(s, randoms, &records);
    assignAgentTypes(kAgents, triples, 0, randoms, &records);
    benchmark::DoNotOptimize(records.data());
  }
}

}  // namespace

BENCHMARK(BM_PlaceNodeComputeThroughTheHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceLayoutOnPlainRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
