#pragma once
// The plug-in loaded into a test process, as the host loads it: for tests that link throng_plugin
// and want the commands, node types and callbacks registered in their own process.

#include "plugin/PluginEntry.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <mayahost/Messages.h>

namespace throngtest {

/// Loads the plug-in into `plugin` (an in-process plug-in object of the host) with the save-message
/// numbers of the host version the host plays.
inline MStatus initializeThrongInProcess(MObject& plugin) {
  const int api = mhost::messageApiVersion();
  const throng::SaveMessageNumbers numbers{mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                                           mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                                           mhost::sceneMessageNumber(mhost::SceneAfterSave, api)};
  return throng::initializeThrong(plugin, numbers);
}

}  // namespace throngtest
