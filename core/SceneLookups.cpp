#include "core/SceneLookups.h"

#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"
#include "core/Text.h"

#include <maya/MAnimControl.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <win32crt/CrtConvert.h>

#include <cstdint>
#include <functional>
#include <string>

namespace throng {
namespace {

std::string nameOf(const MObject& node) {
  return MFnDependencyNode(node).name().asChar();
}

/// Every agent group among the DAG nodes, in iterator order.
std::vector<MObject> allAgentGroups() {
  std::vector<MObject> groups;
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdAgentGroupTypeId)) groups.push_back(it.item());
  }
  return groups;
}

/// The group's original agent: its first child whose name holds the marker, when the group's
/// first parent is the content group; null otherwise.
MObject originalAgentOf(const MObject& group) {
  MFnDagNode fn(group);
  const MObject parent = fn.parent(0);
  if (parent.isNull() || nameOf(parent) != kContentGroupName) return MObject();
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (nameOf(child).find(kOriginalAgentMarker) != std::string::npos) return child;
  }
  return MObject();
}

/// The first node of the depth-first walk of `root`'s subtree (root included) that passes `test`.
MObject firstInSubtree(const MObject& root, const std::function<bool(const MObject&)>& test) {
  MItDag it;
  it.reset(root, MItDag::kDepthFirst);
  for (; !it.isDone(); it.next()) {
    const MObject item = it.currentItem();
    if (test(item)) return item;
  }
  return MObject();
}

template <class Array, class Read>
Array typeTable(Read read) {
  Array table;
  for (const AgentTypeEntry& type : collectAgentTypes()) table.append(read(type));
  return table;
}

void collectTerrains(MObjectArray* meshes, MObjectArray* terrains) {
  for (const PluginNodeEntry& entry : scenePluginNodesOf({kHrdTerrainTypeId})) {
    MObject terrain = entry.node;
    MItDependencyGraph walk(terrain, MFn::kMesh, MItDependencyGraph::kUpstream,
                            MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel);
    if (walk.isDone()) continue;
    if (meshes) meshes->append(walk.thisNode());
    if (terrains) terrains->append(terrain);
  }
}

}  // namespace

MObject firstNodeOfType(unsigned int typeId, MFn::Type filter) {
  for (MItDependencyNodes it(filter); !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), typeId)) return it.item();
  }
  return MObject();
}

std::vector<AgentTypeEntry> collectAgentTypes() {
  return collectAgentTypes(allAgentGroups());
}

std::vector<AgentTypeEntry> collectAgentTypes(const std::vector<MObject>& groups) {
  std::vector<AgentTypeEntry> types;
  for (std::size_t position = 0; position < groups.size(); ++position) {
    const MObject original = originalAgentOf(groups[position]);
    if (original.isNull()) continue;
    const MObject root = firstInSubtree(original, [](const MObject& n) { return n.hasFn(MFn::kJoint); });
    if (!root.isNull()) types.push_back({groups[position], root, static_cast<int>(position)});
  }
  return types;
}

MObject findGlobalNode() {
  return firstNodeOfType(kHrdGlobalTypeId, MFn::kInvalid);
}

MObject findBrainNode() {
  return firstNodeOfType(kHrdBrainTypeId, MFn::kDependencyNode);
}

MObject findNodeByName(const MString& name, short scope) {
  MFn::Type filter = MFn::kInvalid;
  switch (scope) {
    case kAllDependencyNodes:
      filter = MFn::kDependencyNode;
      break;
    case kDagNodesOnly:
      filter = MFn::kDagNode;
      break;
    case kLocatorNodesOnly:
      filter = MFn::kLocator;
      break;
    default:
      break;
  }
  if (filter != MFn::kInvalid) {
    for (MItDependencyNodes it(filter); !it.isDone(); it.next()) {
      if (MFnDependencyNode(it.item()).name() == name) return it.item();
    }
  }
  MGlobal::displayError("No found " + name + " node in whole scene.");
  return MObject();
}

MObject findAgentGroupByTypeId(int typeNumber) {
  const std::int16_t wanted = wrapToInt16(typeNumber);
  for (const AgentTypeEntry& type : collectAgentTypes()) {
    if (plugShort(type.group, "tempTypeId") == wanted) return type.group;
  }
  return MObject();
}

MObject firstSelectedObject() {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  MObject object;
  if (list.length() > 0) list.getDependNode(0, object);
  return object;
}

MObjectArray collectOriginalAgents() {
  return typeTable<MObjectArray>([](const AgentTypeEntry& t) { return t.group; });
}

