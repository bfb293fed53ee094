#pragma once
// For benchmarks that run the whole plug-in inside their own process: an OpenGL context, one 3-D
// view, the do-nothing "HrdInitThrong", and the plug-in's load as the host program would do it;
// with a script run once after it.

#include <ThrongInProcess.h>

#include <maya/MGlobal.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Script.h>
#include <mayahost/Viewport.h>

#include <fstream>
#include <sstream>
#include <string>

namespace benchplugin {

/// Loads the plug-in under `name`; false with the reason in `failure` when it cannot.
inline bool loadThrongInProcess(const char* name, std::string* failure) {
  if (!mhost::makeGlContextCurrent(failure)) return false;
  mhost::setNumberOf3dViews(1);
  MGlobal::executeCommand("global proc HrdInitThrong() {}");
  MObject plugin = mhost::makeInProcessPlugin(name);
  if (throngtest::initializeThrongInProcess(plugin)) return true;
  *failure = "the plug-in did not load";
  return false;
}

/// Loads the plug-in under `name` and runs the MEL script at `scriptPath` once for the whole
/// process; later calls answer as the first did, false with the reason in `failure`.
inline bool loadThrongWithScriptOnce(const char* name, const std::string& scriptPath, std::string* failure) {
  static bool loaded = false;
  static std::string reason;
  if (!loaded) {
    loaded = true;
    if (loadThrongInProcess(name, &reason)) {
      std::ifstream in(scriptPath);
      std::ostringstream script;
      script << in.rdbuf();
      if (!in || !mhost::runMel(script.str(), false, nullptr)) reason = "the script " + scriptPath + " did not run";
    }
  }
  *failure = reason;
  return reason.empty();
}

}  // namespace benchplugin
