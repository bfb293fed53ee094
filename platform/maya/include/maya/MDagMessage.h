#pragma once
/// DAG messages: a parent given to or taken from a node. A node has one parent in this host (no
/// instancing), so a reparenting is a parent removed then a parent added; a new DAG node hears of
/// its first parent, a deleted one of losing it. The paths are the child's and the parent's as
/// they are when the message is sent (the child's path through the parent it is losing, for a
/// removal).

#include <maya/MMessage.h>

class MDagMessage : public MMessage {
 public:
  enum DagMessage {
    kInvalidMsg = -1,
    kParentAdded,
    kParentRemoved,
    kChildAdded,
    kChildRemoved,
    kChildReordered,
    kInstanceAdded,
    kInstanceRemoved,
    kLast
  };

  typedef void (*MMessageParentChildFunction)(MDagMessage::DagMessage msgType, MDagPath& child, MDagPath& parent,
                                              void* clientData);

  /// Runs after any DAG node got a parent.
  static MCallbackId addParentAddedCallback(MMessage::MParentChildFunction function, void* clientData = nullptr,
                                            MStatus* status = nullptr);
  /// Runs before any DAG node loses a parent.
  static MCallbackId addParentRemovedCallback(MMessage::MParentChildFunction function, void* clientData = nullptr,
                                              MStatus* status = nullptr);
  /// Runs for every DAG change of any node, with the kind of change: here kParentAdded and
  /// kParentRemoved (as the two callbacks above), kChildAdded and kChildRemoved (the same changes
  /// told to the parent, right after them).
  static MCallbackId addAllDagChangesCallback(MDagMessage::MMessageParentChildFunction function,
                                              void* clientData = nullptr, MStatus* status = nullptr);
};
