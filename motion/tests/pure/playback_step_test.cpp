// The frame arithmetic of playback: loops with and without cross-fade, speed adjustment, final
// actions, transitions and their entry frames, over a poser that records what it is asked to pose.

#include "motion/PlaybackStep.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace throng;

// Two actions by name; the poser records each pose as (action, sampled position, weight, additive).
class RecordingPoser : public PlaybackPoser {
 public:
  struct Pose {
    std::string action;
    float position;
    float weight;
    bool additive;
    bool crossFade;
  };

  explicit RecordingPoser(PlaybackState* state) : state_(state) {}

  ActionTiming timing(PlaybackSlot slot) override {
    return slot == PlaybackSlot::kCurrent ? timings[current] : timings[next];
  }
  float rateFactor(PlaybackSlot) override { return factor; }
  void stepAction(const PlaybackPose& pose, float* rate) override {
    poses.push_back({pose.action == PlaybackSlot::kCurrent ? current : next,
                     posePosition(*state_, pose.frameOffset, pose.outgoing), pose.weight, pose.additive,
                     pose.crossFade});
    *rate *= blendedRateFactor;
  }
  void takeOverNext() override { current = next; }

  std::map<std::string, ActionTiming> timings;
  std::string current = "walk";
  std::string next = "run";
  float factor = 1.0f;
  float blendedRateFactor = 1.0f;  // what the blends do to the step's rate
  std::vector<Pose> poses;

 private:
  PlaybackState* state_;
};

ActionTiming timing(float length, float rate = 1.0f, float cycleFilter = 0.0f, float transIn = 0.1f) {
  ActionTiming t;
  t.length = length;
  t.rate = rate;
  t.cycleFilter = cycleFilter;
  t.transIn = transIn;
  return t;
}

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    poser.timings["walk"] = timing(30.0f, 1.0f, 0.5f);
    poser.timings["run"] = timing(40.0f);
  }
  PlaybackState state;
  RecordingPoser poser{&state};
};

TEST_F(Playback, WithoutCrossFadeALoopRestartsAtFrameZero) {
  poser.timings["walk"] = timing(30.0f, 1.0f, 0.0f);
  state.actionFrame = 29.9f;
  continueAction(&state, poser, false, 0);
  EXPECT_NEAR(state.actionFrame, 30.9f, 1e-5) << "29.9 is below 29.95";
  EXPECT_EQ(state.actionPlayCount, 0);
  continueAction(&state, poser, false, 0);
  EXPECT_FLOAT_EQ(state.actionFrame, 1.0f);
  EXPECT_EQ(state.actionPlayCount, 1);
  EXPECT_EQ(state.storyStepCount, 1);
  EXPECT_FLOAT_EQ(poser.poses.back().position, 0.0f);
}

TEST_F(Playback, ACrossFadeOfNineFramesBlendsTheOpeningIntoTheClosingFrames) {
  // cycleFilter 0.5 counts as 0.33: D = int(9.9) = 9, frames 21 to 29.95 cross-fade.
  state.actionFrame = 20.0f;
  continueAction(&state, poser, false, 0);
  ASSERT_EQ(poser.poses.size(), 1u);
  EXPECT_FALSE(poser.poses[0].crossFade);
  poser.poses.clear();

  state.actionFrame = 24.0f;
  continueAction(&state, poser, false, 0);
  ASSERT_EQ(poser.poses.size(), 2u);
  EXPECT_FLOAT_EQ(poser.poses[0].position, 24.0f);
  EXPECT_FLOAT_EQ(poser.poses[0].weight, 6.0f / 9.0f);
  EXPECT_FALSE(poser.poses[0].additive);
  EXPECT_FLOAT_EQ(poser.poses[1].position, 3.0f) << "the opening frames, 24 - 21";
  EXPECT_FLOAT_EQ(poser.poses[1].weight, 3.0f / 9.0f);
  EXPECT_TRUE(poser.poses[1].additive);
  EXPECT_TRUE(poser.poses[0].crossFade && poser.poses[1].crossFade);
  EXPECT_FLOAT_EQ(state.actionProgress, 24.0f / 30.0f);
  EXPECT_FLOAT_EQ(state.actionFrame, 25.0f);
  poser.poses.clear();

  state.actionFrame = 29.95f;
  continueAction(&state, poser, false, 0);
  EXPECT_FLOAT_EQ(poser.poses.at(0).position, 9.0f);
  EXPECT_FLOAT_EQ(state.actionFrame, 10.0f);
  EXPECT_EQ(state.actionPlayCount, 1);
}

struct SpeedCase {
  int speedAdjust;
  float factor;
  float advance;
};

