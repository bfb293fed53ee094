#include "solver/DecisionEvaluation.h"

#include "solver/tests/pure/DecisionTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace throng {
namespace {

using namespace testing_trees;

// ---- Fixed sensor values: by "decision:keyword", else by keyword ----

struct Sensed {
  std::vector<float> values;
  bool hit = false;
};

class FixedSensors : public SensorChannel {
 public:
  explicit FixedSensors(std::map<std::string, Sensed> sensed) : sensed_(std::move(sensed)) {}

  void startDecision(size_t agent) const override { started.push_back(agent); }
  void read(const SensorTerm& term, SensorReading* reading) const override {
    terms.push_back(term);
    inputs.push_back(*reading);
    const auto& record = static_cast<const BasicCompiledDecision<std::string>&>(*term.decision);
    const std::string& keyword = record.inputText[term.input];
    auto it = sensed_.find(record.decisionNode + ":" + keyword);
    if (it == sensed_.end()) it = sensed_.find(keyword);
    if (it == sensed_.end()) return;
    reading->values = it->second.values;
    reading->hit = it->second.hit;
  }

  mutable std::vector<size_t> started;
  mutable std::vector<SensorTerm> terms;
  mutable std::vector<SensorReading> inputs;  // as each read was handed in

 private:
  std::map<std::string, Sensed> sensed_;
};

struct Fired {
  std::string word;
  float value;
  float strength;
  int32_t filter = 0;
};

std::vector<Fired> firedList(const FiredOutputs& fired) {
  std::vector<Fired> list;
  for (size_t i = 0; i < fired.size(); ++i) {
    list.push_back({fired.words[i], fired.values[i], fired.strengths[i], fired.filters[i]});
  }
  return list;
}

struct TreeCase {
  const char* name;
  std::vector<TreeNode> nodes;
  std::map<std::string, Sensed> sensed;
  bool muteDynamics;
  std::vector<Fired> expected;
};

// Ramp inputs for the strength cases: rising from 2 to 6, full up to 10, so a value of 3 has
// membership 0.25 and a value of 4 membership 0.5.
DecisionInput ramp(const char* keyword) {
  return input(keyword, 4, 10, 2, 0);
}

const std::vector<TreeCase>& treeCases() {
  static const std::vector<TreeCase> cases = {
      {"an empty decision hands its children the full strength; outputs without inputs fire fully "
       "and hand 0 below",
       {node("R", "", {}, {}), node("C", "R", {}, {output("walk")}), node("D", "C", {}, {output("run")})},
       {},
       false,
       {{"walk", 1, 1}, {"run", 1, 0}}},
      {"a disabled decision fires nothing, counts as value 0 among its siblings, and its own "
       "children still run at the next level's strength",
       {node("R", "", {ramp("speed")}, {output("r")}), node("X", "R", {}, {output("x")}, false),
        node("Y", "R", {ramp("hp")}, {output("y")}), node("X1", "X", {}, {output("x1")})},
       {{"speed", {{3}}}, {"hp", {{4}}}},
       false,
       // R: v 0.25, leaves 0.75; Y fires 0.5 x 0.75 and leaves 0.5; X1 gets 0.5 x 0.75.
       {{"r", 1, 0.25f}, {"y", 1, 0.375f}, {"x1", 1, 0.375f}}},
      {"a dynamics-only decision is skipped for an agent that mutes dynamics",
       {node("R", "", {}, {output("dynamics.active"), output(":dynamics.detach")}),
        node("C", "R", {}, {output("walk")})},
       {},
       true,
       {{"walk", 1, 1}}},
      {"the same decision fires for an agent that does not mute dynamics",
       {node("R", "", {}, {output("dynamics.active"), output(":dynamics.detach")}),
        node("C", "R", {}, {output("walk")})},
       {},
       false,
       {{"dynamics.active", 1, 1}, {":dynamics.detach", 1, 1}, {"walk", 1, 0}}},
      {"outputs fire with their compiled values and filters; an empty word fires nothing",
       {node("R", "", {}, {output("tx", 24, 25), output(""), output("walk", 3)})},
       {},
       false,
       {{"tx", 1.00008f, 1, 25}, {"walk", 3, 1}}},
      {"an input open on both sides takes every value fully",
       [] {
         DecisionInput open = input("speed", 5, 6, 1, 1);
         open.openBelow = open.openAbove = true;
         return std::vector<TreeNode>{node("R", "", {open}, {output("walk")})};
       }(),
       {{"speed", {{123456}}}},
       false,
       {{"walk", 1, 1}}},
      {"no sensed value gives membership 0, and 1 with not",
       {node("R1", "", {unitInput("hunger")}, {output("a")}),
        node("R2", "", {negated(unitInput("hunger"))}, {output("b")})},
       {},
       false,
       {{"a", 1, 0}, {"b", 1, 1}}},
      {"a hit is full membership, and none with not",
       {node("R1", "", {unitInput("collide")}, {output("a")}),
        node("R2", "", {negated(unitInput("collide"))}, {output("b")})},
       {{"collide", {{0.1f}, true}}},
       false,
       {{"a", 1, 1}, {"b", 1, 0}}},
      {"the maximum is exactly 1 past 0.996; the average flag takes the mean",
       {node("R1", "", {unitInput("speed")}, {output("max")}),
        node("R2", "", {averaged(unitInput("speed"))}, {output("mean")})},
       {{"speed", {{0.2f, 0.997f, 0.5f}}}},
       false,
       {{"max", 1, 1}, {"mean", 1, (0.2f + 0.997f + 0.5f) / 3}}},
      {"sound.d with breakpoints 1, 2, 4, 5 compares squared distances",
       {node("R1", "", {input("sound.d", 1.5f, 4.5f, 0.5f, 0.5f)}, {output("near")}),
        node("R2", "", {input("sound.d", 1.5f, 4.5f, 0.5f, 0.5f)}, {output("far")})},
       {{"R1:sound.d", {{9}}}, {"R2:sound.d", {{20}}}},
       false,
       {{"near", 1, 1}, {"far", 1, (25.0f - 20.0f) / (25.0f - 16.0f)}}},
      {"a neighbour at distance 0 of a sound or vision edge below 0 meets the edge raised to 0",
       // Range from 0 with a rising edge 2 wide: K0 = -2 counts as 0, so the squared ramp runs
       // from 0 to 4.
       {node("R1", "", {input("sound.d", 0, 10, 2, 0)}, {output("same place")}),
        node("R2", "", {input("sound.d", 0, 10, 2, 0)}, {output("one away")}),
        node("R3", "", {input("vision.z", 0, 10, 2, 0)}, {output("seen one away")})},
       {{"R1:sound.d", {{0}}}, {"R2:sound.d", {{1}}}, {"R3:vision.z", {{1}}}},
       false,
       {{"same place", 1, 0}, {"one away", 1, 0.25f}, {"seen one away", 1, 0.25f}}},
      {"priorities 2, 2, 1 with logic 0, 1, 0 give min(c, max(b, a))",
       {node("R1", "", {unitInput("a", 2, 0), unitInput("b", 2, 1), unitInput("c", 1, 0)}, {output("high c")}),
        node("R2", "", {unitInput("a", 2, 0), unitInput("b", 2, 1), unitInput("c", 1, 0)}, {output("low c")})},
       {{"a", {{0.25f}}}, {"b", {{0.5f}}}, {"R1:c", {{0.75f}}}, {"R2:c", {{0.375f}}}},
       false,
       {{"high c", 1, 0.5f}, {"low c", 1, 0.375f}}},
      {"any other logic code is the absolute difference; a group joins by its first term's logic",
       {node("R1", "", {unitInput("a", 1, 0), unitInput("b", 1, 7)}, {output("difference")}),
        node("R2", "", {unitInput("a", 3, 0), unitInput("b", 1, 1)}, {output("either")})},
       {{"a", {{0.75f}}}, {"b", {{0.25f}}}},
       false,
       {{"difference", 1, 0.5f}, {"either", 1, 0.75f}}},
      {"two top-level decisions that both fire fully each fire; their children are handed 0",
       {node("R1", "", {unitInput("a")}, {output("a")}), node("C1", "R1", {}, {output("c1")}),
        node("R2", "", {unitInput("b")}, {output("b")}), node("C2", "R2", {}, {output("c2")})},
       {{"a", {{1}}}, {"b", {{1}}}},
       false,
       {{"a", 1, 1}, {"c1", 1, 0}, {"b", 1, 1}, {"c2", 1, 0}}},
      {"grandchildren take their parent's level: strength times the least that parent's "
       "children left",
       {node("R", "", {ramp("speed")}, {output("r")}), node("A", "R", {ramp("hp")}, {output("a")}),
        node("B", "R", {ramp("speed")}, {output("b")}), node("A1", "A", {ramp("hp")}, {output("a1")}),
        node("B1", "B", {}, {output("b1")})},
       {{"speed", {{3}}}, {"hp", {{4}}}},
       false,
       // R 0.25 leaves 0.75; A 0.5 x 0.75, B 0.25 x 0.75; least left 0.5;
       // A1 0.5 x (0.5 x 0.75); B1 (no input) 1 x (0.5 x 0.75).
       {{"r", 1, 0.25f}, {"a", 1, 0.375f}, {"b", 1, 0.1875f}, {"a1", 1, 0.1875f}, {"b1", 1, 0.375f}}},
  };
  return cases;
}

TEST(DecisionEvaluation, TreesFireTheirOutputsWithTheDocumentedStrengths) {
  for (const TreeCase& c : treeCases()) {
    SCOPED_TRACE(c.name);
    const Records records = compileTree(c.nodes);
    const FixedSensors sensors(c.sensed);
    DecisionAgent agent;
    agent.muteDynamics = c.muteDynamics;
    FiredOutputs fired;
    evaluateAgentDecisions(records, agent, sensors, &fired);
    const std::vector<Fired> got = firedList(fired);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].word, c.expected[i].word);
      EXPECT_FLOAT_EQ(got[i].value, c.expected[i].value);
      EXPECT_FLOAT_EQ(got[i].strength, c.expected[i].strength);
      EXPECT_EQ(got[i].filter, c.expected[i].filter);
    }
  }
}

