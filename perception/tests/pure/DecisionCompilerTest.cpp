#include "perception/DecisionCompiler.h"

#include "perception/SensorKeyword.h"

#include <gtest/gtest.h>

#include <ostream>

namespace throng {
namespace {

struct TrapezoidCase {
  const char* name;
  float m;
  bool openBelow;
  float M;
  bool openAbove;
  float fi;
  float fo;
  bool absolute;
  float k[4];
  float rise, fall, riseSquared, fallSquared;
};

std::ostream& operator<<(std::ostream& os, const TrapezoidCase& c) {
  return os << c.name;
}

class TrapezoidTable : public ::testing::TestWithParam<TrapezoidCase> {};

TEST_P(TrapezoidTable, Breakpoints) {
  const TrapezoidCase& c = GetParam();
  const Trapezoid t = placeTrapezoid(c.m, c.openBelow, c.M, c.openAbove, c.fi, c.fo, c.absolute);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(t.k[i], c.k[i]) << "K" << i;
  EXPECT_FLOAT_EQ(t.riseWidth, c.rise);
  EXPECT_FLOAT_EQ(t.fallWidth, c.fall);
  EXPECT_FLOAT_EQ(t.riseSquaredWidth, c.riseSquared);
  EXPECT_FLOAT_EQ(t.fallSquaredWidth, c.fallSquared);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TrapezoidTable,
    ::testing::Values(
        TrapezoidCase{
            "EdgesCentredOnBounds", 10, false, 20, false, 4, 2, false, {6, 14, 18, 22}, 8, 4, 160, 160},
        TrapezoidCase{
            "AbsoluteEdgesOutsideRange", 10, false, 20, false, 4, 2, true, {6, 10, 20, 22}, 4, 2, 64, 84},
        // The ramps meet at 1. The rising edge starts below 0: as a squared distance it starts at
        // 0, not at 9, so the squared rise is 1 and not 1 - 9 = -8.
        TrapezoidCase{
            "OverlappingRampsMeetInOnePeak", 0, false, 2, false, 3, 3, false, {-3, 1, 1, 5}, 4, 4, 1, 24},
        TrapezoidCase{
            "ReversedRangeIsReadForwards", 5, false, 1, false, 1, 2, false, {-1, 3, 4, 6}, 4, 2, 9, 20},
        TrapezoidCase{
            "BothEndsOpen", 3, true, 4, true, 1, 1, false, {-999999, -999999, 999999, 999999}, 0, 0, 0, 0},
        TrapezoidCase{
            "OpenBelow", 10, true, 20, false, 4, 2, false, {-999999, -999999, 18, 22}, 0, 4, 0, 160},
        TrapezoidCase{"OpenAbove", 10, false, 20, true, 4, 2, false, {6, 14, 999999, 999999}, 8, 0, 160, 0},
        TrapezoidCase{
            "AbsoluteOpenBelow", 10, true, 20, false, 4, 2, true, {-999999, -999999, 20, 22}, 0, 2, 0, 84},
        TrapezoidCase{"AbsoluteNegativeEdgeHasNoWidth",
                      10,
                      false,
                      20,
                      false,
                      -4,
                      2,
                      true,
                      {10, 10, 20, 22},
                      0,
                      2,
                      0,
                      84},
        // Without the absolute mode a negative edge counts as 0 as well, instead of putting K1
        // below K0.
        TrapezoidCase{
            "NegativeEdgeHasNoWidth", 10, false, 20, false, -4, -2, false, {10, 10, 20, 20}, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<TrapezoidCase>& info) { return std::string(info.param.name); });

TEST(DecisionCompiler, SquaredDistanceBreakpointsStartAtZero) {
  // "sound.d" within 0 to 10 with edges of 2: K0 = -2. Squared as it stands it would be 4, above
  // the 1 of a neighbour one unit away, which would fall out of the range.
  const Trapezoid t = placeTrapezoid(0, false, 10, false, 2, 2, false);
  EXPECT_FLOAT_EQ(squaredBreakpoint(t.k[0], false), 0);
  EXPECT_FLOAT_EQ(squaredBreakpoint(t.k[1], false), 4);
  EXPECT_FLOAT_EQ(t.riseSquaredWidth, 4);
  const float neighbourAtOne = 1.0f;
  EXPECT_GT(neighbourAtOne, squaredBreakpoint(t.k[0], false));
  EXPECT_FLOAT_EQ((neighbourAtOne - squaredBreakpoint(t.k[0], false)) / t.riseSquaredWidth, 0.25f);
  // Open ends are never squared.
  EXPECT_FLOAT_EQ(squaredBreakpoint(-999999, false), -999999);
  EXPECT_FLOAT_EQ(squaredBreakpoint(999999, true), 999999);
  EXPECT_FLOAT_EQ(squaredBreakpoint(-950000, true), 0);
  EXPECT_TRUE(deliversSquaredDistance("sound.d"));
  EXPECT_TRUE(deliversSquaredDistance("vision.z"));
  EXPECT_FALSE(deliversSquaredDistance("sound.x"));
}

DecisionInput input(const char* keyword, int16_t priority = 0, int16_t logic = 0) {
  DecisionInput in;
  in.keyword = keyword;
  in.priority = priority;
  in.logic = logic;
  return in;
}

DecisionOutput output(const char* word, float value = 0) {
  DecisionOutput out;
  out.word = word;
  out.value = value;
  return out;
}

CompiledDecisionData compile(const DecisionNodeSettings& node, uint8_t* flag = nullptr) {
  CompiledDecisionData record;
  uint8_t local = 0;
  compileDecisionSettings(node, &record, flag ? flag : &local);
  return record;
}

TEST(DecisionCompiler, FreshRecordIsEnabledAndEmpty) {
  BasicCompiledDecision<int> record;
  EXPECT_EQ(record.decisionNode, 0);
  EXPECT_EQ(record.enabled, 1);
  EXPECT_EQ(record.dynamicsOnly, 0);
  EXPECT_EQ(record.inputCount, 0);
  EXPECT_EQ(record.outputCount, 0);
  EXPECT_TRUE(record.breakpoints.empty());
}

TEST(DecisionCompiler, PrioritiesOrderTheTermsInGroups) {
  DecisionNodeSettings node;
  node.inputs = {input("sound.d", 1, 10), input("hp", 3, 11), input("mp", 1, 12), input("speed", 2, 13)};
  const CompiledDecisionData r = compile(node);
  EXPECT_EQ(r.termOrder, (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(r.termLogic, (std::vector<int32_t>{11, 13, 10, 12}));
  EXPECT_EQ(r.priorityGroupSizes, (std::vector<int32_t>{1, 1, 2}));

  node.inputs = {input("hp", 5), input("mp", 5), input("speed", 5)};
  const CompiledDecisionData equal = compile(node);
  EXPECT_EQ(equal.termOrder, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(equal.priorityGroupSizes, (std::vector<int32_t>{3}));
}

TEST(DecisionCompiler, ListsHoldOneEntryPerInputAndOutput) {
  DecisionNodeSettings node;
  node.enabled = false;
  node.inputs = {input("sound.x"), input("hunger"), input("zone[2].in")};
  node.inputs[1].negated = true;
  node.inputs[2].type = 1;
  node.outputs = {output("tx", 24), output("speed", 3)};
  node.outputs[1].filter = 40;
  uint8_t flag = 0;
  const CompiledDecisionData r = compile(node, &flag);
  EXPECT_EQ(r.enabled, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(r.inputCount, 3);
  EXPECT_EQ(r.outputCount, 2);
  for (size_t size :
       {r.inputNot.size(), r.inputText.size(), r.inputCategory.size(), r.inputSubcode.size(),
        r.inputIndex.size(), r.inputNumberA.size(), r.inputNumberB.size(), r.inputArgument.size(),
        r.inputType.size(), r.riseWidth.size(), r.fallWidth.size(), r.riseSquaredWidth.size(),
        r.fallSquaredWidth.size(), r.termOrder.size(), r.termLogic.size()}) {
    EXPECT_EQ(size, 3u);
  }
  EXPECT_EQ(r.breakpoints.size(), 12u);
  EXPECT_EQ(r.inputText[2], "zone[2].in");
  EXPECT_EQ(r.inputNot, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(r.inputType, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(r.inputCategory, (std::vector<int32_t>{1, 100, 22}));
  EXPECT_EQ(r.inputIndex[2], 2);
  EXPECT_EQ(r.outputWord, (std::vector<std::string>{"tx", "speed"}));
  EXPECT_EQ(r.outputFilter, (std::vector<int32_t>{0, 40}));
}

TEST(DecisionCompiler, AngularBoundsAreEnteredInDegrees) {
  DecisionNodeSettings node;
  DecisionInput in = input("sound.x");
  in.minimum = -30;
  in.maximum = 30;
  in.fuzzyIn = 10;
  in.fuzzyOut = 10;
  node.inputs = {in};
  const CompiledDecisionData r = compile(node);
  const float m = -0.5235f;
  const float fi = 0.1745f;
  EXPECT_FLOAT_EQ(r.breakpoints[0], m - fi);
  EXPECT_FLOAT_EQ(r.breakpoints[1], m + fi);
  EXPECT_FLOAT_EQ(r.breakpoints[3], -m + fi);
  // "sound.d" is not angular: its bounds stay as entered.
  node.inputs[0].keyword = "sound.d";
  EXPECT_FLOAT_EQ(compile(node).breakpoints[0], -40);
}

TEST(DecisionCompiler, OutputValuesBecomePerFrame) {
  EXPECT_FLOAT_EQ(scaleOutputValue("tx", 24), 1.00008f);
  EXPECT_FLOAT_EQ(scaleOutputValue("ry", 90), 0.0654427f);
  EXPECT_FLOAT_EQ(scaleOutputValue("hp", 48), 2.00016f);
  EXPECT_FLOAT_EQ(scaleOutputValue("speed", 3), 3);
  DecisionNodeSettings node;
  node.outputs = {output("ry", 90), output("actionA", 1)};
  EXPECT_EQ(compile(node).outputValue, (std::vector<float>{scaleOutputValue("ry", 90), 1}));
}

TEST(DecisionCompiler, DynamicsOnlyWhenEveryOutputIsADynamicsWord) {
  DecisionNodeSettings node;
  EXPECT_EQ(compile(node).dynamicsOnly, 0);
  node.outputs = {output("dynamics.active"), output(":dynamics.detach")};
  EXPECT_EQ(compile(node).dynamicsOnly, 1);
  node.outputs.push_back(output("tx"));
  EXPECT_EQ(compile(node).dynamicsOnly, 0);
}

TEST(DecisionCompiler, DefaultOutputsAreScaledLikeDecisionOutputs) {
  DefaultDecisionOutputs tables;
  std::vector<DecisionOutput> outs = {output("tz", 24), output("walk", 1)};
  outs[0].type = 1;
  outs[1].defuzzType = 2;
  compileDefaultOutputs(outs, &tables);
  EXPECT_EQ(tables.words, (std::vector<std::string>{"tz", "walk"}));
  EXPECT_EQ(tables.values, (std::vector<float>{1.00008f, 1}));
  EXPECT_EQ(tables.types, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(tables.defuzzTypes, (std::vector<int32_t>{0, 2}));
}

}  // namespace
}  // namespace throng
