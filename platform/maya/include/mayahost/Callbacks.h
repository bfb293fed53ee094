#pragma once
/// The registry behind the host's message classes: every added callback with its id, kind and
/// the plug-in whose code it runs.

#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <mayahost/PluginRecord.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mhost {

/// Which message a registry entry belongs to (CallbackEntry::kind). The message classes and the
/// layers that fire them share these values; new kinds go at the end.
enum CallbackKind : int {
  InvalidCallbackKind = 0,
  ActiveListModified = 1,     ///< MModelMessage kActiveListModified: void (*)(void* clientData)
  BeforeDuplicate = 2,        ///< MModelMessage before duplicate: void (*)(void* clientData)
  SceneBeforeNew = 3,         ///< MSceneMessage: void (*)(void* clientData), and so on to SceneAfterSave
  SceneAfterNew = 4,
  SceneBeforeOpen = 5,
  SceneAfterOpen = 6,
  SceneBeforeSave = 7,
  SceneAfterSave = 8,
  SceneBeforeSaveCheck = 9,   ///< MSceneMessage check: void (*)(bool* retCode, void* clientData)
  TimeChange = 10,            ///< MDGMessage: void (*)(MTime& time, void* clientData)
  ForceUpdate = 11,           ///< MDGMessage: void (*)(MTime& time, void* clientData)
  Condition = 12,             ///< MConditionMessage: void (*)(bool state, void* clientData); name = condition
  NodeAdded = 13,             ///< MDGMessage: void (*)(MObject& node, void* clientData); name = node type
  NodeRemoved = 14,           ///< the same
  ParentAdded = 15,           ///< MDagMessage: void (*)(MDagPath& child, MDagPath& parent, void* clientData)
  ParentRemoved = 16,         ///< the same
  AllDagChanges = 17,         ///< MDagMessage: void (*)(DagMessage, MDagPath& child, MDagPath& parent, void*)
  ViewPreRender = 18,         ///< MUiMessage: void (*)(const MString& panelName, void*); name = panel
  ViewPostRender = 19,        ///< the same
};

struct CallbackEntry {
  MCallbackId id = 0;
  int kind = 0;               ///< which message (a CallbackKind)
  std::string name;           ///< extra key, e.g. the condition name
  void* function = nullptr;   ///< the callback, cast back by the message class that calls it
  void* clientData = nullptr;
  PluginRecord* owner = nullptr;
};

class CallbackRegistry {
 public:
  static CallbackRegistry& instance();

  MCallbackId add(int kind, void* function, void* clientData, const std::string& name = std::string());
  MStatus remove(MCallbackId id);
  /// Entries of one kind in the order they were added (a copy: callbacks may add or remove).
  std::vector<CallbackEntry> entries(int kind) const;
  std::vector<CallbackEntry> all() const;
  std::vector<CallbackEntry> ownedBy(const PluginRecord* owner) const;
  bool contains(MCallbackId id) const;
  /// True when some callback of `kind` is registered: a message nobody hears need not be made.
  bool hasKind(int kind) const;

 private:
  mutable std::mutex mutex_;
  std::vector<CallbackEntry> entries_;
  MCallbackId next_ = 1;
};

/// Calls `call` for each callback of `kind` (and of condition `name` when one is given) in the
/// order they were added. A callback removed while the others run is skipped; one added meanwhile
/// waits for the next message. While a callback runs, MMessage::currentCallbackId answers its id.
/// An exception out of a callback is caught and reported as an error; the others still run.
void fireCallbacks(int kind, const std::function<void(const CallbackEntry&)>& call,
                   const std::string* name = nullptr);

/// The loaded plug-in whose library holds `address` (null for the host's own code).
PluginRecord* pluginOwningAddress(const void* address);

}  // namespace mhost
