// A test plug-in (not part of the product): guards scene saves the way a plug-in does, with the
// save message numbers of the host version it is built for, and says in the script editor when
// each of its callbacks runs.

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MSceneMessage.h>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool saveAllowed = true;
MCallbackId ids[3] = {0, 0, 0};

void checkSave(bool* retCode, void*) {
  MGlobal::displayInfo("save check");
  *retCode = saveAllowed;
}

void beforeSave(void*) {
  MGlobal::displayInfo("before save");
}
void afterSave(void*) {
  MGlobal::displayInfo("after save");
}

}  // namespace

/// The answer the save check gives from now on.
PROBE_EXPORT void saveProbeAllowSave(int allowed) {
  saveAllowed = allowed != 0;
}

PROBE_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  MGlobal::displayInfo(MString("save messages ") + static_cast<int>(MSceneMessage::kBeforeSaveCheck) + " " +
                       static_cast<int>(MSceneMessage::kBeforeSave) + " " +
                       static_cast<int>(MSceneMessage::kAfterSave));
  MStatus s;
  ids[0] = MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, checkSave, nullptr, &s);
  if (!s) return s;
  ids[1] = MSceneMessage::addCallback(MSceneMessage::kBeforeSave, beforeSave, nullptr, &s);
  if (!s) return s;
  ids[2] = MSceneMessage::addCallback(MSceneMessage::kAfterSave, afterSave, nullptr, &s);
  return s;
}

PROBE_EXPORT MStatus uninitializePlugin(MObject) {
  MStatus s;
  for (MCallbackId id : ids) s = MMessage::removeCallback(id);
  return s;
}
