/*
 * Brings the plug-in up in Maya and takes it down again, driven by a table of rows.
 * initializeThrong() creates the single loader, whose load() starts physics and passes each built
 * row to registerRow(); the indices that succeed go into registered_, which rollBack() and
 * unload() work from. Host events come back through the static forwarders, which find their row in
 * gCallbackRows by event number. The host must be told to drop a row before forget() clears the
 * loader's record of it.
 */
#include "plugin/PluginEntry.h"

#include "agent/AgentDraw.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/ScriptPrint.h"
#include "physics/PhysicsManager.h"

#include <maya/MConditionMessage.h>
#include <maya/MDGMessage.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MModelMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MTime.h>
#include <maya/MViewportRenderer.h>

#include <algorithm>
#include <new>

namespace throng {

const char* const kWelcomeLine = "Welcome Throng 2.5 Brisk Windows Version";
const char* const kPhysicsStartError =
    "PxCreatePhysics() failed. Maybe PhysX Dll failed to load.\nRe-install may solve this";

const MTypeId HrdNodeMatrix::id(kNodeMatrixTypeId);

HrdNodeMatrix::~HrdNodeMatrix() = default;

MPxTransformationMatrix* HrdNodeMatrix::creator() {
  return new (std::nothrow) HrdNodeMatrix;
}

MStatus emptyInitialize() {
  return MS::kSuccess;
}

namespace {

// The callbacks are added without client data, so each event's forwarder finds its handler here.
const Registration* gCallbackRows[kHostEventCount] = {};

// Null while no row is registered for the event; the forwarders then do nothing.
const Registration* callbackRow(HostEvent event) {
  return gCallbackRows[static_cast<int>(event)];
}

// Without a registered row `retCode` keeps the value the host put there.
void forwardCheck(bool* retCode, void*) {
  if (const Registration* r = callbackRow(HostEvent::kBeforeSaveCheck)) r->checkHandler(retCode);
}
void forwardBeforeSave(void*) {
  if (const Registration* r = callbackRow(HostEvent::kBeforeSave)) r->basicHandler();
}
void forwardAfterSave(void*) {
  if (const Registration* r = callbackRow(HostEvent::kAfterSave)) r->basicHandler();
}
void forwardSelectionChanged(void*) {
  if (const Registration* r = callbackRow(HostEvent::kSelectionChanged)) r->basicHandler();
}
// The frame driver: held while a command moves the time only to evaluate the scene.
void forwardTimeChange(MTime& time, void*) {
  if (frameDriverHolds > 0) return;
  if (const Registration* r = callbackRow(HostEvent::kTimeChange)) r->timeHandler(time);
}
// Obeys the same hold as the time change, but drops the time, because this event's handler takes
// no argument.
void forwardForceUpdate(MTime&, void*) {
  if (frameDriverHolds > 0) return;
  if (const Registration* r = callbackRow(HostEvent::kForceUpdate)) r->basicHandler();
}
void forwardBeforeDuplicate(void*) {
  if (const Registration* r = callbackRow(HostEvent::kBeforeDuplicate)) r->basicHandler();
}
void forwardPlaybackCondition(bool state, void*) {
  if (const Registration* r = callbackRow(HostEvent::kPlaybackCondition)) r->stateHandler(state);
}

MPxNode::Type nodeType(NodeKind kind) {
  switch (kind) {
    case NodeKind::kLocator:
      return MPxNode::kLocatorNode;
    case NodeKind::kTransform:
      return MPxNode::kTransformNode;
    case NodeKind::kDependency:
      break;
  }
  return MPxNode::kDependNode;
}

void shutDownPhysics() {
  destroyPhysicsManager();
}

}  // namespace

// Both per-row vectors get the table's full size, so a row's index in the table is also its index
// in them, whether or not the row is ever registered.
PluginLoader::PluginLoader(RegistrationTable table, SaveMessageNumbers saveMessages)
    : table_(table),
      saveMessages_(saveMessages),
      callbackIds_(table.size, 0),
      renderers_(table.size, nullptr) {}

PluginLoader::~PluginLoader() {
  // A loader that goes while loaded (a library dropped without its unload) must not leave the
  // forwarders pointing at its rows.
  for (const Registration*& slot : gCallbackRows) {
    if (slot >= table_.begin() && slot < table_.end()) slot = nullptr;
  }
  for (MViewportRenderer* renderer : renderers_) delete renderer;
}

// The pointers lead into the table, not into the loader, so they stay good after the loader is
// gone.
std::vector<const Registration*> PluginLoader::registeredRows() const {
  std::vector<const Registration*> rows;
  for (std::size_t i : registered_) rows.push_back(&table_.rows[i]);
  return rows;
}

// A failed status makes load() undo everything, so only node types, commands and the context
// command pass theirs on. A renderer that fails returns success but leaves renderers_[index] null,
// which is how load() tells that the row was not registered.
MStatus PluginLoader::registerRow(MFnPlugin& fn, std::size_t index) {
  const Registration& row = table_.rows[index];
  switch (row.kind) {
    case RowKind::kNodeType: {
      const MString classification(row.classification ? row.classification : "");
      // A row without a classification hands the host a null pointer, not an empty string.
      const MString* classified = row.classification ? &classification : nullptr;
      if (row.nodeKind == NodeKind::kTransform) {
        return fn.registerTransform(row.name, MTypeId(row.typeId), row.creator, row.initialize,
                                    HrdNodeMatrix::creator, HrdNodeMatrix::id, classified);
      }
      return fn.registerNode(row.name, MTypeId(row.typeId), row.creator, row.initialize,
                             nodeType(row.nodeKind), classified);
    }
    case RowKind::kCommand:
      return fn.registerCommand(row.name, row.creator, row.syntax);
    case RowKind::kContextCommand:
      return fn.registerContextCommand(row.name, row.creator);
    case RowKind::kRenderer: {
      MViewportRenderer* renderer = row.makeRenderer();
      if (!renderer) return MS::kSuccess;  // no memory: nothing to register, nothing said
      MStatus s = renderer->registerRenderer();
      if (!s) {
        s.perror(row.registrationFailureText());
        // The object was not yet stored in renderers_, so nothing else would free it.
        delete renderer;
        return MS::kSuccess;  // the load goes on without it
      }
      renderers_[index] = renderer;
      return s;
    }
    case RowKind::kCallback:
      addCallback(index);
      return MS::kSuccess;
  }
  return MS::kFailure;
}

// The slot is filled before the host is asked for the callback, so the forwarder finds its row
// from the first event on. The id is kept under the row's index because removal needs it later.
void PluginLoader::addCallback(std::size_t index) {
  const Registration& row = table_.rows[index];
  gCallbackRows[static_cast<int>(row.event)] = &row;
  MStatus ignored;
  MCallbackId id = 0;
  switch (row.event) {
    case HostEvent::kBeforeSaveCheck:
      id = MSceneMessage::addCheckCallback(static_cast<MSceneMessage::Message>(saveMessages_.beforeSaveCheck),
                                           forwardCheck, nullptr, &ignored);
      break;
    case HostEvent::kBeforeSave:
      id = MSceneMessage::addCallback(static_cast<MSceneMessage::Message>(saveMessages_.beforeSave),
                                      forwardBeforeSave, nullptr, &ignored);
      break;
    case HostEvent::kAfterSave:
      id = MSceneMessage::addCallback(static_cast<MSceneMessage::Message>(saveMessages_.afterSave),
                                      forwardAfterSave, nullptr, &ignored);
      break;
    case HostEvent::kSelectionChanged:
      id = MModelMessage::addCallback(MModelMessage::kActiveListModified, forwardSelectionChanged, nullptr,
                                      &ignored);
      break;
    case HostEvent::kTimeChange:
      id = MDGMessage::addTimeChangeCallback(forwardTimeChange, nullptr, &ignored);
      break;
    case HostEvent::kForceUpdate:
      id = MDGMessage::addForceUpdateCallback(forwardForceUpdate, nullptr, &ignored);
      break;
    case HostEvent::kBeforeDuplicate:
      id = MModelMessage::addBeforeDuplicateCallback(forwardBeforeDuplicate, nullptr, &ignored);
      break;
    case HostEvent::kPlaybackCondition:
      id =
          MConditionMessage::addConditionCallback("playingBack", forwardPlaybackCondition, nullptr, &ignored);
      break;
  }
  callbackIds_[index] = id;
}

// Call this only after the host has let go of the row: it zeroes the callback id and deletes the
// renderer, both of which the deregistration calls still read.
void PluginLoader::forget(std::size_t index) {
  registered_.erase(std::remove(registered_.begin(), registered_.end(), index), registered_.end());
  const Registration& row = table_.rows[index];
  if (row.kind == RowKind::kCallback) {
    callbackIds_[index] = 0;
    int slot = static_cast<int>(row.event);
    // An event has one slot, and the row added last holds it. If two rows shared an event,
    // forgetting the earlier one must not silence the later.
    if (gCallbackRows[slot] == &row) gCallbackRows[slot] = nullptr;
  }
  if (row.kind == RowKind::kRenderer) {
    delete renderers_[index];
    renderers_[index] = nullptr;
  }
}

void PluginLoader::rollBack(MFnPlugin& fn) {
  // A copy, since forget() erases from registered_ during the loop. The row whose failure led here
  // is not in it, because load() records a row only after success.
  std::vector<std::size_t> rows = registered_;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const Registration& row = table_.rows[*it];
    switch (row.kind) {
      case RowKind::kNodeType:
        fn.deregisterNode(MTypeId(row.typeId));
        break;
      case RowKind::kCommand:
        fn.deregisterCommand(row.name);
        break;
      case RowKind::kContextCommand:
        fn.deregisterContextCommand(row.name);
        break;
      case RowKind::kRenderer:
        if (renderers_[*it]) renderers_[*it]->deregisterRenderer();
        break;
      case RowKind::kCallback:
        MMessage::removeCallback(callbackIds_[*it]);
        break;
    }
    forget(*it);
  }
  shutDownPhysics();
}

