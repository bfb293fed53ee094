#include "motion/PlaybackStep.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Per-purpose constant of the entry-frame draw of a transition.
constexpr float kTransitionEntryDraw = 3.747f;
// A loop ends this close to the action's length.
constexpr float kLoopEnd = 0.05f;
constexpr float kCrossFadeLimit = 0.33f;

void countTakeOver(PlaybackState* state) {
  ++state->actionPlayCount;
  ++state->storyStepCount;
}

// Stores frame / length as the phase, for actions longer than one frame.
void notePhase(PlaybackState* state, float length) {
  if (length > 1.0f) state->actionProgress = state->actionFrame / length;
}

float step(PlaybackPoser& poser, PlaybackSlot action, float rate, float frameOffset, float weight,
           bool additive, bool outgoing = false, bool crossFade = false) {
  PlaybackPose pose;
  pose.action = action;
  pose.frameOffset = frameOffset;
  pose.outgoing = outgoing;
  pose.weight = weight;
  pose.additive = additive;
  pose.crossFade = crossFade;
  poser.stepAction(pose, &rate);
  return rate;
}

}  // namespace

float posePosition(const PlaybackState& state, float frameOffset, bool outgoing) {
  const float position = frameOffset + state.actionFrame;
  return outgoing && std::fabs(state.entryFrame) > 0.01f ? position - state.entryFrame : position;
}

void continueAction(PlaybackState* state, PlaybackPoser& poser, bool finalAction, int speedAdjust) {
  const ActionTiming timing = poser.timing(PlaybackSlot::kCurrent);
  const float length = timing.length;
  if (finalAction) {
    if (state->actionFrame >= length - 2.0f) return;
    const float rate = step(poser, PlaybackSlot::kCurrent, timing.rate, 0.0f, 1.0f, false);
    notePhase(state, length);
    state->actionFrame += rate;
    return;
  }

  float rate = timing.rate * poser.rateFactor(PlaybackSlot::kCurrent);
  if (speedAdjust > 0) rate *= 1.5f;
  if (speedAdjust < 0) rate *= 0.2f;
  const int crossFade = static_cast<int>(std::min(timing.cycleFilter, kCrossFadeLimit) * length);
  const float fade = static_cast<float>(crossFade);
  float advance = rate;
  if (crossFade > 0) {
    if (state->actionFrame >= length - kLoopEnd) {
      state->actionFrame = fade;
      countTakeOver(state);
      advance = step(poser, PlaybackSlot::kCurrent, rate, 0.0f, 1.0f, false);
    } else if (state->actionFrame >= length - fade) {
      const float closing = (length - state->actionFrame) / fade;
      const float opening = (state->actionFrame - (length - fade)) / fade;
      const bool blendOpening = opening > 0.01f;
      advance = step(poser, PlaybackSlot::kCurrent, rate, 0.0f, closing, false, false, blendOpening);
      if (blendOpening)
        advance = step(poser, PlaybackSlot::kCurrent, rate, -(length - fade), opening, true, false, true);
    } else {
      advance = step(poser, PlaybackSlot::kCurrent, rate, 0.0f, 1.0f, false);
    }
  } else {
    if (state->actionFrame >= length - kLoopEnd) {
      state->actionFrame = 0.0f;
      countTakeOver(state);
    }
    advance = step(poser, PlaybackSlot::kCurrent, rate, 0.0f, 1.0f, false);
  }
  notePhase(state, length);
  state->actionFrame += advance;
}

void startTransition(PlaybackState* state, PlaybackPoser& poser, std::uint32_t seed) {
  const ActionTiming current = poser.timing(PlaybackSlot::kCurrent);
  const ActionTiming next = poser.timing(PlaybackSlot::kNext);
  const bool entryWindow = next.entryMax > 0.5f;
  const float nextStep = next.rate * poser.rateFactor(PlaybackSlot::kNext);
  state->transitionFromFrame = state->actionFrame;
  if (entryWindow) {
    float low = next.entryMin;
    float high = next.entryMax;
    const float entry = static_cast<float>(
        static_cast<int16_t>(seededRandomInRange(seed, kTransitionEntryDraw, &low, &high)));
    state->actionFrame = entry;
    state->entryFrame = entry;
  } else {
    state->actionFrame = 0.0f;
  }
  state->transitionLength =
      std::min(next.transIn * next.length, current.length - state->transitionFromFrame - 1.0f);
  state->inTransition = 1;
  if (state->transitionLength < 1.0f) {
    state->inTransition = 0;
    poser.takeOverNext();
    countTakeOver(state);
    state->entryFrame = 0.0f;
    step(poser, PlaybackSlot::kCurrent, current.rate, 0.0f, 1.0f, false);
  } else {
    step(poser, PlaybackSlot::kCurrent, current.rate, state->transitionFromFrame, 1.0f, false, true);
    state->actionFrame += nextStep;
  }
  if (!entryWindow)
    state->actionProgress = 0.0f;
  else if (current.length != 0.0f)
    state->actionProgress = state->actionFrame / current.length;
}

void advanceActionFrame(PlaybackState* state, PlaybackPoser& poser) {
  const ActionTiming next = poser.timing(PlaybackSlot::kNext);
  const float nextRate = next.rate * poser.rateFactor(PlaybackSlot::kNext);
  const float elapsed =
      std::fabs(state->entryFrame) > 0.01f ? state->actionFrame - state->entryFrame : state->actionFrame;
  float advance = nextRate;
  if (elapsed < state->transitionLength) {
    const float w = elapsed / state->transitionLength;
    step(poser, PlaybackSlot::kCurrent, nextRate, state->transitionFromFrame, 1.0f - w, false, true);
    advance = step(poser, PlaybackSlot::kNext, nextRate, 0.0f, w, true);
  } else {
    advance = step(poser, PlaybackSlot::kNext, nextRate, 0.0f, 1.0f, false);
    state->inTransition = 0;
    poser.takeOverNext();
    countTakeOver(state);
    state->entryFrame = 0.0f;
  }
  if (state->transitionLength != 0.0f) state->actionProgress = elapsed / state->transitionLength;
  state->actionFrame += advance;
}

}  // namespace throng
