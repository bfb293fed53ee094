#pragma once
/// Dependency graph messages about time. On every change of the current time the host runs the
/// time-change callbacks, then updates the scene, then runs the force-update callbacks, all
/// before the call that changed the time returns.

#include <maya/MMessage.h>

class MDGMessage : public MMessage {
 public:
  /// Runs with the new time right after the current time changed, before the scene update.
  static MCallbackId addTimeChangeCallback(MTimeFunction function, void* clientData = nullptr,
                                           MStatus* status = nullptr);
  /// Runs with the new time after the scene update that follows a time change.
  static MCallbackId addForceUpdateCallback(MTimeFunction function, void* clientData = nullptr,
                                            MStatus* status = nullptr);
};