MStatus PluginLoader::load(MObject& plugin) {
  melPrint(kWelcomeLine, true);
  resetAgentCreationTemplate();
  PhysicsManager* physics = getPhysicsManager();
  // Physics comes before the first row, so a failure here has no registrations to undo.
  if (!physics || !physics->initPhysics()) {
    MGlobal::displayError(kPhysicsStartError);
    shutDownPhysics();
    return MS::kFailure;
  }
  MFnPlugin fn(plugin, "Quillmere", "2.5", "Any");
  for (std::size_t i = 0; i < table_.size; ++i) {
    const Registration& row = table_.rows[i];
    // A skipped row never enters registered_, so neither rollBack() nor unload() asks the host to
    // remove it.
    if (!row.built()) continue;
    MStatus s = registerRow(fn, i);
    if (!s) {
      if (row.kind != RowKind::kContextCommand) s.perror(row.registrationFailureText());
      rollBack(fn);
      return s;
    }
    // Keeping failed renderers out of the list is what lets unload() call through renderers_[i]
    // without a null test.
    if (row.kind != RowKind::kRenderer || renderers_[i]) registered_.push_back(i);
  }
  // Runs after the last row, when the table's commands and node types are there for the script.
  // Its result does not affect the load's status.
  MGlobal::executeCommand("HrdInitThrong", false, false);
  return MS::kSuccess;
}

