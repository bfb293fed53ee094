#pragma once
// For benchmarks that run the whole plug-in inside their own process: an OpenGL context, one 3-D
// view, the do-nothing "HrdInitThrong", and the plug-in's load as the host program would do it.

#include "plugin/PluginEntry.h"

#include <maya/MGlobal.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Messages.h>
#include <mayahost/Viewport.h>

#include <string>

namespace benchplugin {

/// Loads the plug-in under `name`; false with the reason in `failure` when it cannot.
inline bool loadThrongInProcess(const char* name, std::string* failure) {
  if (!mhost::makeGlContextCurrent(failure)) return false;
  mhost::setNumberOf3dViews(1);
  MGlobal::executeCommand("global proc HrdInitThrong() {}");
  MObject plugin = mhost::makeInProcessPlugin(name);
  const int api = mhost::messageApiVersion();
  if (throng::initializeThrong(plugin, {mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                                        mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                                        mhost::sceneMessageNumber(mhost::SceneAfterSave, api)}))
    return true;
  *failure = "the plug-in did not load";
  return false;
}

}  // namespace benchplugin
