#include "agent/SmallAgentCmds.h"

#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <new>
#include <string>

namespace throng {

const char* const kThrongInfoText = "Throng_Brisk_1.0_64_f";

namespace {

std::string stringPlug(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false).asString().asChar();
}

// The last DAG node (the world left out) whose full path is exactly `path`.
MObject lastNodeWithPath(const std::string& path) {
  MObject found;
  for (MItDag it; !it.isDone(); it.next()) {
    if (it.currentItem().hasFn(MFn::kWorld)) continue;
    if (path == it.fullPathName().asChar()) found = it.currentItem();
  }
  return found;
}

// "Agent_" + A, or, when the name holds a namespace (a ":" after its first character), any name
// in the namespace A.
bool isActiveGroupName(const std::string& name, const std::string& active) {
  if (name.find(':', 1) == std::string::npos) return name == "Agent_" + active;
  return name.compare(0, active.size() + 1, active + ":") == 0;
}

MObject lastActiveGroup(const std::string& active) {
  MObject found;
  for (MItDag it; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (hasTypeId(node, kHrdAgentGroupTypeId) && isActiveGroupName(MFnDependencyNode(node).name().asChar(), active))
      found = node;
  }
  return found;
}

bool isInSubtree(const MObject& node, const MObject& root) {
  MItDag it;
  if (!it.reset(root)) return false;
  for (; !it.isDone(); it.next()) {
    if (it.currentItem() == node) return true;
  }
  return false;
}

}  // namespace

bool isNextAgentTypeInActiveGroup() {
  const MObject global = findGlobalNode();
  if (global.isNull()) return false;
  const MObject target = lastNodeWithPath(stringPlug(global, "nextAgentType"));
  if (target.isNull()) return false;
  const MObject group = lastActiveGroup(stringPlug(global, "activeAgentName"));
  return !group.isNull() && isInSubtree(target, group);
}

void* HrdThrongInfoCmd::creator() {
  return new (std::nothrow) HrdThrongInfoCmd;
}

MStatus HrdThrongInfoCmd::doIt(const MArgList&) {
  setResult(MString(kThrongInfoText));
  return MS::kSuccess;
}

void* HrdCheckNodeActiveCmd::creator() {
  return new (std::nothrow) HrdCheckNodeActiveCmd;
}

MStatus HrdCheckNodeActiveCmd::doIt(const MArgList&) {
  setResult(isNextAgentTypeInActiveGroup());
  return MS::kSuccess;
}

}  // namespace throng
