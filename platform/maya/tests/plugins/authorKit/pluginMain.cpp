// authorKit: a test plug-in written as the host's plug-in authors write them, in several files.
// initializePlugin and uninitializePlugin are ordinary C++ functions.

#include <maya/MIOStream.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

#include "SceneWatch.h"

MStatus registerKit(MFnPlugin& plugin);
MStatus deregisterKit(MFnPlugin& plugin);

MStatus initializePlugin(MObject obj)
{
    MFnPlugin plugin(obj, PLUGIN_COMPANY, "1.0", "Any");
    MStatus status = registerKit(plugin);
    if (status != MS::kSuccess) return status;
    status = startSceneWatch();
    CHECK_MSTATUS_AND_RETURN_IT(status);
    // The procedures a module's script would bring, defined here so the plug-in stands alone.
    MGlobal::executeCommand("global proc authorKitCreateUI() { print \"authorKit menu added\\n\"; }");
    MGlobal::executeCommand("global proc authorKitDeleteUI() { print \"authorKit menu removed\\n\"; }");
    plugin.registerUI("authorKitCreateUI", "authorKitDeleteUI");
    cout << "authorKit " << plugin.version().asChar() << " loaded" << endl;
    return status;
}

MStatus uninitializePlugin(MObject obj)
{
    MFnPlugin plugin(obj);
    stopSceneWatch();
    MStatus status = deregisterKit(plugin);
    if (!status) cerr << "authorKit: deregistration failed" << endl;
    return status;
}
