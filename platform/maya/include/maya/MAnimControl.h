#pragma once
/// The host's time controls: the current time, the playback range, the animation range, playing.
/// Times come back in the current time unit. Setting the current time runs the time-change
/// callbacks, the scene update and the force-update callbacks before it returns.

#include <maya/MStatus.h>
#include <maya/MTime.h>

class MAnimControl {
 public:
  enum PlaybackMode { kPlaybackOnce, kPlaybackLoop, kPlaybackOscillate };

  MAnimControl() = default;
  virtual ~MAnimControl() = default;

  /// Safe to call from worker threads.
  static MTime currentTime();
  /// Main thread only. Runs the time-change callbacks, the scene update and the force-update
  /// callbacks, in that order, before it returns.
  static MStatus setCurrentTime(const MTime& time);

  /// First and last frame of the playback range.
  static MTime minTime();
  static MTime maxTime();
  static MStatus setMinTime(const MTime& time);
  static MStatus setMaxTime(const MTime& time);
  static MStatus setMinMaxTime(const MTime& min, const MTime& max);
  /// First and last frame of the animation range (the outer range of the time slider).
  static MTime animationStartTime();
  static MTime animationEndTime();
  static MStatus setAnimationStartTime(const MTime& time);
  static MStatus setAnimationEndTime(const MTime& time);
  static MStatus setAnimationStartEndTime(const MTime& start, const MTime& end);

  /// Increment between the frames that playing shows (in the current time unit); must be > 0.
  static double playbackBy();
  static MStatus setPlaybackBy(const double& by);
  /// This host plays the range once.
  static PlaybackMode playbackMode() { return kPlaybackOnce; }

  /// True while the host plays the range (safe to call from worker threads).
  static bool isPlaying();
  /// Plays the playback range once from its first frame, one time change per frame, with the
  /// "playingBack" condition true meanwhile; returns when the range has played or stop() was
  /// called from a callback.
  static MStatus playForward();
  /// Stops playing after the current frame.
  static MStatus stop();
};
