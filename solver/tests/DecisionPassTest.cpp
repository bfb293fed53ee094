// The decision pass over plain lists. This file is also built alone under ThreadSanitizer with the
// pass and the stand-in host's thread pool (solver_pass_tsan_tests): it uses nothing else of the
// host.
#include "solver/DecisionPass.h"

#include "solver/DecisionEvaluation.h"
#include "solver/tests/pure/DecisionTrees.h"

#include <maya/MThreadPool.h>
#include <mayahost/Host.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace throng {
namespace {

using namespace testing_trees;

// Sensor values that depend only on the agent, the decision and the input: zero to three values
// between 0 and 12, now and then a hit. What each agent's neighbour masks went through is kept per
// agent, so two tasks touching one agent would show up (as a wrong count, or under
// ThreadSanitizer as a race).
class AgentSensors : public SensorChannel {
 public:
  explicit AgentSensors(size_t agents) : decisionsStarted_(agents, 0) {}

  void startDecision(size_t agent) const override { ++decisionsStarted_[agent]; }
  void read(const SensorTerm& term, SensorReading* reading) const override {
    uint32_t h = static_cast<uint32_t>(term.agent) * 2654435761u;
    for (char c : term.decision->inputText[term.input]) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    h ^= static_cast<uint32_t>(term.decision->outputCount) * 40503u;
    if (h % 23 == 0) {
      reading->hit = true;
      return;
    }
    for (uint32_t v = 0; v < h % 4; ++v) reading->values.push_back(static_cast<float>((h >> (4 + 5 * v)) % 25) * 0.5f);
  }

  const std::vector<int>& decisionsStarted() const { return decisionsStarted_; }

 private:
  mutable std::vector<int> decisionsStarted_;
};

// Three agent types with trees of a few levels; type ids 7, 3 and 9 (type 9 has default outputs
// only, no records).
std::vector<Records> crowdTypes() {
  return {
      compileTree({node("R", "", {input("speed", 4, 10, 2, 1), unitInput("hunger", 1, 1)}, {output("walk"), output("tx", 24, 50)}),
                   node("A", "R", {input("sound.d", 1, 4, 1, 1)}, {output("run")}),
                   node("B", "R", {input("frame", 2, 8, 2, 2, 1), input("hp", 0, 5, 1, 0, 2, 2)}, {output("stop")}),
                   node("A1", "A", {}, {output("dynamics.active")}),
                   node("B1", "B", {averaged(input("vision.z", 0, 6, 2, 2))}, {output("look", 2)}),
                   node("Q", "", {negated(unitInput("hunger"))}, {output("eat", 1, 20)})}),
      compileTree({node("S", "", {input("speed", 0, 3, 0, 3)}, {output("idle")}),
                   node("S1", "S", {input("spot.d", 1, 9, 1, 1)}, {output("sit")}),
                   node("S2", "S", {}, {output("dynamics.active")}, false)}),
  };
}

// A pass over `agents` due agents of one type with work, whose id is `typeId`.
DecisionPass oneTypePass(size_t agents, int32_t typeId) {
  DecisionPass pass;
  pass.typeIds = {typeId};
  pass.typeHasWork = {1};
  pass.agentTypeIds.assign(agents, typeId);
  pass.startGates.assign(agents, 0);
  return pass;
}

struct Crowd {
  std::vector<Records> types = crowdTypes();
  DecisionPass pass;
  std::vector<uint8_t> muteDynamics;

  explicit Crowd(size_t agents) {
    pass.elapsedFrames = 4;
    pass.typeIds = {7, 3, 9};
    pass.typeHasWork = {1, 1, 1};
    const int32_t typeIdOf[] = {7, 3, 9, 5};  // 5 is no type
    for (size_t a = 0; a < agents; ++a) {
      pass.agentTypeIds.push_back(typeIdOf[a % 4]);
      pass.startGates.push_back(static_cast<int32_t>(a % 7));  // 5 and 6 lie in the future
      muteDynamics.push_back(a % 5 == 0 ? 1 : 0);
    }
  }

