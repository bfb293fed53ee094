#pragma once
/// The agent's playback state from one solved frame to the next: the record that the agent node
/// holds (agent/AgentState.h) and the playback's frame arithmetic (motion/PlaybackStep.h) moves on.
/// Host-free.

#include <cstdint>

namespace throng {

/// An agent's playback state from one solved frame to the next.
struct PlaybackState {
  unsigned char inTransition = 0;
  /// Outside a transition the current action's frame; during a transition the next action's
  /// (it starts at the next action's entry frame).
  float actionFrame = 0.0f;
  /// actionFrame / length while playing; the transition's progress during a transition.
  float actionProgress = 0.0f;
  float transitionFromFrame = 0.0f;  ///< the outgoing action's frame when the transition began
  float entryFrame = 0.0f;           ///< the next action's drawn entry frame; 0 without one
  float transitionLength = 0.0f;     ///< frames
  /// Raised by 1 whenever the current action completes a loop or another action takes over.
  int16_t actionPlayCount = 0;
  int16_t storyStepCount = 0;  ///< raised together with actionPlayCount
};

}  // namespace throng
