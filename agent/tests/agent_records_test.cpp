// The records that senders hand to agents: their starting values and the combination of the
// rate outputs of one agent.

#include "agent/AgentRecords.h"

#include <maya/MFnDependencyNode.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

namespace {

using throng::AgentActionState;

// The first matrix is a placeholder, so answers are counted from the second: one matrix means no
// answers, two mean one. matrixAnswer(0) therefore reads resultMatrices[1], and an index past the
// answers gives identity instead of reading outside the array.
TEST(ChannelData, StartsWithOneIdentityMatrixThatIsNoAnswer) {
  throng::ChannelData request;
  ASSERT_EQ(request.resultMatrices.length(), 1u);
  EXPECT_EQ(request.resultMatrices[0], MMatrix::identity);
  EXPECT_EQ(request.found, 0);
  EXPECT_EQ(request.second, 0);
  EXPECT_TRUE(request.objectA.isNull());
  EXPECT_EQ(request.matrixAnswerCount(), 0u);

  MMatrix answer;
  // A new MMatrix is the identity, and row 3 holds the translation, so this answer moves by 5 in x
  // and can be told from the placeholder.
  answer[3][0] = 5.0;
  request.resultMatrices.append(answer);
  EXPECT_EQ(request.matrixAnswerCount(), 1u);
  EXPECT_EQ(request.matrixAnswer(0), answer);
  EXPECT_EQ(request.matrixAnswer(1), MMatrix::identity) << "past the answers";
}

// A state nobody has written to must leave playback unchanged: factor 1, no story and no blend
// group. The index starts at -1 because 0 could name a first story.
TEST(AgentActionStateRecord, StartsWithNoStoryAndRateOne) {
  const AgentActionState state;
  EXPECT_EQ(state.noStory, 1);
  EXPECT_EQ(state.storyChosen, 0);
  EXPECT_EQ(state.storyIndex, -1);
  EXPECT_EQ(state.useGlobalRate, 0);
  EXPECT_FLOAT_EQ(state.rateFactor, 1.0f);
  EXPECT_EQ(state.hasBlendGroup, 0);
  EXPECT_TRUE(state.targetAction.isNull());
  EXPECT_TRUE(state.currentActionNode.isNull());
}

// Plain transforms serve as actions, because these tests need only distinct objects to match by.
// Each test gets a new fixture, so the out-arrays start empty.
class ActionRates : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    walk_ = MFnDependencyNode().create("transform");
    run_ = MFnDependencyNode().create("transform");
    idle_ = MFnDependencyNode().create("transform");
  }
  void TearDown() override { mhost::Scene::current().clear(); }
  MObject walk_, run_, idle_;
  MObjectArray outActions_;
  MFloatArray outValues_, outStrengths_;
};

TEST_F(ActionRates, GlobalRateOutputsGiveOneFactorForEveryAction) {
  struct Case {
    std::vector<float> values, strengths;
    float factor;
  };
  // Strength pulls the factor from 1 towards the value: 1 + (2 - 1) * 0.5 = 1.5. With no outputs
  // it stays 1.
  for (const Case& c : {Case{{}, {}, 1.0f}, Case{{2.0f}, {1.0f}, 2.0f}, Case{{2.0f}, {0.5f}, 1.5f}}) {
    AgentActionState state;
    // Set by hand because the first case adds no output, yet must still take the global path.
    state.useGlobalRate = 1;
    for (size_t i = 0; i < c.values.size(); ++i) state.addGlobalRate(c.values[i], c.strengths[i]);
    // Adds one entry per pass, so three passes leave three. A global path that cleared the array
    // or added to it would change that count.
    outActions_.append(idle_);
    state.computeActionRate(outActions_, outValues_, outStrengths_);
    EXPECT_FLOAT_EQ(state.rateFactor, c.factor);
    EXPECT_FLOAT_EQ(state.rateOf(walk_), c.factor);
  }
  EXPECT_EQ(outActions_.length(), 3u) << "the out-arrays are left alone";
  EXPECT_EQ(outValues_.length(), 0u);
}

