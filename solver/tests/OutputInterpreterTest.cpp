// The output command interpreter on real agents: sound and colour, vitals, transform words, bone
// channels and IK goals, scale, mutes, variables and the first-step trace, with the values the
// words' table gives.

#include "solver/OutputInterpreter.h"

#include "motion/tests/SkeletonFixtures.h"
#include "solver/tests/OutputFixture.h"

#include <mayahost/Log.h>

#include <cmath>

namespace outputtest {
namespace {

using throng::applyOutputCommand;

class OutputInterpreter : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    a = addAgent("walker", MVector(0, 0, 0));
  }
  void apply(const std::string& word, float value, int addSwitch = 0, float strength = 1.0f) {
    applyOutputCommand(&context, a, word, value, addSwitch, 0, strength);
  }
  size_t a = 0;
};

TEST_F(OutputInterpreter, SoundAndColourWordsWriteWholeNumbers) {
  struct Case {
    const char* word;
    float value;
    const char* attribute;
    double expected;
  };
  const Case cases[] = {
      {"color", 2.99f, "colorIndex", 3},   {"color", -0.995f, "colorIndex", -1},
      {"color", 0.5f, "colorIndex", 0},    {"sound.a", 2.7f, "soundRange", 2},
      {"sound.f", 3.995f, "soundFreq", 4}, {"sound.f", 7.2f, "soundFreq", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.value));
    apply(c.word, c.value);
    EXPECT_DOUBLE_EQ(agentPlug(a, c.attribute).asDouble(), c.expected);
  }
}

TEST_F(OutputInterpreter, ADynamicAgentTakesOnlySoundAndColour) {
  context.agentDynamic[0] = 1;
  agent(a)->vitals().hitPoints = 10;
  apply("color", 4);
  apply("sound.a", 6);
  apply("hp", 3);
  apply("tx", 1);
  apply("vision.mute", 1);
  EXPECT_EQ(agentPlug(a, "colorIndex").asShort(), 4);
  EXPECT_FLOAT_EQ(agentPlug(a, "soundRange").asFloat(), 6);
  EXPECT_FLOAT_EQ(agent(a)->vitals().hitPoints, 10);
  EXPECT_TRUE(translation(a).isEquivalent(MVector(0, 0, 0)));
  EXPECT_FALSE(agentPlug(a, "muteVision").asBool());
}

TEST_F(OutputInterpreter, VitalsAddReplaceAndSetOnlyFromAFullStrength) {
  throng::AgentVitals& vitals = agent(a)->vitals();
  vitals.hitPoints = 10;
  vitals.magicPoints = 2;
  apply("hp", 5, 1);
  EXPECT_FLOAT_EQ(vitals.hitPoints, 15);
  apply("hp.set", 5, 0, 0.99f);
  EXPECT_FLOAT_EQ(vitals.hitPoints, 15);
  apply("hp.set", 5, 0, -1.0f);  // a default output
  EXPECT_FLOAT_EQ(vitals.hitPoints, 15);
  apply("hp.set", 5, 1, 1.0f);  // the add switch does not count for the setter
  EXPECT_FLOAT_EQ(vitals.hitPoints, 5);
  apply("hp", 8, 0, -1.0f);
  EXPECT_FLOAT_EQ(vitals.hitPoints, 8);
  apply("mp", 3, 1);
  EXPECT_FLOAT_EQ(vitals.magicPoints, 5);
  apply("mp.set", 1, 0, 1.0f);
  EXPECT_FLOAT_EQ(vitals.magicPoints, 1);
  EXPECT_FLOAT_EQ(vitals.hitPoints, 8);
}

TEST_F(OutputInterpreter, TransformWordsMoveAndTurnTheAgentInItsOwnAxesAndRecordTheMotion) {
  const size_t turned = addAgent("turned", MVector(2, 0, 0), 90.0);
  applyOutputCommand(&context, turned, "tx", 0.5f, 0, 0, 1.0f);
  // Its own x axis points along world -z after the quarter turn.
  EXPECT_TRUE(translation(turned).isEquivalent(MVector(2, 0, -0.5), 1e-6)) << translation(turned).z;
  applyOutputCommand(&context, turned, "tx", 0.5f, 0, 0, 1.0f);
  EXPECT_TRUE(translation(turned).isEquivalent(MVector(2, 0, -1.0), 1e-6));
  applyOutputCommand(&context, turned, "tz", 1.0f, 0, 0, 1.0f);
  EXPECT_TRUE(translation(turned).isEquivalent(MVector(3, 0, -1.0), 1e-6));
  applyOutputCommand(&context, turned, "ry", static_cast<float>(30 * kDegree), 0, 0, 1.0f);
  EXPECT_NEAR(heading(turned), 120.0, 1e-4);
  const float* channels = agent(turned)->vitals().motionChannels;
  EXPECT_FLOAT_EQ(channels[0], 0.5f);
  EXPECT_FLOAT_EQ(channels[2], 1.0f);
  EXPECT_FLOAT_EQ(channels[4], static_cast<float>(30 * kDegree));
}

