// The decision pass of one solver step: every agent evaluates its type's eight decisions (two or
// three inputs each, one of them hearing 20 neighbours), in one loop in agent order (the brain's
// `tbbEnable` off, the plain baseline) and in the 16 tasks of the host's thread pool. The sensors
// compute their values from the agent and the input, roughly what a distance sensor costs per
// neighbour.

#include "solver/DecisionEvaluation.h"
#include "solver/DecisionPass.h"
#include "solver/tests/pure/DecisionTrees.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace throng;
using namespace throng::testing_trees;

class HashedSensors : public SensorChannel {
 public:
  void startDecision(size_t) const override {}
  void read(const SensorTerm& term, SensorReading* reading) const override {
    const bool neighbours = term.decision->inputText[term.input] == "sound.d";
    const int count = neighbours ? 20 : 1;
    float seed = static_cast<float>(term.agent) * 0.618f + static_cast<float>(term.input);
    for (int i = 0; i < count; ++i) {
      const float dx = std::sin(seed + static_cast<float>(i)) * 8.0f;
      const float dz = std::cos(seed * 1.3f + static_cast<float>(i)) * 8.0f;
      reading->values.push_back(neighbours ? dx * dx + dz * dz : std::fabs(dx));
    }
  }
};

Records typeRecords() {
  return compileTree({
      node("R", "", {input("sound.d", 1, 4, 1, 1), input("speed", 2, 6, 1, 1, 1)}, {output("walk"), output("tx", 24)}),
      node("A", "R", {input("speed", 0, 2, 1, 1), input("hp", 3, 7, 1, 1, 0, 1)}, {output("run")}),
      node("B", "R", {input("frame", 1, 5, 1, 1), input("sound.d", 0, 2, 1, 1)}, {output("stop")}),
      node("C", "R", {input("spot.d", 2, 5, 1, 1)}, {output("look")}),
      node("A1", "A", {input("hp", 1, 3, 1, 1), input("speed", 4, 8, 1, 1)}, {output("jump")}),
      node("B1", "B", {input("vision.z", 0, 6, 2, 2)}, {output("wave")}),
      node("Q", "", {input("hunger", 0, 1, 1, 0), input("speed", 0, 1, 1, 1, 2)}, {output("eat", 1, 20)}),
      node("Q1", "Q", {input("sound.d", 0, 3, 1, 1)}, {output("flee")}),
  });
}

// tasks: 0 one loop, 1 the 16 tasks, 2 the 16 tasks with the host's pool already running (the
// pass's own start and release of the pool then only count users, as in a host that keeps its
// workers).
void BM_DecisionPass(benchmark::State& state) {
  const size_t agents = static_cast<size_t>(state.range(0));
  const bool parallel = state.range(1) != 0;
  if (state.range(1) == 2) MThreadPool::init();
  const Records records = typeRecords();
  const HashedSensors sensors;
  std::vector<FiredOutputs> fired(agents);
  DecisionPass pass;
  pass.typeIds = {0};
  pass.typeHasWork = {1};
  pass.agentTypeIds.assign(agents, 0);
  pass.startGates.assign(agents, 0);
  pass.evaluate = [&](size_t agent, size_t type) {
    DecisionAgent who;
    who.index = agent;
    who.type = type;
    fired[agent].clear();
    evaluateAgentDecisions(records, who, sensors, &fired[agent]);
  };
  for (auto _ : state) {
    runDecisionPass(pass, parallel);
    benchmark::DoNotOptimize(fired.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * agents));
  if (state.range(1) == 2) MThreadPool::release();
}
BENCHMARK(BM_DecisionPass)
    ->ArgNames({"agents", "tasks"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
