#include "solver/SceneDecisionPass.h"

#include "solver/tests/pure/DecisionTrees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

using namespace testing_trees;

// Every input senses the value 1, and each decision started clears the agent's masks in its
// sense cache, as the scene's sensors do.
class SenseCacheSensors : public SensorChannel {
 public:
  explicit SenseCacheSensors(std::vector<AgentSenseCache>* caches) : caches_(caches) {}
  void startDecision(size_t agent) const override {
    AgentSenseCache& cache = (*caches_)[agent];
    cache.clearNeighbourMasks();
    cache.soundMask.append(1);  // what a sound input of the decision would leave
  }
  void read(const SensorTerm&, SensorReading* reading) const override { reading->values.push_back(1); }

 private:
  std::vector<AgentSenseCache>* caches_;
};

CompiledDecisionTable<MObject> sceneRecords(const std::vector<Records>& types) {
  CompiledDecisionTable<MObject> table;
  for (const Records& records : types) {
    if (records.empty()) {
      table.push_back(nullptr);
      continue;
    }
    table.push_back(std::make_unique<CompiledDecisionArray<MObject>>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
      static_cast<CompiledDecisionData&>((*table.back())[i]) = records[i];
    }
  }
  return table;
}

// Agents 0..5 with type ids 10, 10, 20, 30, 10, 40 (40 is no type); agent 1 mutes dynamics;
// agent 4's gate lies in the future. Type 10 has decisions; type 20 only default outputs; type 30
// has decision nodes but no compiled records.
struct Step {
  SimulationContext context;
  CompiledDecisionTable<MObject> records;
  std::vector<int32_t> startGates = {0, 2, 0, 0, 3, 0};
  std::vector<int32_t> typeIds = {10, 20, 30};

  Step() {
    context.frameOffset = 2;
    context.agentTypeIds = MIntArray({10, 10, 20, 30, 10, 40});
    context.agentMuteDynamic = MIntArray({0, 1, 0, 0, 0, 0});
    context.allocateTypeTables(3);
    context.typeDecisions[0].append(MObject());
    context.defaultOutputNames[1].append("walk");
    context.typeDecisions[2].append(MObject());
    records = sceneRecords({compileTree({node("R", "", {unitInput("speed")}, {output("dynamics.active")}),
                                         node("C", "R", {}, {output("walk")})}),
                            {},
                            {}});
  }

  std::vector<AgentSenseCache> run(bool parallel) {
    std::vector<AgentSenseCache> caches(6);
    const SenseCacheSensors sensors(&caches);
    runSceneDecisionPass(&context, records, startGates, typeIds, sensors, &caches, parallel);
    return caches;
  }
};

TEST(SceneDecisionPass, DueAgentsOfTypesWithRecordsFireIntoTheirSenseCaches) {
  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    Step step;
    const std::vector<AgentSenseCache> caches = step.run(parallel);
    // Agent 0 fires the dynamics root fully, whose child then gets nothing; agent 1 mutes
    // dynamics, so the root is skipped and the child fires fully.
    EXPECT_EQ(caches[0].fired.words, (std::vector<std::string>{"dynamics.active", "walk"}));
    EXPECT_EQ(caches[0].fired.strengths, (std::vector<float>{1, 0}));
    EXPECT_EQ(caches[1].fired.words, std::vector<std::string>{"walk"});
    EXPECT_EQ(caches[1].fired.strengths, std::vector<float>{1});
    for (size_t a : {2, 3, 4, 5}) EXPECT_TRUE(caches[a].fired.empty()) << a;
    // Masks were reset before each decision of the evaluated agents only.
    EXPECT_EQ(caches[0].soundMask.length(), 1u);
    EXPECT_EQ(caches[2].soundMask.length(), 0u);
    EXPECT_FALSE(step.context.spareLock);
    EXPECT_FALSE(step.context.geometryLock);
  }
}

TEST(SceneDecisionPass, AgentsBeyondTheSenseCachesAreLeftAlone) {
  Step step;
  std::vector<AgentSenseCache> caches(1);
  const SenseCacheSensors sensors(&caches);
  runSceneDecisionPass(&step.context, step.records, step.startGates, step.typeIds, sensors, &caches, true);
  EXPECT_EQ(caches[0].fired.size(), 2u);
}

}  // namespace
}  // namespace throng
