/*
 * Keeps one process-wide list of callbacks and runs those of a given kind when a message fires. A
 * new entry gets a fresh id and an owning plug-in, found from the function's address or else from
 * the plug-in call in progress. Firing works on a copy of the list, so callbacks may add or remove
 * entries meanwhile. A stack of ids for each thread tells a running callback its own id.
 */
#include <mayahost/Callbacks.h>

#include <maya/MMessage.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>

#include <dlfcn.h>

#include <algorithm>

namespace mhost {
namespace {

// Ids of the callbacks running on this thread, innermost last (callbacks may fire messages).
thread_local std::vector<MCallbackId> runningCallbacks;

}  // namespace

CallbackRegistry& CallbackRegistry::instance() {
  // Allocated and never deleted, so code that runs while static objects are destroyed at exit can
  // still use it.
  static CallbackRegistry* registry = new CallbackRegistry;
  return *registry;
}

MCallbackId CallbackRegistry::add(int kind, void* function, void* clientData, const std::string& name) {
  CallbackEntry e;
  e.kind = kind;
  e.function = function;
  e.clientData = clientData;
  e.name = name;
  // The owner is worked out before the lock is taken, which keeps the library and plug-in lookups
  // outside mutex_.
  e.owner = pluginOwningAddress(function);
  if (!e.owner) e.owner = pluginInCall();
  std::lock_guard<std::mutex> lock(mutex_);
  e.id = next_++;
  entries_.push_back(e);
  return e.id;
}

// An unknown id, or one removed before, gives kFailure.
MStatus CallbackRegistry::remove(MCallbackId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const CallbackEntry& e) { return e.id == id; });
  if (it == entries_.end()) return MS::kFailure;
  entries_.erase(it);
  return MS::kSuccess;
}

std::vector<CallbackEntry> CallbackRegistry::entries(int kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CallbackEntry> out;
  for (const CallbackEntry& e : entries_) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

std::vector<CallbackEntry> CallbackRegistry::all() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::vector<CallbackEntry> CallbackRegistry::ownedBy(const PluginRecord* owner) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<CallbackEntry> out;
  for (const CallbackEntry& e : entries_) {
    if (e.owner == owner) out.push_back(e);
  }
  return out;
}

bool CallbackRegistry::contains(MCallbackId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [id](const CallbackEntry& e) { return e.id == id; });
}

bool CallbackRegistry::hasKind(int kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [kind](const CallbackEntry& e) { return e.kind == kind; });
}

void fireCallbacks(int kind, const std::function<void(const CallbackEntry&)>& call, const std::string* name) {
  CallbackRegistry& registry = CallbackRegistry::instance();
  // The copy means that mutex_ is not held during the calls. Entries added by a callback wait for
  // the next firing.
  for (const CallbackEntry& e : registry.entries(kind)) {
    if (name && e.name != *name) continue;
    // An earlier callback in this round may have removed this one, so the copy is checked against
    // the live list.
    if (!registry.contains(e.id)) continue;
    runningCallbacks.push_back(e.id);
    try {
      call(e);
    } catch (...) {
      // Stopping the exception here lets the remaining callbacks run and keeps the id stack
      // balanced.
      logMessage(MessageKind::Error, "Callback " + std::to_string(e.id) + " failed with an exception");
    }
    runningCallbacks.pop_back();
  }
}

PluginRecord* pluginOwningAddress(const void* address) {
  if (!address) return nullptr;
  Dl_info info{};
  // Dladdr gives the base address of the library that holds the function; a plug-in owns it if it
  // was loaded at that same base.
  if (!dladdr(address, &info) || !info.dli_fbase) return nullptr;
  for (PluginRecord* p : loadedPlugins()) {
    if (p->baseAddress && p->baseAddress == info.dli_fbase) return p;
  }
  return nullptr;
}

}  // namespace mhost

MStatus MMessage::removeCallback(MCallbackId id) {
  return mhost::CallbackRegistry::instance().remove(id);
}

MStatus MMessage::removeCallbacks(MCallbackIdArray& ids) {
  MStatus result = MS::kSuccess;
  for (unsigned int i = 0; i < ids.length(); ++i) {
    MStatus s = removeCallback(ids[i]);
    // A failure does not end the loop; the last one is what the caller gets.
    if (!s) result = s;
  }
  return result;
}

MCallbackId MMessage::currentCallbackId(MStatus* status) {
  bool running = !mhost::runningCallbacks.empty();
  if (status) *status = running ? MS::kSuccess : MS::kFailure;
  // With nested callbacks the innermost id is returned; outside a callback it is 0.
  return running ? mhost::runningCallbacks.back() : 0;
}