TEST(DecisionEvaluation, MembershipOfOneValueAlongTheTrapezoid) {
  const float k[4] = {2, 6, 10, 14};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x;
    float membership;
  } rows[] = {{1, 0}, {2, 0}, {4, 0.5f}, {6, 1}, {8, 1}, {10, 1}, {12, 0.5f}, {14, 0}, {20, 0}, {nan, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_FLOAT_EQ(fuzzyMembership("speed", k, {row.x}, 4, 4, 0, 0, true), row.membership);
  }
  EXPECT_EQ(fuzzyMembership("speed", k, {}, 4, 4, 0, 0, true), 0.0f);
  EXPECT_EQ(fuzzyMembership("speed", k, {}, 4, 4, 0, 0, false), 0.0f);
  // Only the exact keywords compare squared values: "sound.dx" is not one of them.
  const float distances[4] = {1, 2, 4, 5};
  EXPECT_FLOAT_EQ(fuzzyMembership("sound.d", distances, {20}, 1, 1, 3, 9, true), 5.0f / 9.0f);
  EXPECT_EQ(fuzzyMembership("sound.dx", distances, {20}, 1, 1, 3, 9, true), 0.0f);
}

TEST(DecisionEvaluation, EachTermReachesTheSensorsWithItsPlaceInItsGroup) {
  // Inputs 0..3 with priorities 1, 3, 3, 1 and logic 2, 1, 0, 0: groups {1, 2} (logic 1) and
  // {0, 3} (logic 2). Input 3 averages.
  DecisionInput in3 = averaged(input("d", 1, 2, 0, 0, 1, 0));
  const Records records = compileTree({node("S", "", {}, {}, false),
                                       node("R", "", {input("a", 10, 20, 4, 2, 1, 2), input("b", 0, 1, 0, 0, 3, 1),
                                                      input("c", 0, 1, 0, 0, 3, 0), in3},
                                            {output("go")})});
  const FixedSensors sensors({});
  DecisionAgent agent;
  agent.index = 70000;  // beyond 16 bits
  agent.type = 3;
  FiredOutputs fired;
  evaluateAgentDecisions(records, agent, sensors, &fired);

  // Every decision visited starts afresh, the skipped one too.
  EXPECT_EQ(sensors.started, (std::vector<size_t>{70000, 70000}));
  ASSERT_EQ(sensors.terms.size(), 4u);
  const struct {
    uint16_t input;
    int16_t position;
    int16_t groupLogic;
    bool maximum;
  } expected[] = {{1, 0, 1, true}, {2, 1, 1, true}, {0, 0, 2, true}, {3, 1, 2, false}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SensorTerm& term = sensors.terms[i];
    EXPECT_EQ(term.decision, &records[1]);
    EXPECT_EQ(term.input, expected[i].input);
    EXPECT_EQ(term.termPosition, expected[i].position);
    EXPECT_EQ(term.groupLogic, expected[i].groupLogic);
    EXPECT_EQ(term.agent, 70000u);
    EXPECT_EQ(term.type, 3u);
    EXPECT_EQ(sensors.inputs[i].maximum, expected[i].maximum);
    EXPECT_FALSE(sensors.inputs[i].hit);
    EXPECT_TRUE(sensors.inputs[i].values.empty());
  }
  // Breakpoints in the dispatch's order K0, K3, K1, K2: input 0 is 10..20 with edges 4 and 2.
  const SensorReading& a = sensors.inputs[2];
  EXPECT_EQ(std::vector<float>({a.k0, a.k3, a.k1, a.k2}), (std::vector<float>{6, 22, 14, 18}));
}

