#include "core/SceneGuard.h"

#include "core/GlobalNode.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <string>

namespace throng {

const char* const kMeshDriveSaveNotice =
    "Cannot directly save scene with mesh drive, you can choose:\n"
    "1. Clear them before saving.\n"
    "2. SAVE AS file, and then: Throng > Throng Global > Unlock save with Mesh Drive ";
const char* const kDuplicateWarning = "Do not duplicate Agent, some Place or Road Node";
const char* const kMeshDriveGroupPrefix = "MDGGrp_";

namespace {

// The notice as the dialog command carries it: line breaks as MEL's backslash-n, the message last
// and no button, so the dialog has the host's default button.
const char* const kNoticeCommand =
    R"(confirmDialog -title "Notice" -message "Cannot directly save scene with mesh drive, you can choose:\n)"
    R"(1. Clear them before saving.\n2. SAVE AS file, and then: Throng > Throng Global > Unlock save with )"
    R"(Mesh Drive ")";

void setBool(const MObject& node, const char* name, bool value) {
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(value);
}

bool isMeshDriveGroup(const MObject& node) {
  if (!node.hasFn(MFn::kTransform)) return false;
  return MFnDependencyNode(node).name().str().rfind(kMeshDriveGroupPrefix, 0) == 0;
}

// Shows or hides every agent group and the transform of every placement node.
void setGroupsVisible(bool visible) {
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (hasTypeId(node, kHrdAgentGroupTypeId)) {
      setBool(node, "visibility", visible);
    } else if (hasTypeId(node, kHrdPlaceTypeId)) {
      setBool(parentOf(node), "visibility", visible);
    }
  }
}

// The agent whose transform `item` is: its first child when that is an agent; null otherwise.
MObject agentUnderTransform(const MDagPath& item) {
  MFnDagNode fn(item.node());
  if (fn.childCount() == 0) return MObject();
  const MObject first = fn.child(0);
  return hasTypeId(first, kHrdAgentTypeId) ? first : MObject();
}

// True when the subtree of `root` (itself included) holds a node that must not be duplicated.
bool holdsRefusedNode(const MObject& root, bool placesAllowed) {
  MItDag it;
  if (!it.reset(root, MItDag::kDepthFirst)) return false;
  for (; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (hasTypeId(node, kHrdAgentTypeId) || hasTypeId(node, kHrdRoadTypeId)) return true;
    if (!placesAllowed && hasTypeId(node, kHrdPlaceTypeId)) return true;
  }
  return false;
}

}  // namespace

void checkSaveWithMeshDrive(bool* answer) {
  const MObject global = findGlobalNode();
  if (plugBool(global, "disableCB")) {
    *answer = true;
    return;
  }
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
    if (!isMeshDriveGroup(it.currentItem())) continue;
    MGlobal::executeCommand(kNoticeCommand, false, false);
    *answer = false;
    return;
  }
  *answer = true;
}

void showGroupsBeforeSave() {
  setGroupsVisible(true);
}

void hideGroupsAfterSave() {
  if (firstNodeOfType(kHrdAgentTypeId, MFn::kLocator).isNull()) return;
  setGroupsVisible(false);
}

void onSelectionChanged() {
  const bool keepMarks = plugBool(findGlobalNode(), "selectionCallback");
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  MDagPath first;
  if (selection.length() > 0 && selection.getDagPath(0, first)) {
    const MObject agent = agentUnderTransform(first);
    if (!agent.isNull()) {
      for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) setBool(it.item(), "fMark", false);
      if (!keepMarks) {
        setBool(agent, "fMark", true);
        pullPlug(agent, "_FeedbackMsg");
      }
    }
  }
  MGlobal::executePythonCommand("HrdRefreshWindows()", false, false);
}

void onBeforeDuplicate() {
  const MObject global = findGlobalNode();
  const bool placesAllowed = plugElementBool(global, "boolMaster", kBoolMasterDuplicatePlaces);
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  MSelectionList kept;
  bool refused = false;
  for (unsigned int i = 0; i < selection.length(); ++i) {
    MDagPath path;
    MObject component;
    // Items that are not DAG nodes are neither tested nor kept.
    if (!selection.getDagPath(i, path, component)) continue;
    if (holdsRefusedNode(path.node(), placesAllowed)) {
      refused = true;
    } else {
      kept.add(path, component);
    }
  }
  if (!refused) return;
  MGlobal::setActiveSelectionList(kept);
  MGlobal::displayWarning(kDuplicateWarning);
}

void onPlaybackCondition(bool playing) {
  const MObject global = findGlobalNode();
  setBool(global, "enableIDCM", playing);
  if (playing) {
    MGlobal::executePythonCommand("HrdTryToTurnOffFeedback()", false, false);
    return;
  }
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdBrainTypeId)) setBool(it.item(), "recordClean", false);
  }
}

}  // namespace throng