TEST_F(OutputInterpreter, BoneChannelsAndIkGoalsReachTheNamedBone) {
  agent(a)->skeleton() = throng::testing::buildSkeleton(throng::testing::legSpecs());
  throng::AgentSkeleton& skeleton = agent(a)->skeleton();
  apply("knee:ry", 0.3f);
  apply("knee:ry", 0.2f);  // replaced, not added
  apply("hip:tz", 1.5f);
  apply("hip:r", 9.0f);
  EXPECT_FLOAT_EQ(skeleton.findBone("knee")->additive[4], 0.2f);
  EXPECT_FLOAT_EQ(skeleton.findBone("hip")->additive[2], 1.5f);
  for (int c : {0, 1, 3, 4, 5}) EXPECT_EQ(skeleton.findBone("hip")->additive[c], 0.0f) << c;

  apply("arm:ik.ty", 24);
  apply("leg:ik.yOffset", 24);
  apply("leg:ik.ty", 24);
  ASSERT_EQ(skeleton.namedVectorNames, (std::vector<std::string>{"arm", "leg"}));
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorSet[0].y), 1.00008f);
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorAdded[0].y), 1.00008f);
  // The offset form sets the component and leaves the running total alone.
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorSet[1].y), 1.00008f);
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorAdded[1].y), 1.00008f);
  apply("leg:ik.yOffset", 24);
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorSet[1].y), 24.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(skeleton.namedVectorAdded[1].y), 1.00008f);
}

TEST_F(OutputInterpreter, AgentScaleGrowsByAFactorOnlyOutsideItsDeadBand) {
  MPlug scale = agentPlug(a, "agentScale");
  apply("agentScale", 0.01f);
  EXPECT_FLOAT_EQ(scale.asFloat(), 1.0f);
  apply("agentScale", 1.0f);
  EXPECT_FLOAT_EQ(scale.asFloat(), 1.04167f);
  apply("agentScale", 1.0f);
  EXPECT_FLOAT_EQ(scale.asFloat(), 1.04167f * 1.04167f);
}

// The factor may fall to 0 or below: the scale is held at the attribute's minimum 0.1, as the
// host holds a value typed in, frame after frame (a factor of -1 turned the agent inside out).
TEST_F(OutputInterpreter, AgentScaleIsHeldAtItsMinimum) {
  struct Case {
    float start, value, expected;
  } const cases[] = {{1.0f, -48.0f, 0.1f}, {1.0f, -24.0f, 0.1f}, {0.2f, -20.0f, 0.1f},
                     {0.5f, -12.0f, 0.5f * 0.49996f}, {0.1f, 24.0f, 0.1f * 2.00008f}};
  MPlug scale = agentPlug(a, "agentScale");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.value));
    scale.setValue(c.start);
    apply("agentScale", c.value);
    EXPECT_FLOAT_EQ(scale.asFloat(), c.expected);
  }
  scale.setValue(1.0f);
  for (int frame = 0; frame < 3; ++frame) {
    apply("agentScale", -48.0f);
    EXPECT_FLOAT_EQ(scale.asFloat(), 0.1f) << "frame " << frame;
  }
}

TEST_F(OutputInterpreter, MutesFollowTheValue) {
  apply("vision.mute", 0.6f);
  apply("sound.mute", 0.5f);
  EXPECT_TRUE(agentPlug(a, "muteVision").asBool());
  EXPECT_FALSE(agentPlug(a, "muteSound").asBool());
  apply("vision.mute", 0.5f);
  EXPECT_FALSE(agentPlug(a, "muteVision").asBool());
}

TEST_F(OutputInterpreter, VariablesAccumulateOrAreSetFromAFullStrength) {
  const throng::AgentBrainVariables& variables = agent(a)->channelRecords().brainVariables;
  for (int step = 0; step < 3; ++step) apply("bv:fear", 1.0f, 1);
  apply("bv.set:mood", 0.4f, 0, -1.0f);
  ASSERT_EQ(variables.names.length(), 1u);
  EXPECT_EQ(variables.names[0], "fear");
  EXPECT_FLOAT_EQ(variables.values[0], 3.0f);
  apply("bv.set:mood", 0.4f, 1, 1.0f);
  apply("bv:fear", 0.5f, 0);
  ASSERT_EQ(variables.names.length(), 2u);
  EXPECT_FLOAT_EQ(variables.values[0], 0.5f);
  EXPECT_FLOAT_EQ(variables.values[1], 0.4f);
}

TEST_F(OutputInterpreter, LimitWordsPrintOnlyOnTheFirstStep) {
  apply("arm:limit.x", 0.25f);
  EXPECT_EQ(mhost::scriptEditorText().find("----------"), std::string::npos);
  context.firstStepFrame = 1;
  apply("arm:limit.x", 0.25f);
  apply(":limit.x", 0.75f);  // not inside: no trace
  const std::string text = mhost::scriptEditorText();
  EXPECT_NE(text.find("----------\n0.250000\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("0.750000"), std::string::npos);
}

}  // namespace
}  // namespace outputtest
