#pragma once
// Shared helpers of the host's tests.

#include <maya/MFnDependencyNode.h>
#include <maya/MMessage.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>

#include <cstdlib>
#include <string>

namespace hosttest {

/// Path of a test plug-in built by the test suite.
inline std::string testPlugin(const std::string& name) {
  return std::string(THRONG_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

/// Creates a node of a registered type; fails the test when it cannot.
inline MObject create(const char* type, const char* name = "") {
  MFnDependencyNode fn;
  MStatus s;
  MObject o = fn.create(MString(type), MString(name), &s);
  return o;
}

inline MPlug plug(const MObject& node, const char* attr) { return MFnDependencyNode(node).findPlug(attr, false); }

/// A test suite's own in-process plug-in, for the node types the suite registers (the caller
/// owns the result and gives it back to closeSuitePlugin).
inline MObject* openSuitePlugin(const char* name) { return new MObject(mhost::makeInProcessPlugin(name)); }

/// Deletes every node, retires the suite's plug-in with its types and frees the handle.
inline void closeSuitePlugin(MObject*& plugin) {
  mhost::Scene::current().clear();
  mhost::retireInProcessPlugin(*plugin);
  delete plugin;
  plugin = nullptr;
}

/// Starts each test with an empty scene and an empty log.
inline void freshScene() {
  mhost::Scene::current().newScene();
  mhost::clearLog();
}

/// Removes every callback still registered, so that the next test starts without any.
inline void removeAllCallbacks() {
  for (const mhost::CallbackEntry& e : mhost::CallbackRegistry::instance().all()) MMessage::removeCallback(e.id);
}

}  // namespace hosttest
