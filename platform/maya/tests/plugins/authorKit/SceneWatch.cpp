#include "SceneWatch.h"

#include <maya/MCallbackIdArray.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MString.h>

static MCallbackIdArray callbackIds;
static int saves = 0;

static void reportMessage(void* clientData)
{
    const char* what = static_cast<const char*>(clientData);
    if (MString(what) == "before save") ++saves;
    MGlobal::displayInfo(MString("sceneWatch: ") + what);
}

MStatus startSceneWatch()
{
    static const char* const names[] = {"after new", "after open", "before save"};
    const MSceneMessage::Message messages[] = {MSceneMessage::kAfterNew, MSceneMessage::kAfterOpen,
                                               MSceneMessage::kBeforeSave};
    for (int i = 0; i < 3; ++i) {
        MStatus status;
        MCallbackId id = MSceneMessage::addCallback(messages[i], reportMessage, (void*)names[i], &status);
        if (!status) {
            status.perror("MSceneMessage::addCallback");
            return status;
        }
        callbackIds.append(id);
    }
    return MS::kSuccess;
}

MStatus stopSceneWatch()
{
    MStatus status = MMessage::removeCallbacks(callbackIds);
    callbackIds.clear();
    return status;
}

int savesSeen()
{
    return saves;
}