  // Every agent's fired outputs after one pass.
  std::vector<FiredOutputs> run(bool parallel, const AgentSensors& sensors) {
    std::vector<FiredOutputs> fired(pass.agentCount());
    pass.evaluate = [&](size_t agent, size_t type) {
      if (type >= types.size()) return;
      DecisionAgent who;
      who.index = agent;
      who.type = type;
      who.muteDynamics = muteDynamics[agent] != 0;
      evaluateAgentDecisions(types[type], who, sensors, &fired[agent]);
    };
    runDecisionPass(pass, parallel);
    return fired;
  }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(DecisionPass, ThousandAgentsFireTheSameInTasksAndInOneLoop) {
  Crowd crowd(1000);
  AgentSensors tasksSensors(1000), loopSensors(1000);
  const std::vector<FiredOutputs> tasks = crowd.run(true, tasksSensors);
  const std::vector<FiredOutputs> loop = crowd.run(false, loopSensors);
  size_t evaluated = 0, firedTotal = 0;
  for (size_t a = 0; a < 1000; ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(tasks[a].words, loop[a].words);
    EXPECT_TRUE(sameBits(tasks[a].values, loop[a].values));
    EXPECT_TRUE(sameBits(tasks[a].strengths, loop[a].strengths));
    EXPECT_EQ(tasks[a].filters, loop[a].filters);
    EXPECT_EQ(tasksSensors.decisionsStarted()[a], loopSensors.decisionsStarted()[a]);
    const bool due = a % 7 <= 4;
    const bool knownType = a % 4 < 2;  // type 9 has no records, 5 is no type
    EXPECT_EQ(!tasks[a].empty(), due && knownType);
    evaluated += tasks[a].empty() ? 0 : 1;
    firedTotal += tasks[a].size();
  }
  EXPECT_GT(evaluated, 250u);
  EXPECT_GT(firedTotal, 1000u);
}

// The brain keeps a share of the pool while it lives, so the same workers run the pass of frame
// after frame: every frame must still fire what one loop fires.
TEST(DecisionPass, WorkersKeptBetweenFramesFireTheSameEveryFrame) {
  ASSERT_TRUE(MThreadPool::init());
  Crowd crowd(300);
  AgentSensors loopSensors(300);
  const std::vector<FiredOutputs> loop = crowd.run(false, loopSensors);
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    AgentSensors tasksSensors(300);
    const std::vector<FiredOutputs> tasks = crowd.run(true, tasksSensors);
    for (size_t a = 0; a < 300; ++a) {
      EXPECT_EQ(tasks[a].words, loop[a].words) << a;
      EXPECT_TRUE(sameBits(tasks[a].values, loop[a].values)) << a;
    }
  }
  EXPECT_GE(mhost::threadPoolWorkerCount(), 2u);
  MThreadPool::release();
}

TEST(DecisionPass, TaskIStepsBySixteenFromI) {
  DecisionPass pass = oneTypePass(40, 1);
  std::vector<size_t> seen;
  pass.evaluate = [&seen](size_t agent, size_t) { seen.push_back(agent); };
  DecisionTask task;
  task.pass = &pass;
  task.taskIndex = 3;
  EXPECT_EQ(decisionTaskMain(&task), nullptr);
  EXPECT_EQ(seen, (std::vector<size_t>{3, 19, 35}));
  // With fewer agents than tasks, the tasks past the count do nothing.
  pass.agentTypeIds.resize(10);
  seen.clear();
  task.taskIndex = 12;
  decisionTaskMain(&task);
  EXPECT_TRUE(seen.empty());
}

// The step clears each agent's records of the last step in prepare: every agent, due or not, must
// be prepared exactly once and before its evaluation, by the task that evaluates it (a second task
// clearing an agent under evaluation would show up under ThreadSanitizer).
TEST(DecisionPass, EveryAgentIsPreparedOnceBeforeItsEvaluation) {
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    DecisionPass pass;
    pass.typeIds = {1, 2};
    pass.typeHasWork = {1, 0};
    for (size_t a = 0; a < 100; ++a) {
      pass.agentTypeIds.push_back(a % 3 == 0 ? 2 : 1);  // every third agent's type has no work
      pass.startGates.push_back(a % 5 == 0 ? 50 : 0);    // every fifth is not due
    }
    // Per agent: 1 once prepared, 2 once evaluated after that; anything else is a fault.
    std::vector<int> state(pass.agentCount(), 0);
    std::vector<int> prepared(pass.agentCount(), 0);
    pass.prepare = [&](size_t agent) {
      ++prepared[agent];
      state[agent] = 1;
    };
    pass.evaluate = [&](size_t agent, size_t) { state[agent] = state[agent] == 1 ? 2 : -1; };
    runDecisionPass(pass, parallel);
    for (size_t a = 0; a < state.size(); ++a) {
      SCOPED_TRACE(a);
      EXPECT_EQ(prepared[a], 1);
      EXPECT_EQ(state[a], agentDecisionType(pass, a) >= 0 ? 2 : 1);
    }
  }
}

