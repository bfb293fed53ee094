// The output phase of one agent: fired words merged with the type's default decision and applied
// once, leftover defaults with the strength -1, the master choice, the action proxy and the trace.

#include "solver/OutputApplication.h"

#include "motion/SceneActionTables.h"
#include "perception/BrainTrace.h"
#include "solver/tests/OutputFixture.h"

namespace outputtest {
namespace {

using namespace throng;

class OutputApplication : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    a = addAgent("walker", MVector(0, 0, 0));
    context.allocateTypeTables(1);
    agent(a)->vitals().hitPoints = 10;
  }
  void addDefault(const char* word, float value, int addSwitch = 0, int rule = 0) {
    context.defaultOutputNames[0].append(word);
    context.defaultOutputValues[0].append(value);
    context.defaultOutputTypes[0].append(addSwitch);
    context.defaultDefuzzTypes[0].append(rule);
  }
  void fire(const char* word, float value, float strength) { cache.fired.append(word, value, strength, 0); }
  void run(bool apply = true, BrainTraceRecord* trace = nullptr) {
    applyAgentOutputs(&context, a, 0, &cache, &state, apply, false, &follow, trace);
  }

  size_t a = 0;
  AgentSenseCache cache;
  AgentActionState state;
  FollowChoice follow;
};

TEST_F(OutputApplication, AFiredWordMergesWithItsDefaultAndTheOtherDefaultsApplyWithStrengthMinusOne) {
  addDefault("tx", 1.0f);
  addDefault("hp", 7.0f, 1);
  addDefault("hp.set", 3.0f);
  addDefault("bv:calm", 2.0f);
  fire("tx", 2.0f, 0.5f);
  run();
  // (0.5 x 2 + 0.5 x 1) / (0.5 + 0.5), applied once: the default "tx" served the fired word.
  EXPECT_TRUE(translation(a).isEquivalent(MVector(1.5, 0, 0), 1e-6)) << translation(a).x;
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 17.0f);  // added; "hp.set" never acts as a default
  const AgentBrainVariables& variables = agent(a)->channelRecords().brainVariables;
  ASSERT_EQ(variables.names.length(), 1u);
  EXPECT_FLOAT_EQ(variables.values[0], 2.0f);
}

TEST_F(OutputApplication, RepeatedFiringsOfAWordAreMergedAndAppliedOnce) {
  fire("tz", 1.0f, 0.2f);
  fire("hp", 4.0f, 1.0f);
  fire("tz", 3.0f, 0.2f);
  run();
  EXPECT_NEAR(translation(a).z, 0.8 / 1.2, 1e-6);
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 4.0f);
}

TEST_F(OutputApplication, TheStrongestOfEqualMastersWinsAbove0501) {
  fire("master.follow:hips", 0.6f, 1.0f);
  fire("master.follow:spine(1,2,3,4,5,6)", 0.6f, 1.0f);
  run();
  EXPECT_TRUE(follow.follow);
  EXPECT_EQ(follow.boneName, "hips");

  follow = FollowChoice();
  cache.fired.clear();
  fire("master.follow:spine(1,2,3,4,5,6)", 0.7f, 1.0f);
  fire("master.follow(0,0,0,0,0,0)", 0.9f, 1.0f);  // no bone piece: dropped
  run();
  EXPECT_EQ(follow.boneName, "spine");
  EXPECT_FLOAT_EQ(follow.offsets[5], 6.0f);

  follow = FollowChoice();
  cache.fired.clear();
  fire("master.follow", 0.501f, 1.0f);
  run();
  EXPECT_FALSE(follow.follow);
}

TEST_F(OutputApplication, AnActionProxyKeepsOnlyItsOwnWordsAndTheLeftoverDefaults) {
  context.actionTypes[0].proxyEnabled = 1;
  addDefault("mp", 4.0f);
  fire("hp", 3.0f, 1.0f);
  fire("master.follow", 0.9f, 1.0f);
  run();
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 10.0f);
  EXPECT_FLOAT_EQ(agent(a)->vitals().magicPoints, 4.0f);
  EXPECT_TRUE(follow.follow);
}

TEST_F(OutputApplication, WithoutApplicationOnlyTheTransformAndDynamicsWordsAreTraced) {
  addDefault("ry", 0.25f);
  addDefault("hp", 5.0f);
  fire("tx", 2.0f, 1.0f);
  fire("hp.set", 1.0f, 1.0f);
  fire("arm:dynamics.detach", 0.7f, 1.0f);
  BrainTraceRecord trace;
  run(false, &trace);
  EXPECT_EQ(trace.resultNames, (std::vector<std::string>{"tx", "arm:dynamics.detach", "ry"}));
  EXPECT_EQ(trace.resultValues, (std::vector<float>{2.0f, 0.7f, 0.25f}));
  EXPECT_TRUE(translation(a).isEquivalent(MVector(0, 0, 0)));
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 10.0f);
}

TEST_F(OutputApplication, ATypeWithoutDecisionsAppliesEveryDefaultOutput) {
  addDefault("hp", 5.0f, 1);
  addDefault("hp.set", 1.0f);
  addDefault("tx", 0.5f);
  BrainTraceRecord trace;
  applyDefaultOutputs(&context, a, 0, true, false, &trace);
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 15.0f);
  EXPECT_TRUE(translation(a).isEquivalent(MVector(0.5, 0, 0), 1e-6));
  EXPECT_EQ(trace.outputNames, (std::vector<std::string>{"hp", "hp.set", "tx"}));
  EXPECT_EQ(trace.outputValues, (std::vector<float>{5.0f, 1.0f, 0.5f}));
}

}  // namespace
}  // namespace outputtest
