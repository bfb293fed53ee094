// The scene's sensors inside the decision pass: 10,000 agents, one agent type whose decisions read
// sound, ground, geometry, zone, spot and bound sensors and a few gathered values, evaluated in one
// loop in agent order (the brain's `tbbEnable` off, the plain baseline) and in the 16 tasks. Flat:
// no terrain mesh (the plane y = 0 stands in); meshed: a 40,000-triangle terrain and a second,
// smaller one, which every ground input asks by ray. Vision is measured apart: the pass as the
// solver runs it (the step's vision index culls what lies plainly outside each field) beside its
// plain baseline, the same pass walking every agent for every seeing agent. The main job's vision
// decisions (an angle, then a distance that bounds them) read what can change their result beside
// their baseline, the same pass reading the whole seen lists, for 1,000 to 100,000 agents.

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "core/Random.h"
#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "solver/SceneDecisionPass.h"
#include "perception/tests/SensorWorld.h"
#include "solver/tests/pure/DecisionTrees.h"

#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPointArray.h>
#include <maya/MThreadPool.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace throng;
using namespace throng::testing_trees;

MObject placedPlane(const char* name, double size, int divisions, const MVector& at, bool bumpy) {
  const MObject transform =
      mhost::objectHandle(mhost::makePolyPlane(name, {size, size, divisions, divisions}));
  MFnTransform(transform).setTranslation(at, MSpace::kTransform);
  const MObject shape = MFnDagNode(transform).child(0);
  if (bumpy) {
    MFnMesh mesh(shape);
    MPointArray points;
    mesh.getPoints(points);
    for (unsigned int i = 0; i < points.length(); ++i) points[i].y = 2.0 * std::sin(points[i].x * 0.05) * std::cos(points[i].z * 0.07);
    mesh.setPoints(points);
  }
  return shape;
}

struct Crowd {
  // vision: 0 none, 1 the distance then the angle, 2 the main job's pair of decisions
  Crowd(size_t count, bool meshed, int vision) {
    mhost::Scene::current().newScene();
    SimulationContext& c = context;
    if (meshed) {
      sensorfixture::appendTerrain(&c, placedPlane("terrain", 400, 141, MVector(), true));
      sensorfixture::appendTerrain(&c, placedPlane("shelf", 60, 10, MVector(20, 6, 0), false));
    }
    for (int z = 0; z < 2; ++z) {
      sensorfixture::appendZone(&c, placedPlane(z ? "yard" : "square", 40, 4, MVector(-40.0 + 80 * z, 0, 10), false),
                                z);
    }
    for (int s = 0; s < 6; ++s) {
      sensorfixture::appendSpot(&c, MFloatPoint(-100.0f + 40.0f * s, 1, 50.0f - 20.0f * s), s % 3);
    }
    for (int b = 0; b < 3; ++b) {
      sensorfixture::appendBound(&c, b % 2, b, MVector(-60.0 + 60 * b, 0, 0), MVector(20, 10, 20));
    }
    // One agent per 4 square units (about 8 heard neighbours each).
    const double side = 2.0 * std::sqrt(static_cast<double>(count));
    const uint32_t columns = static_cast<uint32_t>(std::ceil(side / 2.0));
    for (uint32_t a = 0; a < count; ++a) {
      MTransformationMatrix t;
      if (vision == 2) {
        // Walkers on a jittered grid 2 units apart: the same density, without the random places'
        // clusters (which thicken as the crowd grows).
        const double row = a % columns, rank = a / columns;
        t.setTranslation(MVector(2.0 * row + 1.6 * seededRandom(a, 1.1f, true) - side / 2, 0.0,
                                 2.0 * rank + 1.6 * seededRandom(a, 3.3f, true) - side / 2),
                         MSpace::kTransform);
      } else {
        t.setTranslation(MVector(side * seededRandom(a, 1.1f, false) - side / 2, 3.0 * seededRandom(a, 2.2f, false),
                                 side * seededRandom(a, 3.3f, false) - side / 2),
                         MSpace::kTransform);
      }
      const double turn[3] = {0.0, 6.28 * seededRandom(a, 5.5f, false), 0.0};
      t.setRotation(turn, MTransformationMatrix::kXYZ);
      sensorfixture::appendAgent(&c, MObject(), MObject(), 10, t.asMatrix());
      c.agentSoundFreqs.set(static_cast<int>(a % 4), a);
      c.agentColorIndices.set(static_cast<int>(a % 5), a);
      gathered.soundVelocities.push_back(MFloatVector(seededRandom(a, 6.6f, true), 0, seededRandom(a, 7.7f, true)));
      gathered.hpValues.push_back(100.0f * seededRandom(a, 8.8f, false));
    }
    sensorfixture::buildNeighbourLists(&c, 3.0f);
    c.currentTime = 40.0f;
    c.allocateTypeTables(1);
    c.typeDecisions[0].append(MObject());

    std::vector<TreeNode> nodes;
    if (vision == 1) {
      nodes = {node("see", "", {input("vision.z", 0, 30, 2, 2), input("vision.x", -0.5f, 0.5f, 0.1f, 0.1f)},
                    {output("look")})};
    } else if (vision == 2) {
      nodes = {node("blocked", "", {input("vision.x", -20, 20, 5, 5), input("vision.z", 0, 1.8f, 0, 0.6f)},
                    {output("idle")}),
               node("near", "blocked", {input("vision.x", -20, 20, 5, 5), input("vision.z", 0, 6, 0, 2)},
                    {output("walk")})};
    } else {
      nodes = {
          node("hear", "", {input("sound.d", 0, 6, 1, 1), input("sound.x", -1, 1, 0.2f, 0.2f),
                            input("sound.spz", -10, 10, 1, 1, 0, 1)}, {output("walk")}),
          node("near", "hear", {input("sound.f", 0, 3, 0, 1), input("sound.oy", -1, 1, 0.1f, 0.1f)},
               {output("turn")}),
          node("ground", "", {input("ground", 0, 2, 0.5f, 0.5f), input("ground.dz", -0.2f, 0.2f, 0.1f, 0.1f),
                              input("ground.adx", -1, 1, 0, 0, 1)}, {output("climb")}),
          node("marks", "", {input("zone.in", 0, 1000, 0, 0), input("zone.d2d", 0, 30, 1, 1),
                             input("zone[1].hi", -5, 5, 1, 1), input("spot.d", 0, 40, 5, 5),
                             input("spot[1].x", -1, 1, 0, 0), input("bound.in", 500, 1000, 0, 0)},
               {output("mark")}),
          node("self", "", {input("hp", 20, 80, 5, 5), input("sin_agent()", 0, 1, 0.2f, 0),
                            input("rotate.y", 0, 90, 10, 10), input("frame", 30, 50, 1, 1)}, {output("rest")}),
      };
    }
    const Records compiled = compileTree(nodes);
    records = sensorfixture::sceneRecords(compiled);
    caches.resize(count);
    gates.assign(count, 0);
  }
  ~Crowd() { mhost::Scene::current().clear(); }

