/*
 * Loads plug-in shared libraries, runs their entry points, unloads them again, and settles the
 * host version they must agree on. loadPlugin checks a library's symbols and version before it
 * adds a record and calls the init entry; unloadPlugin clears the scene of the plug-in's nodes,
 * calls the uninit entry and closes the library. Both use removeLeftovers to take out what the
 * plug-in still has registered, and this has to happen before dlclose, while the code behind those
 * registrations is still mapped. The functions share one HostState that has no lock, so calls must
 * not overlap between threads.
 */
#include <maya/MGlobal.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace mhost {
namespace {

using EntryPoint = MStatus (*)(MObject);

struct HostState {
  // 0 means no version is settled yet; the environment, setEmulatedApiVersion or the first plug-in
  // to pass the range check fills it in.
  int apiVersion = 0;
  std::vector<std::shared_ptr<PluginRecord>> plugins;  ///< loaded, in load order
  // Null while no entry point is running.
  PluginRecord* inCall = nullptr;
};

// Built on first use and never freed, so the records stay usable while other statics are destroyed
// at exit. An environment value that parseApiVersion rejects leaves the version at 0.
HostState& hostState() {
  static HostState* s = [] {
    auto* h = new HostState;
    if (const char* env = std::getenv("THRONG_HOST_API_VERSION")) h->apiVersion = parseApiVersion(env);
    return h;
  }();
  return *s;
}

// Cuts at the first dot, not the last, so "/a/libfoo.so.1" gives "foo". The size test keeps a file
// called "lib.so" from ending up with an empty name.
std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.find('.');
  std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  if (name.rfind("lib", 0) == 0 && name.size() > 3) name = name.substr(3);
  return name;
}

// An entry point by its C name, else by its C++ name: plug-ins for the host's Linux builds write
// initializePlugin and uninitializePlugin as ordinary C++ functions.
EntryPoint findEntry(void* handle, const std::string& name) {
  if (!handle) return nullptr;
  if (void* c = dlsym(handle, name.c_str())) return reinterpret_cast<EntryPoint>(c);
  // Itanium C++ mangling of a free function taking one MObject by value: length, name, then the
  // parameter type. initializePlugin has 16 letters, which gives "_Z16initializePlugin7MObject".
  const std::string mangled = "_Z" + std::to_string(name.size()) + name + "7MObject";
  return reinterpret_cast<EntryPoint>(dlsym(handle, mangled.c_str()));
}

// Runs one of the MEL procedures a plug-in gave MFnPlugin::registerUI: the batch one in a batch
// host, the interactive one otherwise.
void runUiProc(const std::string& interactive, const std::string& batch) {
  const std::string& proc = MGlobal::mayaState() == MGlobal::kBatch ? batch : interactive;
  if (!proc.empty()) MGlobal::executeCommand(mhost::toMString(proc), false, false);
}

// Runs an entry point with the plug-in marked as the one in call; no exception gets out.
MStatus callEntry(PluginRecord* plugin, EntryPoint entry, const MObject& object) {
  // Saved and put back rather than reset to null, so an entry point that loads another plug-in is
  // again the one in call when the inner load returns.
  PluginRecord* previous = hostState().inCall;
  hostState().inCall = plugin;
  MStatus s;
  try {
    s = entry(object);
  } catch (...) {
    s = MS::kFailure;
  }
  hostState().inCall = previous;
  return s;
}

void warnLeftovers(PluginRecord* plugin, const char* when) {
  for (const std::string& line : removeLeftovers(plugin)) {
    logMessage(MessageKind::Warning, "Plug-in " + plugin->name + " left " + line + " registered " + when +
                                         "; the host removed it");
  }
}

}  // namespace

int emulatedApiVersion() { return hostState().apiVersion; }

MStatus setEmulatedApiVersion(int version) {
  // The version cannot change under plug-ins that were accepted against the current one.
  if (!hostState().plugins.empty()) return MS::kFailure;
  int year = hostYear(version);
  if (year < 2010 || year > 2014) return MS::kInvalidParameter;
  hostState().apiVersion = version;
  return MS::kSuccess;
}

// Returns 0 for text that is not a version: fewer than six characters, a non-digit, or a year
// outside 2000 to 2099. The narrower 2010 to 2014 range is checked by the callers that need it.
int parseApiVersion(const std::string& text) {
  if (text.size() < 6) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
  }
  int v = std::atoi(text.c_str());
  int year = hostYear(v);
  return year >= 2000 && year < 2100 ? v : 0;
}

PluginRecord* pluginInCall() { return hostState().inCall; }

PluginRecord* pluginOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  // The type check is what makes the static_cast below valid.
  if (!o || o->apiType() != MFn::kPlugin) return nullptr;
  return static_cast<PluginRecord*>(o);
}

