#pragma once
/// The time shift of a render export's motion samples: the host's current time is moved to the
/// time of a sample so that the scene evaluates there, and put back when the scope ends, on every
/// way out. While it lives a LiveStepHold (core/Mailboxes.h) keeps the crowd from being stepped:
/// a crowd played from the agent cache shows the cache frame of each time, a live crowd stays as it
/// is. Main thread only.

#include "core/Mailboxes.h"

#include <maya/MTime.h>

namespace throng {

class BlurTimeShift {
 public:
  /// Remembers the current time.
  BlurTimeShift();
  /// Puts the remembered time back when the time was moved (the scene evaluates it again, held).
  ~BlurTimeShift();
  BlurTimeShift(const BlurTimeShift&) = delete;
  BlurTimeShift& operator=(const BlurTimeShift&) = delete;

  /// The current time when the scope began.
  const MTime& startTime() const { return start_; }
  /// Sets the host's current time to the start time plus `frames` frames of the current time
  /// unit (0 goes back to the start time).
  void moveByFrames(double frames);
  /// Sets the host's current time to `time`.
  void moveTo(const MTime& time);

 private:
  LiveStepHold hold_;
  MTime start_;
  bool moved_ = false;
};

}  // namespace throng
