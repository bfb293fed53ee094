// The environment nodes' costly paths, each beside its plain baseline in the same program:
// - a road rebuilt over the tests' 20,000-triangle terrain: every edge and flow point projected by
//   a vertical ray, with the accelerator parameters the rebuild takes once (the mesh's cached
//   hierarchy) against the same rays testing every triangle;
// - a traffic query as the sensors send it (a message pulled through the mailbox) against reading
//   the lane point straight from the lane table.

#include "plugin/PluginTable.h"
#include "world/CrossroadNode.h"
#include "world/RoadNode.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnPlugin.h>
#include <mayahost/Geometry.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "GeometryTestSupport.h"

namespace {

using namespace throng;

MObject terrainData() {
  static MObject data = [] {
    mhost::Scene::current().newScene();
    MObject d = MFnMeshData().create();
    static_cast<mhost::MeshData*>(mhost::objectOf(d))->writableGeometry() = geomtest::terrainGeometry();
    return d;
  }();
  return data;
}

// A winding road 180 units long: 20 knot units, so 100 samples after the start, each with its two
// edges and ten flow lines (2,200 projected points a rebuild).
CurvePointAndTangent winding(double u) {
  const double x = -90.0 + 9.0 * u, z = 40.0 * std::sin(u / 3.0);
  return {{x, 0.0, z}, {9.0, 0.0, 40.0 / 3.0 * std::cos(u / 3.0)}};
}

void rebuildRoad(benchmark::State& state, bool accelerate) {
  const MObject terrain = terrainData();
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  const TerrainProjection onTerrain = [&](const Vec3& p) {
    return projectPointOntoTerrain(terrain, accelerate ? &accel : nullptr, p);
  };
  RoadSettings settings;
  settings.roadVis = true;
  RoadGeometry geometry;
  for (auto _ : state) {
    geometry.clear();
    projectRoadOntoTerrain(0.0, 20.0, winding, settings, onTerrain, &geometry);
    benchmark::DoNotOptimize(geometry.flowEndPoints.data());
  }
  state.counters["points"] = static_cast<double>(geometry.leftEdgePoints.size() + geometry.rightEdgePoints.size() +
                                                 geometry.flowStartPoints.size() + geometry.flowEndPoints.size());
}

void BM_RoadRebuildOnTerrainAccelerated(benchmark::State& state) {
  rebuildRoad(state, true);
}
void BM_RoadRebuildOnTerrainEveryTriangle(benchmark::State& state) {
  rebuildRoad(state, false);
}

// One crossroad with its lanes built, in a scene of its own.
struct Junction {
  MObject node;
  Junction() {
    mhost::Scene::current().newScene();
    MObject plugin = mhost::makeInProcessPlugin("environmentBench");
    MFnPlugin fn(plugin);
    fn.registerNode(HrdCrossroad::kTypeName, HrdCrossroad::kTypeId, HrdCrossroad::creator, HrdCrossroad::initialize,
                    MPxNode::kLocatorNode);
    node = MFnDagNode(MFnDagNode().create(HrdCrossroad::kTypeName)).child(0);
    MFnDependencyNode(node).findPlug("_ParseRoadMsg", false).asBool();
  }
};

Junction& junction() {
  static Junction j;
  return j;
}

void BM_TrafficQueryByMessage(benchmark::State& state) {
  const MObject node = junction().node;
  int i = 0;
  MFloatPoint p;
  for (auto _ : state) {
    const bool answered = queryTrafficLane(node, static_cast<float>(i % 4), static_cast<float>(i % 3),
                                           static_cast<float>(i % 100) * 0.01f, &p);
    benchmark::DoNotOptimize(answered);
    ++i;
  }
}

void BM_TrafficQueryFromTheTable(benchmark::State& state) {
  const HrdCrossroad& crossroad = *static_cast<HrdCrossroad*>(MFnDependencyNode(junction().node).userNode());
  int i = 0;
  Float3 p;
  for (auto _ : state) {
    const bool answered = trafficLanePoint(crossroad.lanes(), static_cast<float>(i % 4), static_cast<float>(i % 3),
                                           static_cast<float>(i % 100) * 0.01f, &p);
    benchmark::DoNotOptimize(answered);
    benchmark::DoNotOptimize(p);
    ++i;
  }
}

BENCHMARK(BM_RoadRebuildOnTerrainAccelerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadRebuildOnTerrainEveryTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrafficQueryByMessage);
BENCHMARK(BM_TrafficQueryFromTheTable);

}  // namespace

BENCHMARK_MAIN();