  void run(bool parallel, bool plainWalk = false, bool wholeLists = false) {
    // A step starts with fresh sense caches.
    for (AgentSenseCache& cache : caches) cache = AgentSenseCache();
    if (plainWalk) {
      const PlainWalkChannel sensors(context, gathered, &caches);
      runSceneDecisionPass(&context, records, gates, {10}, sensors, &caches, parallel);
      return;
    }
    const SceneSensorChannel sensors(context, gathered, &caches, wholeLists);
    runSceneDecisionPass(&context, records, gates, {10}, sensors, &caches, parallel);
  }

  // The scene's sensors without the vision index: every seeing agent tests every agent.
  class PlainWalkChannel : public SensorChannel {
   public:
    PlainWalkChannel(const SimulationContext& context, const SensorGatherBuffers& gathered,
                     std::vector<AgentSenseCache>* caches)
        : context_(context), gathered_(gathered), caches_(caches) {}
    void startDecision(size_t agent) const override { (*caches_)[agent].clearNeighbourMasks(); }
    void read(const SensorTerm& term, SensorReading* reading) const override {
      dispatchSensorChannel(*term.decision, term.input, context_, gathered_, &(*caches_)[term.agent], reading,
                            term.agent, term.termPosition, term.groupLogic);
    }

   private:
    const SimulationContext& context_;
    const SensorGatherBuffers& gathered_;
    std::vector<AgentSenseCache>* caches_;
  };

  SimulationContext context;
  SensorGatherBuffers gathered;
  CompiledDecisionTable<MObject> records;
  std::vector<AgentSenseCache> caches;
  std::vector<int32_t> gates;
};

// agents, terrain (0 flat, 1 meshed), tasks (0 one loop, 1 the 16 tasks), vision only (0 no,
// 1 with the step's vision index, 2 the plain walk over every agent; the main job's decisions:
// 3 as the solver reads them, 4 reading the whole seen lists)
void BM_SensorPass(benchmark::State& state) {
  const size_t agents = static_cast<size_t>(state.range(0));
  const bool parallel = state.range(2) != 0;
  const int64_t vision = state.range(3);
  const bool plainWalk = vision == 2, wholeLists = vision == 4;
  MThreadPool::init();  // the host keeps its workers; the pass only counts its use
  Crowd crowd(agents, state.range(1) != 0, vision == 0 ? 0 : vision <= 2 ? 1 : 2);
  crowd.run(parallel, plainWalk, wholeLists);  // the first pass builds the meshes' accelerators
  size_t seen = 0, near = 0;
  for (const AgentSenseCache& cache : crowd.caches) {
    seen += cache.seenPositions.length();
    near += cache.nearSeenPositions.length();
  }
  if (seen > 0) state.counters["seen"] = static_cast<double>(seen) / static_cast<double>(agents);
  if (near > 0) state.counters["seen near"] = static_cast<double>(near) / static_cast<double>(agents);
  for (auto _ : state) {
    crowd.run(parallel, plainWalk, wholeLists);
    benchmark::DoNotOptimize(crowd.caches.data());
  }
  state.counters["per agent"] = benchmark::Counter(static_cast<double>(agents),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  MThreadPool::release();
}
BENCHMARK(BM_SensorPass)
    ->ArgNames({"agents", "meshed", "tasks", "vision"})
    ->Args({10000, 0, 0, 0})
    ->Args({10000, 0, 1, 0})
    ->Args({10000, 1, 0, 0})
    ->Args({10000, 1, 1, 0})
    ->Args({2000, 0, 0, 1})
    ->Args({2000, 0, 1, 1})
    ->Args({2000, 0, 0, 2})
    ->Args({2000, 0, 1, 2})
    ->Args({10000, 0, 0, 1})
    ->Args({10000, 0, 1, 1})
    ->Args({10000, 0, 1, 2})
    ->Args({1000, 0, 1, 3})
    ->Args({1000, 0, 1, 4})
    ->Args({10000, 0, 1, 3})
    ->Args({10000, 0, 1, 4})
    ->Args({30000, 0, 1, 3})
    ->Args({30000, 0, 1, 4})
    ->Args({100000, 0, 1, 3})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
