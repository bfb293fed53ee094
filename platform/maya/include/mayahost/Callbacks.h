#pragma once
/// The registry behind the host's message classes: every added callback with its id, kind and
/// the plug-in whose code it runs.

#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <mayahost/PluginRecord.h>

#include <mutex>
#include <string>
#include <vector>

namespace mhost {

/// Which message a registry entry belongs to (CallbackEntry::kind). The message classes and the
/// layers that fire them share these values; new kinds go at the end.
enum CallbackKind : int {
  ActiveListModified = 1,  ///< MModelMessage kActiveListModified: void (*)(void* clientData)
  BeforeDuplicate = 2,     ///< MModelMessage before duplicate: void (*)(void* clientData)
};

struct CallbackEntry {
  MCallbackId id = 0;
  int kind = 0;               ///< which message (a host-defined code per message class)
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

 private:
  mutable std::mutex mutex_;
  std::vector<CallbackEntry> entries_;
  MCallbackId next_ = 1;
};

/// The loaded plug-in whose library holds `address` (null for the host's own code).
PluginRecord* pluginOwningAddress(const void* address);

}  // namespace mhost
