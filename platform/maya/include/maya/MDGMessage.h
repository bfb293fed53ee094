#pragma once
/// Dependency graph messages about time and about nodes. On every change of the current time the
/// host runs the time-change callbacks, then updates the scene, then runs the force-update
/// callbacks, all before the call that changed the time returns. A node made (by any command,
/// modifier or function set, a file read or import included) is announced once it exists; a node
/// deleted (a new scene and the nodes below a deleted DAG node included) while it still exists.

#include <maya/MMessage.h>
#include <maya/MString.h>

/// The node type that every node is: a node callback added with it hears of every node.
#define kDefaultNodeType "dependNode"

class MDGMessage : public MMessage {
 public:
  /// Runs with the new time right after the current time changed, before the scene update.
  static MCallbackId addTimeChangeCallback(MTimeFunction function, void* clientData = nullptr,
                                           MStatus* status = nullptr);
  /// Runs with the new time after the scene update that follows a time change.
  static MCallbackId addForceUpdateCallback(MTimeFunction function, void* clientData = nullptr,
                                            MStatus* status = nullptr);
  /// Runs after a node of type `nodeType` (or of a type derived from it) was added to the graph.
  static MCallbackId addNodeAddedCallback(MNodeFunction function, const MString& nodeType = kDefaultNodeType,
                                          void* clientData = nullptr, MStatus* status = nullptr);
  /// Runs when a node of type `nodeType` (or derived) is removed from the graph, while the node
  /// can still be read.
  static MCallbackId addNodeRemovedCallback(MNodeFunction function, const MString& nodeType = kDefaultNodeType,
                                            void* clientData = nullptr, MStatus* status = nullptr);
};
