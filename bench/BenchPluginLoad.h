#pragma once
// For benchmarks that run the whole plug-in inside their own process: an OpenGL context, one 3-D
// view, the do-nothing "HrdInitThrong", and the plug-in's load as the host program would do it.

#include <ThrongInProcess.h>

#include <maya/MGlobal.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Viewport.h>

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

}  // namespace benchplugin