// A task asks ahead only for agents of the pass that it will come to itself, 8 and 16 turns on.
TEST(DecisionPass, ATaskAsksAheadForItsOwnComingAgentsOnly) {
  DecisionPass pass = oneTypePass(300, 1);
  pass.evaluate = [](size_t, size_t) {};
  std::vector<size_t> near, far;
  pass.ahead = [&](size_t agent, bool isNear) { (isNear ? near : far).push_back(agent); };
  DecisionTask task;
  task.pass = &pass;
  task.taskIndex = 5;
  decisionTaskMain(&task);
  // The task takes 5, 21, ..., 293: near is 8 turns (128 agents) on, far 16 turns (256) on.
  std::vector<size_t> wantNear, wantFar;
  for (size_t a = 5; a < 300; a += 16) {
    if (a + 128 < 300) wantNear.push_back(a + 128);
    if (a + 256 < 300) wantFar.push_back(a + 256);
  }
  EXPECT_EQ(near, wantNear);
  EXPECT_EQ(far, wantFar);

  // In one loop: agents 8 and 16 places on, none past the end.
  near.clear();
  far.clear();
  pass.agentTypeIds.resize(20);
  pass.startGates.resize(20);
  runDecisionPass(pass, false);
  EXPECT_EQ(near, (std::vector<size_t>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(far, (std::vector<size_t>{16, 17, 18, 19}));
}

TEST(DecisionPass, AnAgentIsEvaluatedWhenDueAndOfATypeWithWork) {
  DecisionPass pass;
  pass.elapsedFrames = 5;
  pass.typeIds = {4, 8, 6};
  pass.typeHasWork = {1, 0, 1};
  const struct {
    int32_t gate;
    int32_t typeId;
    long type;
  } rows[] = {
      {5, 6, 2},    // a gate equal to the elapsed frames is due
      {0, 4, 0},    //
      {6, 4, -1},   // a gate in the future
      {-3, 7, -1},  // a type id of no type
      {0, 8, -1},   // a type without decisions or default outputs
  };
  for (const auto& row : rows) {
    pass.startGates.push_back(row.gate);
    pass.agentTypeIds.push_back(row.typeId);
  }
  for (size_t a = 0; a < pass.agentCount(); ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(agentDecisionType(pass, a), rows[a].type);
  }
  EXPECT_EQ(agentDecisionType(pass, pass.agentCount()), -1);
  pass.startGates.resize(2);  // agents without a gate are not evaluated
  EXPECT_EQ(agentDecisionType(pass, 3), -1);
}

TEST(DecisionPass, TheRegionHoldsItsLocksOnlyWhileItRuns) {
  std::unique_ptr<MMutexLock> spare, geometry;
  DecisionPass pass = oneTypePass(64, 0);
  pass.spareLock = &spare;
  pass.geometryLock = &geometry;
  std::atomic<int> withLocks{0}, withoutLocks{0};
  pass.evaluate = [&](size_t, size_t) {
    ++(spare && geometry ? withLocks : withoutLocks);
    // The sensors' use of it: curve queries one at a time.
    if (geometry) {
      geometry->lock();
      geometry->unlock();
    }
  };
  runDecisionPass(pass, true);
  EXPECT_EQ(withLocks.load(), 64);
  EXPECT_FALSE(spare);
  EXPECT_FALSE(geometry);
  runDecisionPass(pass, false);
  EXPECT_EQ(withoutLocks.load(), 64);
}

TEST(DecisionPass, CrowdsBeyondSixteenBitIndicesAreEvaluatedOnceEach) {
  const size_t agents = 70000;
  DecisionPass pass = oneTypePass(agents, 2);
  std::vector<uint8_t> visits(agents, 0);
  pass.evaluate = [&visits](size_t agent, size_t) { ++visits[agent]; };
  runDecisionPass(pass, true);
  size_t once = 0;
  for (uint8_t v : visits) once += v == 1 ? 1 : 0;
  EXPECT_EQ(once, agents);
}

}  // namespace
}  // namespace throng