// A dispatch that narrows the range it was handed: the membership follows the breakpoints the
// dispatch leaves, as it takes them by reference.
class NarrowingSensors : public SensorChannel {
 public:
  void startDecision(size_t) const override {}
  void read(const SensorTerm&, SensorReading* reading) const override {
    reading->k2 = 0.5f;
    reading->k3 = 0.5f;
    reading->maximum = false;
    reading->values = {0.25f, 0.75f};
  }
};

TEST(DecisionEvaluation, TheDispatchMayChangeTheBreakpointsAndTheMaximumFlag) {
  const Records records = compileTree({node("R", "", {unitInput("speed")}, {output("go")})});
  FiredOutputs fired;
  evaluateAgentDecisions(records, DecisionAgent(), NarrowingSensors(), &fired);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_FLOAT_EQ(fired.strengths[0], 0.125f);  // mean of 0.25 and 0
}

TEST(DecisionEvaluation, TheTraceListsWhatFiredTermByTerm) {
  const Records records = compileTree({node("Off", "", {}, {output("never")}, false),
                                       node("R", "", {unitInput("a"), negated(unitInput("b"))},
                                            {output("tx", 24), output(""), output("walk")}),
                                       node("C", "R", {}, {output("c")})});
  const FixedSensors sensors({{"a", {{0.75f, 0.5f}}}, {"b", {{}}}});
  FiredOutputs fired;
  DecisionTrace trace;
  evaluateAgentDecisions(records, DecisionAgent(), sensors, &fired, &trace);
  EXPECT_EQ(trace.decisions, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(trace.inputCounts, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(trace.inputNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(trace.inputRawValues, (std::vector<float>{0.75f, 0}));
  EXPECT_EQ(trace.inputValues, (std::vector<float>{0.75f, 1}));
  EXPECT_EQ(trace.outputCounts, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(trace.outputNames, (std::vector<std::string>{"tx", "walk", "c"}));
  EXPECT_FLOAT_EQ(trace.outputValues[0], 1.00008f);
  EXPECT_EQ(fired.words, (std::vector<std::string>{"tx", "walk", "c"}));
}

TEST(DecisionEvaluation, ChildCountsBeyondTheRecordsStopAtTheirEnd) {
  // A record that claims more children than there are records (made by hand, not by the
  // compiler): the walk evaluates what is there and stops.
  std::vector<CompiledDecisionData> records(2);
  records[0].decisionChildren = 5;
  records[1].outputCount = 1;
  records[1].outputWord = {"walk"};
  records[1].outputValue = {1};
  records[1].outputFilter = {0};
  FiredOutputs fired;
  evaluateAgentDecisions(records, DecisionAgent(), FixedSensors({}), &fired);
  EXPECT_EQ(fired.words, std::vector<std::string>{"walk"});
  EXPECT_EQ(fired.strengths, std::vector<float>{1});
}

}  // namespace
}  // namespace throng
