#pragma once
/// One agent's action playback from frame to frame: playing its current action and looping it
/// (with a cross-fade over the last frames when the action's `cycleFilter` asks for one), starting
/// a transition into the next action, and carrying the transition forward until the next action
/// takes over. The frame arithmetic lives here; the poses themselves, the action nodes and their
/// settings are the caller's, behind PlaybackPoser. Host-free.

#include "agent/PlaybackState.h"

#include <cstdint>

namespace throng {

/// Which of the agent's two actions a pose or a query means.
enum class PlaybackSlot { kCurrent, kNext };

/// The playback settings of an action.
struct ActionTiming {
  float rate = 1.0f;    ///< frames advanced per solved frame
  float length = 1.0f;  ///< frames (a 16-bit value)
  float cycleFilter = 0.0f;
  float entryMin = 0.0f;  ///< frames (16-bit values)
  float entryMax = 0.0f;
  float transIn = 0.1f;  ///< fraction of the incoming action's length
};

/// One step of an action as the playback asks for it.
struct PlaybackPose {
  PlaybackSlot action = PlaybackSlot::kCurrent;
  float frameOffset = 0.0f;
  /// The outgoing action of a transition: sampled at frameOffset plus the frames elapsed since
  /// the transition began, whatever frameOffset is.
  bool outgoing = false;
  float weight = 1.0f;
  bool additive = false;
  bool crossFade = false;  ///< one of the two poses of a loop's cross-fade whose second pose is due
};

/// What the playback needs of the agent and its actions.
class PlaybackPoser {
 public:
  virtual ~PlaybackPoser() = default;
  virtual ActionTiming timing(PlaybackSlot action) = 0;
  /// The action's rate factor of this step (1 when nothing asks for another).
  virtual float rateFactor(PlaybackSlot action) = 0;
  /// Poses the action (with its blend actions); `*rate` is the step's rate on entry and, on
  /// return, that rate blended with the rates of the full blend actions used. Never moves the frame.
  virtual void stepAction(const PlaybackPose& pose, float* rate) = 0;
  /// The next action becomes the current one.
  virtual void takeOverNext() = 0;
};

/// Plays the current action for one frame. `finalAction`: play it up to two frames before its end
/// at its own rate and then hold the last pose. Otherwise loop it at rate x rate factor, faster
/// (x 1.5) for a positive `speedAdjust`, slower (x 0.2) for a negative one; a loop restarts once the
/// frame reaches length - 0.05, at frame 0 or, with a cross-fade of D = int(min(cycleFilter, 0.33)
/// x length) frames, at frame D, the closing D frames being blended with the opening ones.
void continueAction(PlaybackState* state, PlaybackPoser& poser, bool finalAction, int speedAdjust);

/// Starts the transition from the current action into the next one. `seed` (the agent id) draws
/// the entry frame in the next action's entry window when its entryMax is above 0.5. The
/// transition lasts transIn x the next action's length frames, at most the current action's frames
/// left minus one; shorter than one frame, the next action takes over at once.
void startTransition(PlaybackState* state, PlaybackPoser& poser, std::uint32_t seed);

/// Carries the open transition one frame forward: the outgoing pose fades out while the incoming
/// one fades in, and once the frames elapsed reach the transition's length the next action takes
/// over.
void advanceActionFrame(PlaybackState* state, PlaybackPoser& poser);

/// The pose position of a step: frameOffset + actionFrame, less the entry frame for the outgoing
/// action of a transition (whose frames then count from where it stood when the transition
/// began).
float posePosition(const PlaybackState& state, float frameOffset, bool outgoing);

}  // namespace throng