// Two full-strength outputs for walk, 2 and 4, average to 3. The single output for run, 3 at
// strength 0.5, gives 1 + (3 - 1) * 0.5 = 2.
TEST_F(ActionRates, OutputsOfOneActionCombineIntoOneEntry) {
  AgentActionState state;
  state.addActionRate(walk_, 2.0f, 1.0f);
  state.addActionRate(run_, 3.0f, 0.5f);
  state.addActionRate(walk_, 4.0f, 1.0f);
  outActions_.append(idle_);  // a caller's array that already holds something
  state.computeActionRate(outActions_, outValues_, outStrengths_);

  // One entry per action, in the order each first appeared, although walk was added on both sides
  // of run.
  ASSERT_EQ(state.rateActions.length(), 2u);
  EXPECT_EQ(state.rateActions[0], walk_);
  EXPECT_EQ(state.rateActions[1], run_);
  EXPECT_FLOAT_EQ(state.rateValues[0], 3.0f);
  EXPECT_FLOAT_EQ(state.rateValues[1], 2.0f);
  // The strengths are already worked into the combined values, so they are emptied and cannot be
  // applied a second time.
  EXPECT_EQ(state.rateStrengths.length(), 0u);
  EXPECT_FLOAT_EQ(state.rateOf(walk_), 3.0f);
  EXPECT_FLOAT_EQ(state.rateOf(run_), 2.0f);
  EXPECT_FLOAT_EQ(state.rateOf(idle_), 1.0f) << "an action without a rate output plays at 1";

  // The outputs as they were collected.
  ASSERT_EQ(outActions_.length(), 4u);
  EXPECT_EQ(outActions_[1], walk_);
  EXPECT_EQ(outActions_[3], walk_);
  EXPECT_EQ(mhost::itemsOf(outValues_), (std::vector<float>{2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(mhost::itemsOf(outStrengths_), (std::vector<float>{1.0f, 0.5f, 1.0f}));
}

TEST_F(ActionRates, AGlobalRateThatFiresFirstSuppressesPerActionRates) {
  AgentActionState state;
  state.addGlobalRate(0.5f, 1.0f);
  state.addActionRate(walk_, 3.0f, 1.0f);
  // The action's rate is turned away when it is added, not merely ignored when the rates are
  // computed.
  EXPECT_EQ(state.rateActions.length(), 0u);
  state.computeActionRate(outActions_, outValues_, outStrengths_);
  EXPECT_FLOAT_EQ(state.rateOf(walk_), 0.5f);
}

TEST_F(ActionRates, AGlobalRateThatFiresLaterStillRulesEveryAction) {
  AgentActionState state;
  state.addActionRate(walk_, 3.0f, 1.0f);
  state.addGlobalRate(2.0f, 0.5f);
  state.computeActionRate(outActions_, outValues_, outStrengths_);
  // The factor 1 + (2 - 1) * 0.5 = 1.5 replaces walk's own 3, though that was accepted before the
  // global rate fired. On this path nothing is copied to the out-arrays.
  EXPECT_FLOAT_EQ(state.rateOf(walk_), 1.5f);
  EXPECT_EQ(outActions_.length(), 0u);
}

TEST_F(ActionRates, BlendOutputsWeighByValueTimesStrength) {
  AgentActionState state;
  state.addBlendAction(run_, 0.8f, 0.5f);
  EXPECT_EQ(state.hasBlendGroup, 1);
  EXPECT_EQ(state.blendActions.length(), 1u);
  // 0.8 * 0.5 = 0.4. Unlike a rate, a blend weight fades towards 0 as its strength falls, not
  // towards 1.
  EXPECT_FLOAT_EQ(state.blendWeights[0], 0.4f);
}

// Each mask and its ready flag must be cleared together, since a flag left set would pass an empty
// mask off as a computed one. What the sensors found in this step stays.
TEST(AgentSenseCacheRecord, ClearingTheMasksKeepsTheStepsLists) {
  throng::AgentSenseCache cache;
  cache.soundMask.append(1);
  cache.soundMaskReady = true;
  cache.visionMask.append(0);
  cache.visionMaskReady = true;
  cache.soundD.append(4.0f);
  cache.nothingSeen = true;
  cache.clearNeighbourMasks();
  EXPECT_EQ(cache.soundMask.length(), 0u);
  EXPECT_EQ(cache.visionMask.length(), 0u);
  EXPECT_FALSE(cache.soundMaskReady);
  EXPECT_FALSE(cache.visionMaskReady);
  EXPECT_EQ(cache.soundD.length(), 1u);
  EXPECT_TRUE(cache.nothingSeen);
}

TEST(AgentSenseCacheRecord, RenewingLeavesARecordAsNew) {
  // A record no sensor read: only its fired outputs and masks can hold anything.
  throng::AgentSenseCache quiet;
  quiet.fired.append("tx", 0.5f, 1.0f, 0);
  quiet.soundMask.append(1);
  quiet.soundMaskReady = true;
  // `sensed` is still false here, so renew has to clear the fired outputs and masks whatever that
  // flag says.
  quiet.renew();
  EXPECT_TRUE(quiet.fired.empty());
  EXPECT_EQ(quiet.soundMask.length(), 0u);
  EXPECT_FALSE(quiet.soundMaskReady);

  throng::AgentSenseCache read;
  // Marks the record as read by a sensor, the case in which renew must also clear the lists and
  // flags filled below.
  read.sensed = true;
  read.fired.append("tx", 0.5f, 1.0f, 0);
  read.soundD.append(4.0f);
  read.zoneHitMarks.append(2);
  read.windA.append(1.0f);
  read.nothingSeen = true;
  read.noPath = true;
  read.visionMask.append(0);
  read.visionMaskReady = true;
  read.nearBound = 64.0;
  read.nearSeenPositions.append(MFloatPoint(1.0f, 0.0f, 2.0f));
  read.nearZ.append(5.0f);
  read.roadFlow.append(0.5f);
  read.noFlowRoad = true;
  read.heardInverseMatrices.append(MMatrix());
  read.fluidA.append(1.0f);
  read.renew();
  EXPECT_FALSE(read.sensed);
  EXPECT_TRUE(read.fired.empty());
  EXPECT_EQ(read.soundD.length(), 0u);
  EXPECT_EQ(read.zoneHitMarks.length(), 0u);
  EXPECT_EQ(read.windA.length(), 0u);
  EXPECT_FALSE(read.nothingSeen);
  EXPECT_FALSE(read.noPath);
  EXPECT_EQ(read.visionMask.length(), 0u);
  EXPECT_FALSE(read.visionMaskReady);
  // The bound goes back to -1, not to 0.
  EXPECT_EQ(read.nearBound, -1.0);
  EXPECT_EQ(read.nearSeenPositions.length(), 0u);
  EXPECT_EQ(read.nearZ.length(), 0u);
  EXPECT_EQ(read.roadFlow.length(), 0u);
  EXPECT_FALSE(read.noFlowRoad);
  EXPECT_EQ(read.heardInverseMatrices.length(), 0u);
  EXPECT_EQ(read.fluidA.length(), 0u);
  // A second step's record reads the same as the first's.
  read.sensed = true;
  read.nearBound = 9.0;
  read.renew();
  EXPECT_EQ(read.nearBound, -1.0);
  // The fired outputs keep their storage for the next step.
  read.fired.append("ry", 0.25f, 1.0f, 0);
  // One entry and not two: the "tx" output from before the renewals is gone, and the list still
  // takes new ones.
  EXPECT_EQ(read.fired.size(), 1u);
}

}  // namespace