// The pointers are borrowed from the host's list and hold good only until the plug-in is unloaded
// or retired.
std::vector<PluginRecord*> loadedPlugins() {
  std::vector<PluginRecord*> out;
  for (auto& p : hostState().plugins) out.push_back(p.get());
  return out;
}

// A path also matches by its base name, so "/b/libfoo.so" finds a foo that was loaded from
// "/a/libfoo.so". The earliest loaded match wins.
PluginRecord* findPlugin(const std::string& nameOrPath) {
  for (auto& p : hostState().plugins) {
    if (p->name == nameOrPath || p->path == nameOrPath || p->name == baseName(nameOrPath)) return p.get();
  }
  return nullptr;
}

// A function-local static, so removers can be added from static initializers in other translation
// units, whatever order those run in.
static std::vector<LeftoverRemover>& leftoverRemovers() {
  static std::vector<LeftoverRemover> removers;
  return removers;
}

void addLeftoverRemover(const LeftoverRemover& remover) { leftoverRemovers().push_back(remover); }

// Removes nodes and their types first, then commands, callbacks and whatever the added removers
// handle. Returns one line of text per item, which warnLeftovers logs and retireInProcessPlugin
// ignores.
std::vector<std::string> removeLeftovers(PluginRecord* plugin) {
  std::vector<std::string> lines;
  Registry& reg = Registry::instance();
  // Derived types before their bases.
  std::vector<NodeClass*> owned;
  for (NodeClass* c : reg.classes()) {
    if (c->plugin == plugin) owned.push_back(c);
  }
  std::reverse(owned.begin(), owned.end());
  for (NodeClass* c : owned) {
    // Copied because the name is still needed for the report after removeClass has dropped the
    // class.
    std::string name = c->name;
    // Collected first and deleted afterwards, since deleteNode changes the scene's nodes and must
    // not run inside a loop over them.
    std::vector<NodePtr> doomed;
    for (const NodePtr& n : Scene::current().nodes()) {
      if (n->cls() == c) doomed.push_back(n);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Scene::current().deleteNode(it->get());
    reg.removeClass(name);
    lines.push_back("node type " + name);
  }
  for (const CommandRecord* cmd : reg.commands()) {
    if (cmd->plugin != plugin) continue;
    std::string name = cmd->name;
    bool context = cmd->isContext;
    reg.removeCommand(name, context);
    lines.push_back((context ? "context command " : "command ") + name);
  }
  for (const CallbackEntry& e : CallbackRegistry::instance().ownedBy(plugin)) {
    CallbackRegistry::instance().remove(e.id);
    lines.push_back("callback " + std::to_string(e.id));
  }
  for (const LeftoverRemover& remove : leftoverRemovers()) remove(plugin, &lines);
  plugin->nodeTypes.clear();
  plugin->commands.clear();
  plugin->contexts.clear();
  return lines;
}

MStatus loadPlugin(const std::string& path, PluginRecord** out) {
  if (out) *out = nullptr;
  ensureBuiltinTypes();
  std::string name = baseName(path);
  // Only base names are compared here, so two libraries with the same file name in different
  // directories cannot be loaded together.
  if (findPlugin(name)) {
    logMessage(MessageKind::Error, "Plug-in " + name + " is already loaded");
    return MS::kFailure;
  }
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call. RTLD_LOCAL keeps
  // one plug-in's symbols, such as its entry points, from being bound to by the next.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    logMessage(MessageKind::Error, "Unable to load plug-in " + path + ": " + (why ? why : "unknown reason"));
    return MS::kFailure;
  }
  // For failures before the record is listed; later ones must also remove leftovers and the
  // record. The text is a finished string by the time dlclose runs, so it may quote versionText,
  // which lives inside the library.
  auto fail = [&](const std::string& text) {
    logMessage(MessageKind::Error, text);
    dlclose(handle);
    return MStatus(MS::kFailure);
  };
  // MApiVersion is a character array, so the symbol's address is already the text.
  const char* versionText = static_cast<const char*>(dlsym(handle, "MApiVersion"));
  EntryPoint init = findEntry(handle, "initializePlugin");
  EntryPoint uninit = findEntry(handle, "uninitializePlugin");
  if (!versionText) return fail("Plug-in " + name + " does not name the host version it was built for (MApiVersion)");
  if (!init || !uninit) return fail("Plug-in " + name + " lacks initializePlugin or uninitializePlugin");
  int version = parseApiVersion(versionText);
  if (!version) return fail("Plug-in " + name + " names an unknown host version \"" + versionText + "\"");
  int year = hostYear(version);
  if (year < 2010 || year > 2014)
    return fail("Plug-in " + name + " was built for host version " + std::to_string(year) +
                ", which this host cannot play (2010 to 2014)");
  // The first plug-in fixes the version for those after it. It stays fixed when that plug-in's
  // init fails or it is unloaded; only setEmulatedApiVersion replaces it.
  if (hostState().apiVersion == 0) hostState().apiVersion = version;
  if (hostYear(hostState().apiVersion) != year)
    return fail("Plug-in " + name + " was built for host version " + std::to_string(year) + " (API " + versionText +
                ") but this host is version " + std::to_string(hostYear(hostState().apiVersion)) + " (API " +
                std::to_string(hostState().apiVersion) + "); it was not loaded");

  auto record = std::make_shared<PluginRecord>();
  record->name = name;
  record->path = path;
  record->apiVersionText = versionText;
  record->handle = handle;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(init), &info)) record->baseAddress = info.dli_fbase;
  // Listed before the entry point runs, so code called from initializePlugin can already find the
  // plug-in by name.
  hostState().plugins.push_back(record);
  MStatus s = callEntry(record.get(), init, mhost::objectHandle(record));
  if (!s) {
    logMessage(MessageKind::Error, "initializePlugin function failed (" + name + ")");
    // Has to come before dlclose: a half-finished init may have registered types or callbacks
    // whose code is in this library.
    warnLeftovers(record.get(), "after its failed load");
    hostState().plugins.erase(std::remove(hostState().plugins.begin(), hostState().plugins.end(), record), hostState().plugins.end());
    record->loaded = false;
    dlclose(handle);
    return s;
  }
  // Runs after a successful init, when the commands that the script may call are registered.
  runUiProc(record->uiCreationProc, record->uiCreationBatchProc);
  if (out) *out = record.get();
  return MS::kSuccess;
}