class SpeedAdjust : public Playback, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedAdjust, ScalesTheStep) {
  poser.factor = GetParam().factor;
  state.actionFrame = 5.0f;
  continueAction(&state, poser, false, GetParam().speedAdjust);
  EXPECT_NEAR(state.actionFrame - 5.0f, GetParam().advance, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedAdjust,
                         ::testing::Values(SpeedCase{-1, 1.0f, 0.2f}, SpeedCase{1, 1.0f, 1.5f},
                                           SpeedCase{0, 1.0f, 1.0f}, SpeedCase{0, 0.5f, 0.5f},
                                           SpeedCase{1, 2.0f, 3.0f}));

TEST_F(Playback, TheStepAdvancesByTheRateTheBlendsReturn) {
  poser.blendedRateFactor = 1.5f;
  state.actionFrame = 5.0f;
  continueAction(&state, poser, false, 0);
  EXPECT_FLOAT_EQ(state.actionFrame, 6.5f);
}

TEST_F(Playback, AFinalActionPlaysToTwoFramesBeforeItsEndAndHolds) {
  poser.factor = 3.0f;  // not applied in final mode
  state.actionFrame = 27.5f;
  continueAction(&state, poser, true, 1);
  EXPECT_FLOAT_EQ(state.actionFrame, 28.5f);
  EXPECT_EQ(poser.poses.size(), 1u);
  state.actionProgress = 0.123f;
  continueAction(&state, poser, true, 0);
  EXPECT_FLOAT_EQ(state.actionFrame, 28.5f);
  EXPECT_EQ(poser.poses.size(), 1u) << "the pose is not refreshed";
  EXPECT_FLOAT_EQ(state.actionProgress, 0.123f);
}

TEST_F(Playback, ATransitionLastsTransInTimesTheIncomingLength) {
  // transIn 0.1 x 40 frames = 4, with ample room left in walk.
  state.actionFrame = 10.0f;
  startTransition(&state, poser, 7);
  EXPECT_EQ(state.inTransition, 1);
  EXPECT_FLOAT_EQ(state.transitionLength, 4.0f);
  EXPECT_FLOAT_EQ(state.transitionFromFrame, 10.0f);
  EXPECT_FLOAT_EQ(state.entryFrame, 0.0f) << "entryMax 0: no entry window";
  EXPECT_FLOAT_EQ(state.actionFrame, 1.0f);
  EXPECT_FLOAT_EQ(state.actionProgress, 0.0f);
  ASSERT_EQ(poser.poses.size(), 1u);
  EXPECT_EQ(poser.poses[0].action, "walk");
  EXPECT_FLOAT_EQ(poser.poses[0].position, 10.0f);

  std::vector<float> weights;
  int frames = 1;
  while (state.inTransition != 0) {
    poser.poses.clear();
    advanceActionFrame(&state, poser);
    ++frames;
    if (state.inTransition != 0) {
      ASSERT_EQ(poser.poses.size(), 2u);
      EXPECT_EQ(poser.poses[1].action, "run");
      weights.push_back(poser.poses[1].weight);
      EXPECT_FLOAT_EQ(poser.poses[0].weight, 1.0f - poser.poses[1].weight);
      EXPECT_FLOAT_EQ(poser.poses[0].position, 10.0f + state.actionFrame - 1.0f);
    }
  }
  EXPECT_EQ(frames, 5) << "four frames in transition, the fifth hands over";
  EXPECT_EQ(weights, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(poser.current, "run");
  EXPECT_EQ(state.actionPlayCount, 1);
  EXPECT_FLOAT_EQ(state.actionProgress, 1.0f);
  EXPECT_FLOAT_EQ(state.actionFrame, 5.0f);
  EXPECT_FALSE(poser.poses.back().additive);
}

TEST_F(Playback, ATransitionShorterThanAFrameHandsOverAtOnce) {
  poser.timings["walk"].rate = 2.0f;
  poser.timings["run"].entryMax = 0.5f;  // not above 0.5: no window
  state.actionFrame = 28.5f;             // Lc - 1.5: the transition would last 0.5 frames
  startTransition(&state, poser, 7);
  EXPECT_EQ(state.inTransition, 0);
  EXPECT_EQ(poser.current, "run");
  EXPECT_EQ(state.actionPlayCount, 1);
  EXPECT_FLOAT_EQ(state.actionFrame, 0.0f) << "does not advance in this frame";
  ASSERT_EQ(poser.poses.size(), 1u);
  EXPECT_EQ(poser.poses[0].action, "run");
  EXPECT_FLOAT_EQ(poser.poses[0].position, 0.0f);
}

TEST_F(Playback, AnEntryWindowStartsTheIncomingActionAtADrawnFrame) {
  poser.timings["run"].entryMin = 5.0f;
  poser.timings["run"].entryMax = 12.0f;
  state.actionFrame = 20.0f;
  startTransition(&state, poser, 7);
  const float entry = state.entryFrame;
  EXPECT_GE(entry, 5.0f);
  EXPECT_LT(entry, 12.0f);
  EXPECT_EQ(entry, static_cast<float>(static_cast<int>(entry)));
  EXPECT_FLOAT_EQ(state.actionFrame, entry + 1.0f);
  EXPECT_FLOAT_EQ(state.actionProgress, (entry + 1.0f) / 30.0f);
  // Three elapsed frames later the outgoing action is sampled at 20 + 3.
  state.actionFrame = entry + 3.0f;
  poser.poses.clear();
  advanceActionFrame(&state, poser);
  EXPECT_FLOAT_EQ(poser.poses.at(0).position, 23.0f);
  EXPECT_FLOAT_EQ(poser.poses.at(1).position, entry + 3.0f);
  // The same draw for the same agent.
  PlaybackState again;
  again.actionFrame = 20.0f;
  RecordingPoser other(&again);
  other.timings = poser.timings;
  startTransition(&again, other, 7);
  EXPECT_EQ(again.entryFrame, entry);
}

TEST_F(Playback, AnOutgoingActionLeftBelowAHundredthOfAFrameIsSampledFromWhereItStood) {
  state.transitionFromFrame = 0.005f;
  state.entryFrame = 5.0f;
  state.actionFrame = 8.0f;
  EXPECT_FLOAT_EQ(posePosition(state, 0.005f, true), 3.005f);
  EXPECT_FLOAT_EQ(posePosition(state, 0.0f, false), 8.0f);
}

}  // namespace
