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

/// Which message a registered callback listens to (CallbackEntry::kind). One list for every
/// message class; the gaps leave room for more messages of the same family.
enum CallbackKind : int {
  InvalidCallbackKind = 0,
  // MSceneMessage
  SceneBeforeNew = 1,
  SceneAfterNew = 2,
  SceneBeforeOpen = 3,
  SceneAfterOpen = 4,
  SceneBeforeSave = 5,
  SceneAfterSave = 6,
  SceneBeforeSaveCheck = 7,  ///< a check callback: its answer can cancel the save
  // MModelMessage
  ActiveListModified = 20,
  BeforeDuplicate = 21,
  // MDGMessage
  TimeChange = 30,
  ForceUpdate = 31,
  // MConditionMessage (CallbackEntry::name holds the condition)
  Condition = 40,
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
