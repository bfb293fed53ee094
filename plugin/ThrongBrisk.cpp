// The entry points of one deliverable. This file is compiled once per host version
// (MAYA_API_VERSION); everything else of the plug-in is compiled once and linked whole. It is the
// one file of the library that includes <maya/MFnPlugin.h> without MNoVersionString, so the
// host header embeds here the exported version text MApiVersion ("201400" for the 2014 host).

#include "plugin/PluginEntry.h"
#include "render/ProceduralRequest.h"

#include "core/PluginNodeIndex.h"
#include "core/SlotPool.h"

#include <maya/MFnPlugin.h>
#include <maya/MSceneMessage.h>
#include <maya/MTypes.h>

#define THRONG_EXPORT extern "C" PLUGIN_EXPORT

namespace {

// The save messages as this build's host interface numbers them: 30, 9, 10 up to the 2013 host,
// 32, 11, 12 from 2014 on.
static_assert(MAYA_API_VERSION >= 201400
                  ? MSceneMessage::kBeforeSaveCheck == 32 && MSceneMessage::kBeforeSave == 11 &&
                        MSceneMessage::kAfterSave == 12
                  : MSceneMessage::kBeforeSaveCheck == 30 && MSceneMessage::kBeforeSave == 9 &&
                        MSceneMessage::kAfterSave == 10,
              "the host interface numbers the save messages differently");
const throng::SaveMessageNumbers kSaveMessages = {
    MSceneMessage::kBeforeSaveCheck,
    MSceneMessage::kBeforeSave,
    MSceneMessage::kAfterSave,
};

}  // namespace

// The free routine of every agent procedural that the RenderMan export hands to the renderer:
// frees the procedural's data block, its two strings and the block itself.
THRONG_EXPORT void freestrings(void* data) { throng::releaseProceduralBlock(data); }

THRONG_EXPORT MStatus initializePlugin(MObject object) {
  try {
    throng::setProceduralFreeRoutine(&freestrings);
    return throng::initializeThrong(object, kSaveMessages);
  } catch (...) {
    return MS::kFailure;
  }
}

THRONG_EXPORT MStatus uninitializePlugin(MObject object) {
  try {
    const MStatus status = throng::uninitializeThrong(object);
    // The record pools live in this library's static storage: the empty slabs they keep for the
    // next records go back before the host unloads it.
    throng::SlotPool::trimAllPools();
    // The index of the plug-in's nodes listens to the host through this library's functions.
    throng::stopPluginNodeIndex();
    return status;
  } catch (...) {
    return MS::kFailure;
  }
}
