// The plug-in's services in one place; the version text is embedded by pluginMain.cpp.
#define MNoVersionString
#include <maya/MFnPlugin.h>

#include "LabelNode.h"
#include "MarkerLocator.h"
#include "TagNode.h"
#include "WalkCmd.h"

MStatus registerKit(MFnPlugin& plugin)
{
    MStatus status = plugin.registerUIStrings(registerKitStrings, "authorKitInitStrings");
    CHECK_MSTATUS_AND_RETURN_IT(status);
    status = plugin.registerNode("labelNode", LabelNode::id, LabelNode::creator, LabelNode::initialize);
    if (!status) {
        status.perror("registerNode labelNode");
        return status;
    }
    status = plugin.registerNode("markerLocator", MarkerLocator::id, MarkerLocator::creator,
                                 MarkerLocator::initialize, MPxNode::kLocatorNode);
    if (!status) {
        status.perror("registerNode markerLocator");
        return status;
    }
    status = plugin.registerNode("tagNode", TagNode::id, TagNode::creator, TagNode::initialize);
    if (!status) {
        status.perror("registerNode tagNode");
        return status;
    }
    status = plugin.registerCommand("walkScene", WalkCmd::creator, WalkCmd::newSyntax);
    if (!status) {
        status.perror("registerCommand walkScene");
        return status;
    }
    return MS::kSuccess;
}

MStatus deregisterKit(MFnPlugin& plugin)
{
    MStatus status = plugin.deregisterCommand("walkScene");
    CHECK_MSTATUS(status);
    status = plugin.deregisterNode(TagNode::id);
    CHECK_MSTATUS(status);
    status = plugin.deregisterNode(MarkerLocator::id);
    CHECK_MSTATUS(status);
    status = plugin.deregisterNode(LabelNode::id);
    CHECK_MSTATUS(status);
    return status;
}
