#pragma once
/// Base of the host's message classes: the callback signatures and removal of callbacks by id.
/// Callbacks run on the main thread, synchronously, inside the host operation that sends the
/// message, in the order they were added.

#include <maya/MCallbackIdArray.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MDagPath;
class MObject;
class MString;
class MTime;

class MMessage {
 public:
  typedef void (*MBasicFunction)(void* clientData);
  /// `time` is the new current time, in the current time unit.
  typedef void (*MTimeFunction)(MTime& time, void* clientData);
  /// `state` is the condition's new state.
  typedef void (*MStateFunction)(bool state, void* clientData);
  /// The callback sets `*retCode` to false to cancel the operation (it arrives true).
  typedef void (*MCheckFunction)(bool* retCode, void* clientData);
  /// `node` is the node the message is about.
  typedef void (*MNodeFunction)(MObject& node, void* clientData);
  /// `child` and `parent` are paths to the two nodes of a parenting change.
  typedef void (*MParentChildFunction)(MDagPath& child, MDagPath& parent, void* clientData);
  /// `str` is the text the message is about, e.g. the name of a view's panel.
  typedef void (*MStringFunction)(const MString& str, void* clientData);

  /// Fails with kFailure for an id that is not registered (already removed, or never given).
  static MStatus removeCallback(MCallbackId id);
  /// Removes every id of the array; the result is the last failure, if any.
  static MStatus removeCallbacks(MCallbackIdArray& ids);
  /// The id of the callback that is running on this thread; kFailure outside a callback.
  static MCallbackId currentCallbackId(MStatus* status = nullptr);
};