MObjectArray collectOriginalAgentRoots() {
  return typeTable<MObjectArray>([](const AgentTypeEntry& t) { return t.rootJoint; });
}

MIntArray collectAgentGroupIndices() {
  return typeTable<MIntArray>([](const AgentTypeEntry& t) { return t.groupPosition; });
}

MIntArray collectAgentGroupColorIds() {
  return typeTable<MIntArray>([](const AgentTypeEntry& t) { return int{plugShort(t.group, "colorId")}; });
}

MIntArray collectAgentGroupTypeIds() {
  return typeTable<MIntArray>([](const AgentTypeEntry& t) { return int{plugShort(t.group, "tid")}; });
}

MFloatArray collectAgentGroupVisionX() {
  return typeTable<MFloatArray>([](const AgentTypeEntry& t) { return plugFloat(t.group, "visionX"); });
}

MFloatArray collectAgentGroupVisionY() {
  return typeTable<MFloatArray>([](const AgentTypeEntry& t) { return plugFloat(t.group, "visionY"); });
}

MFloatArray collectAgentGroupSoundRanges() {
  return typeTable<MFloatArray>([](const AgentTypeEntry& t) { return plugFloat(t.group, "soundRange"); });
}

MIntArray collectAgentGroupSoundFreqs() {
  return typeTable<MIntArray>([](const AgentTypeEntry& t) { return int{plugShort(t.group, "soundFreq")}; });
}

void collectAgentGroupScaleRanges(MFloatArray* minimums, MFloatArray* maximums) {
  minimums->clear();
  maximums->clear();
  for (const AgentTypeEntry& type : collectAgentTypes()) {
    minimums->append(plugFloat(type.group, "smi"));
    maximums->append(plugFloat(type.group, "smx"));
  }
}

void collectAgentGroupSoundTables(MIntArray* colorIds, MIntArray* soundFreqs, MFloatArray* soundRanges) {
  colorIds->clear();
  soundFreqs->clear();
  soundRanges->clear();
  for (const AgentTypeEntry& type : collectAgentTypes()) {
    colorIds->append(plugShort(type.group, "colorId"));
    soundFreqs->append(plugShort(type.group, "soundFreq"));
    soundRanges->append(plugFloat(type.group, "soundRange"));
  }
}

MObjectArray collectBoundBoxJoints(MObjectArray* groups) {
  MObjectArray joints;
  for (const MObject& group : allAgentGroups()) {
    const MObject original = originalAgentOf(group);
    if (original.isNull()) continue;
    const MObject holder = firstInSubtree(original, [](const MObject& n) {
      MFnDagNode fn(n);
      return fn.childCount() > 0 && hasTypeId(fn.child(0), kHrdBoundBoxTypeId);
    });
    if (holder.isNull()) continue;
    joints.append(holder);
    if (groups != nullptr) groups->append(group);
  }
  return joints;
}

MObjectArray collectTerrainMeshes() {
  MObjectArray meshes;
  collectTerrains(&meshes, nullptr);
  return meshes;
}

MObjectArray collectTerrainNodesWithMesh() {
  MObjectArray terrains;
  collectTerrains(nullptr, &terrains);
  return terrains;
}

bool isInActiveAgentGroup(const MObject& object) {
  MString active;
  const MObject global = findGlobalNode();
  if (!global.isNull()) active = MFnDependencyNode(global).findPlug("activeAgentName", false).asString();
  const std::string groupName = "Agent_" + std::string(active.asChar());
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next()) {
    const MObject group = it.item();
    if (!hasTypeId(group, kHrdAgentGroupTypeId) || nameOf(group) != groupName) continue;
    return !firstInSubtree(group, [&object](const MObject& n) { return n == object; }).isNull();
  }
  return false;
}

MString nodeBaseName(const MObject& node, const MString& separator) {
  if (node.isNull()) return MString();
  return text::nodeBaseName(nameOf(node), separator.asChar()).c_str();
}

int countNodesOfTypeId(unsigned int typeId) {
  int count = 0;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) count += hasTypeId(it.item(), typeId);
  return count;
}

bool isFirstStepFrame(int startFrame) {
  if (startFrame == 9999) {
    const MObject brain = findBrainNode();
    if (brain.isNull()) return false;
    startFrame = crtToInt32(MFnDependencyNode(brain).findPlug("startTime", false).asDouble());
  }
  const std::int32_t frame = crtToInt32(MAnimControl::currentTime().value());
  return static_cast<std::int64_t>(frame) - startFrame == 1;
}

}  // namespace throng
