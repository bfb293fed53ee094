#pragma once
/// Base of the host's message classes: removal of callbacks by id.

#include <maya/MCallbackIdArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MMessage {
 public:
  static MStatus removeCallback(MCallbackId id);
  static MStatus removeCallbacks(MCallbackIdArray& ids);
  static MCallbackId currentCallbackId(MStatus* status = nullptr);
};
