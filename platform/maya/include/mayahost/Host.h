#pragma once
/// The host process: which host version it plays, and the plug-ins loaded into it.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <mayahost/PluginRecord.h>

#include <functional>
#include <string>
#include <vector>

namespace mhost {

/// The host interface version this process plays (e.g. 201400); 0 until it is chosen.
int emulatedApiVersion();
/// Chooses the version before any plug-in is loaded; fails once a plug-in is in.
MStatus setEmulatedApiVersion(int version);
/// 2014 for 201400, 2011 for 201104 …
inline int hostYear(int apiVersion) { return apiVersion / 100; }
/// How many worker threads MThreadPool's tasks run on, once it is initialised.
unsigned int threadPoolWorkerCount();
/// Parses an MApiVersion text ("201400"); 0 when it is not one.
int parseApiVersion(const std::string& text);

/// Loads a plug-in library: reads its MApiVersion, refuses one built for another host version,
/// runs initializePlugin. On failure the library is unloaded again and whatever it left
/// registered is removed (with a warning naming each).
MStatus loadPlugin(const std::string& path, PluginRecord** out = nullptr);
/// Runs uninitializePlugin and unloads the library. Nodes of the plug-in's types must be gone
/// first unless `force`, which deletes them.
MStatus unloadPlugin(const std::string& nameOrPath, bool force = false);
PluginRecord* findPlugin(const std::string& nameOrPath);
std::vector<PluginRecord*> loadedPlugins();
/// The plug-in whose initializePlugin or uninitializePlugin is running (null otherwise).
PluginRecord* pluginInCall();

/// A plug-in object that no library stands behind, for tests that register types in-process.
MObject makeInProcessPlugin(const std::string& name);
/// Removes what an in-process plug-in registered and retires its object.
void retireInProcessPlugin(const MObject& plugin);

/// The project folder that relative file names resolve against (MFileObject): the folder given by
/// setProjectFolder (throng-host --project), else the process's working folder. No trailing "/".
std::string projectFolder();
void setProjectFolder(const std::string& folder);

/// The plug-in record behind a plug-in object.
PluginRecord* pluginOf(const MObject& object);

/// Removes what a plug-in still has registered (node types, commands, contexts, callbacks, and
/// whatever the removers below know of); returns one line per item removed.
std::vector<std::string> removeLeftovers(PluginRecord* plugin);

/// A host layer that keeps registrations of its own (viewport renderers …) removes a plug-in's
/// leftovers through one of these, adding a line per item ("viewport renderer NAME"). It runs
/// before the library is closed but must not call into the plug-in's code.
using LeftoverRemover = std::function<void(PluginRecord* plugin, std::vector<std::string>* lines)>;
void addLeftoverRemover(const LeftoverRemover& remover);

}  // namespace mhost
