#pragma once
/// Loading and unloading the plug-in. Each deliverable (one per host version) exports
/// initializePlugin and uninitializePlugin, which hand the host's plug-in object and the build's
/// save-message numbers to initializeThrong() and uninitializeThrong(); everything else is
/// compiled once.
///
/// The load prints the welcome line, starts the physics world, registers the rows of its table in
/// order (plugin/PluginTable.h), adds the callbacks and runs "HrdInitThrong". A failed load leaves
/// nothing behind: what it registered is undone in reverse order and the physics world is shut
/// down before the failed status is returned. Main thread only.

#include "plugin/PluginTable.h"

#include <maya/MObject.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>
#include <maya/MTypes.h>

#include <vector>

class MViewportRenderer;

namespace throng {

/// The numbers that the build's host interface gives the three save messages (30, 9, 10 up to
/// the 2013 host; 32, 11, 12 for 2014).
struct SaveMessageNumbers {
  int beforeSaveCheck = 0;
  int beforeSave = 0;
  int afterSave = 0;
};

/// "Welcome Throng 2.5 Brisk Windows Version", printed first at every load.
extern const char* const kWelcomeLine;
/// The error shown when the physics world cannot be started.
extern const char* const kPhysicsStartError;

/// The matrix class of every transform node type of the plug-in: the host's own, with nothing
/// added.
class HrdNodeMatrix : public MPxTransformationMatrix {
 public:
  ~HrdNodeMatrix() override;
  /// A new matrix (the node owns it); null when there is no memory.
  static MPxTransformationMatrix* creator();
  static const MTypeId id;  ///< 1140874
};

/// The initialize of node types without attributes of their own (HrdBoundBox, HrdSkin).
MStatus emptyInitialize();

/// Registers and deregisters one table for one plug-in object. The rows must outlive the loader.
/// Only one loader may be loaded at a time in a process: the callbacks are added without client
/// data and reach their handlers through process-wide slots.
class PluginLoader {
 public:
  PluginLoader(RegistrationTable table, SaveMessageNumbers saveMessages);
  ~PluginLoader();
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  /// The whole load. Failures: the physics world does not start (kPhysicsStartError shown,
  /// kFailure); a node type or command cannot be registered (its text printed with the status,
  /// that status); the context command cannot be registered (that status, nothing printed). A
  /// renderer that cannot be registered is only reported. After a failure nothing of the table
  /// is registered and the physics world is down.
  MStatus load(MObject& plugin);
  /// Shuts the physics world down, then deregisters in unload order. A node type or command that
  /// cannot be deregistered stops the unload with its status (printed with its text); otherwise
  /// the result is the status of the last callback removal.
  MStatus unload(MObject& plugin);

  /// Rows registered by the last load and not yet deregistered, in registration order.
  std::vector<const Registration*> registeredRows() const;

 private:
  MStatus registerRow(MFnPlugin& fn, std::size_t row);
  void addCallback(std::size_t row);
  // Undoes what this load registered, latest first, and stops the physics world; prints nothing.
  void rollBack(MFnPlugin& fn);
  void forget(std::size_t row);

  RegistrationTable table_;
  SaveMessageNumbers saveMessages_;
  std::vector<std::size_t> registered_;        ///< row indices, in registration order
  std::vector<MCallbackId> callbackIds_;       ///< per row; 0 when none
  std::vector<MViewportRenderer*> renderers_;  ///< per row; null when none
};

/// The deliverables' load and unload, with the plug-in's own table.
MStatus initializeThrong(MObject& plugin, const SaveMessageNumbers& saveMessages);
MStatus uninitializeThrong(MObject& plugin);

}  // namespace throng
