#pragma once
/// Messages about the host's named conditions ("playingBack" is true while the host plays the
/// time range). A callback runs with the new state each time the condition changes.

#include <maya/MMessage.h>
#include <maya/MString.h>

class MStringArray;

class MConditionMessage : public MMessage {
 public:
  /// Fails with kInvalidParameter (and answers id 0) for a condition the host does not have.
  static MCallbackId addConditionCallback(const MString& condition, MStateFunction function,
                                          void* clientData = nullptr, MStatus* status = nullptr);
  /// The condition's state; false with kInvalidParameter for an unknown condition.
  static bool getConditionState(const MString& condition, MStatus* status = nullptr);
  /// Names of the host's conditions.
  static MStatus getConditionNames(MStringArray& names);
};