// Without force, a plug-in with nodes in the scene is refused and nothing changes. Past that point
// the unload always goes through: a failing uninit entry is logged and returned, but the plug-in
// is removed all the same.
MStatus unloadPlugin(const std::string& nameOrPath, bool force) {
  PluginRecord* plugin = findPlugin(nameOrPath);
  if (!plugin) {
    logMessage(MessageKind::Error, "Plug-in " + nameOrPath + " is not loaded");
    return MS::kFailure;
  }
  // The library's code must not outlive it in the scene.
  std::vector<NodePtr> inUse;
  for (const NodePtr& n : Scene::current().nodes()) {
    if (n->cls()->plugin == plugin) inUse.push_back(n);
  }
  if (!inUse.empty()) {
    if (!force) {
      logMessage(MessageKind::Error, "Plug-in " + plugin->name + " is in use by " + std::to_string(inUse.size()) +
                                         " node(s) in the scene and cannot be unloaded");
      return MS::kFailure;
    }
    for (auto it = inUse.rbegin(); it != inUse.rend(); ++it) Scene::current().deleteNode(it->get());
  }
  // Runs before the uninit entry, while the plug-in's own commands can still be called from the
  // script.
  runUiProc(plugin->uiDeletionProc, plugin->uiDeletionBatchProc);
  EntryPoint uninit = findEntry(plugin->handle, "uninitializePlugin");
  // Holds a share of the record, because the list gives up its own below while plugin is still
  // used to clear the handle.
  std::shared_ptr<PluginRecord> keep;
  for (auto& p : hostState().plugins) {
    if (p.get() == plugin) keep = p;
  }
  // The uninit entry gets the first chance to deregister, so only what it missed is reported as
  // left over.
  MStatus s = uninit ? callEntry(plugin, uninit, mhost::objectHandle(keep)) : MStatus(MS::kFailure);
  if (!s) logMessage(MessageKind::Error, "uninitializePlugin function failed (" + plugin->name + ")");
  warnLeftovers(plugin, "after it was unloaded");
  hostState().plugins.erase(std::remove(hostState().plugins.begin(), hostState().plugins.end(), keep), hostState().plugins.end());
  plugin->loaded = false;
  if (plugin->handle) dlclose(plugin->handle);
  plugin->handle = nullptr;
  return s;
}

// Lists a record that has no library behind it, for plug-in code linked into the process. No entry
// point is called and the name is not checked against those already listed; retireInProcessPlugin
// is the counterpart.
MObject makeInProcessPlugin(const std::string& name) {
  ensureBuiltinTypes();
  auto record = std::make_shared<PluginRecord>();
  record->name = name;
  record->path = name;
  record->apiVersionText = std::to_string(hostState().apiVersion ? hostState().apiVersion : 201400);
  hostState().plugins.push_back(record);
  return mhost::objectHandle(record);
}

// Takes out the plug-in's registrations without logging them and calls no uninit entry. An object
// that is not a plug-in is ignored.
void retireInProcessPlugin(const MObject& plugin) {
  PluginRecord* p = pluginOf(plugin);
  if (!p) return;
  removeLeftovers(p);
  hostState().plugins.erase(std::remove_if(hostState().plugins.begin(), hostState().plugins.end(),
                                       [p](const std::shared_ptr<PluginRecord>& r) { return r.get() == p; }),
                        hostState().plugins.end());
  p->loaded = false;
}

}  // namespace mhost