MStatus PluginLoader::unload(MObject& plugin) {
  MFnPlugin fn(plugin, "Unknown", "Unknown", "Any");
  shutDownPhysics();
  std::vector<std::size_t> order = registered_;
  // Unloading follows each row's own number instead of its place in the table: HrdAgentGroup
  // stands 18th but has number 5, so it goes right after HrdBakeGeo with 4. Rows with equal
  // numbers keep their registration order.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return table_.rows[a].unloadOrder < table_.rows[b].unloadOrder;
  });
  MStatus result = MS::kSuccess;
  for (std::size_t i : order) {
    const Registration& row = table_.rows[i];
    MStatus s;
    switch (row.kind) {
      case RowKind::kNodeType:
        s = fn.deregisterNode(MTypeId(row.typeId));
        if (!s) {
          // Returning here skips forget(), so this row and those after it in the order stay in
          // registered_.
          s.perror(row.deregistrationFailureText());
          return s;
        }
        break;
      case RowKind::kCommand:
        s = fn.deregisterCommand(row.name);
        if (!s) {
          s.perror(row.deregistrationFailureText());
          return s;
        }
        break;
      case RowKind::kRenderer:
        s = renderers_[i]->deregisterRenderer();
        if (!s) s.perror(row.deregistrationFailureText());
        break;
      case RowKind::kContextCommand:
        fn.deregisterContextCommand(row.name);
        break;
      case RowKind::kCallback:
        // Each removal overwrites the one before. With the plug-in's own table the callbacks have
        // the highest numbers, so the result comes from number 508, onPlaybackCondition.
        result = MMessage::removeCallback(callbackIds_[i]);
        break;
    }
    forget(i);
  }
  // The agents' drawing added view callbacks of its own at their first draw.
  detachCrowdDrawFromViews();
  resetAgentCreationTemplate();
  return result;
}

namespace {
// The deliverable's loader, from its load to its unload.
PluginLoader* gLoader = nullptr;
}  // namespace

MStatus initializeThrong(MObject& plugin, const SaveMessageNumbers& saveMessages) {
  // The old loader must go before the new one loads. Both use the same static rows, so a
  // destructor that ran later would clear the slots the new load had just filled.
  delete gLoader;
  gLoader = new (std::nothrow) PluginLoader(throngRegistrations(), saveMessages);
  if (!gLoader) return MS::kInsufficientMemory;
  MStatus s = gLoader->load(plugin);
  if (!s) {
    delete gLoader;
    gLoader = nullptr;
  }
  return s;
}

// Fails when no load has succeeded, as a failed load leaves gLoader null. The loader is deleted
// whatever status the unload gives.
MStatus uninitializeThrong(MObject& plugin) {
  if (!gLoader) return MS::kFailure;
  MStatus s = gLoader->unload(plugin);
  delete gLoader;
  gLoader = nullptr;
  return s;
}

}  // namespace throng
