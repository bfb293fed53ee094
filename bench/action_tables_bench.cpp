// The transition tables of one agent type: n states on a ring, each with a loop shell, a shell
// to the next state and one to the state after that. Every ordered pair of states runs one
// relaxation per walk neighbour of its first state, which is what the solver pays per step when it
// does not keep the tables.

#include "motion/ActionTables.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Walks as the host gives them for states and shells: the root, then the nodes connected to it.
class RingGraph : public throng::GraphWalker {
 public:
  explicit RingGraph(int states) {
    for (int s = 0; s < states; ++s) add("state" + std::to_string(s));
    for (int s = 0; s < states; ++s) {
      for (int step : {0, 1, 2}) {
        const int shell = add("a" + std::to_string(s) + "_" + std::to_string(step) + "_actionShell_1");
        link(s, shell);
        link(shell, (s + step) % states);
      }
    }
  }
  const std::vector<int>& walk(int node, bool downstream) override {
    return (downstream ? down_ : up_)[static_cast<size_t>(node)];
  }
  std::string name(int node) override { return names_[static_cast<size_t>(node)]; }

 private:
  int add(const std::string& name) {
    const int id = static_cast<int>(names_.size());
    names_.push_back(name);
    down_.push_back({id});
    up_.push_back({id});
    return id;
  }
  void link(int from, int to) {
    down_[static_cast<size_t>(from)].push_back(to);
    up_[static_cast<size_t>(to)].push_back(from);
  }
  std::vector<std::string> names_;
  std::vector<std::vector<int>> down_, up_;
};

void BM_CollectActionTables(benchmark::State& state) {
  const int states = static_cast<int>(state.range(0));
  RingGraph graph(states);
  for (auto _ : state) {
    throng::ActionTables tables;
    for (int s = 0; s < states; ++s) tables.typeStates.push_back(s);
    benchmark::DoNotOptimize(throng::collectActionTables(graph, &tables));
  }
  state.SetComplexityN(states);
}
BENCHMARK(BM_CollectActionTables)->RangeMultiplier(2)->Range(4, 32)->Complexity();

}  // namespace

BENCHMARK_MAIN();
