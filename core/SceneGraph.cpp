#include "core/SceneGraph.h"

#include "core/ArraySearch.h"
#include "core/NodeTypeIds.h"
#include "core/Text.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

namespace throng {
namespace {

/// The node's plug by name; null when the node has no such attribute.
MPlug plugOf(const MObject& node, const char* name) {
  if (node.isNull()) return MPlug();
  MStatus status;
  const MPlug plug = MFnDependencyNode(node).findPlug(name, false, &status);
  return status ? plug : MPlug();
}

bool isOn(const MPlug& plug) {
  return !plug.isNull() && plug.asBool();
}
bool isOff(const MPlug& plug) {
  return !plug.isNull() && !plug.asBool();
}

void collectGraph(const MObject& node, MItDependencyGraph::Direction direction, MObjectArray* nodes) {
  nodes->clear();
  if (node.isNull()) return;
  MObject root = node;
  for (MItDependencyGraph it(root, MFn::kDependencyNode, direction); !it.isDone(); it.next()) {
    nodes->append(it.thisNode());
  }
}

void setTriple(const MObject& node, const char* name, double value) {
  const MPlug plug = plugOf(node, name);
  if (plug.isNull()) return;
  for (unsigned int i = 0; i < plug.numChildren() && i < 3; ++i) {
    MPlug component = plug.child(i);
    component.setValue(value);
  }
}

}  // namespace

bool hasTypeId(const MObject& node, unsigned int typeId) {
  return !node.isNull() && MFnDependencyNode(node).typeId().id() == typeId;
}

MObject parentOf(const MObject& node) {
  if (node.isNull() || !node.hasFn(MFn::kDagNode)) return MObject();
  return MFnDagNode(node).parent(0);
}

MObject grandparentOf(const MObject& node) {
  return parentOf(parentOf(node));
}

MObject parentOrGrandparent(const MObject& node, bool grandparent) {
  return grandparent ? grandparentOf(node) : parentOf(node);
}

void collectAncestors(const MObject& node, MObjectArray* ancestors) {
  ancestors->clear();
  for (MObject p = parentOf(node); !p.isNull() && !containsObject(p, *ancestors); p = parentOf(p)) {
    ancestors->append(p);
  }
}

MObject findEnclosingSpace(const MObject& node) {
  for (MObject p = parentOf(node); !p.isNull(); p = parentOf(p)) {
    if (hasTypeId(p, kHrdSpaceTypeId)) return p;
  }
  return MObject();
}

MObject findEnclosingSpaceUnlessJoined(const MObject& node, bool* joined) {
  *joined = false;
  const MObject space = findEnclosingSpace(node);
  if (!space.isNull() && isOn(plugOf(space, "joinWorld"))) {
    *joined = true;
    return MObject();
  }
  return space;
}

void countJointsBelow(const MObject& node, int* count) {
  if (node.isNull()) return;
  if (node.hasFn(MFn::kJoint)) ++*count;
  if (!node.hasFn(MFn::kDagNode)) return;
  MFnDagNode fn(node);
  for (unsigned int i = 0; i < fn.childCount(); ++i) countJointsBelow(fn.child(i), count);
}

void collectJointsDepthFirst(const MObject& node, MObjectArray* joints) {
  joints->clear();
  if (node.isNull() || !node.hasFn(MFn::kDagNode)) return;
  MItDag it;
  if (!it.reset(node, MItDag::kDepthFirst, MFn::kJoint)) return;
  for (; !it.isDone(); it.next()) joints->append(it.currentItem());
}

bool isNodeVisible(const MObject& node) {
  if (isOff(plugOf(node, "visibility"))) return false;
  if (!isOn(plugOf(node, "overrideEnabled"))) return true;
  return !isOff(plugOf(node, "overrideVisibility"));
}

bool isMeshVisible(const MObject& node) {
  if (isOff(plugOf(node, "visibility")) || isOn(plugOf(node, "intermediateObject"))) return false;
  if (isOn(plugOf(node, "overrideEnabled")) && isOff(plugOf(node, "overrideVisibility"))) return false;
  MObjectArray ancestors;
  collectAncestors(node, &ancestors);
  // The last ancestor is the world, which has no display state of its own.
  for (unsigned int i = 0; i + 1 < ancestors.length(); ++i) {
    if (!isNodeVisible(ancestors[i])) return false;
  }
  return true;
}

void showHierarchy(const MObject& node) {
  if (node.isNull() || !node.hasFn(MFn::kDagNode)) return;
  MItDag it;
  for (it.reset(node, MItDag::kDepthFirst); !it.isDone(); it.next()) {
    MPlug visibility = plugOf(it.currentItem(), "v");
    if (!visibility.isNull()) visibility.setValue(true);
  }
  MObjectArray ancestors;
  collectAncestors(node, &ancestors);
  for (unsigned int i = 0; i < ancestors.length(); ++i) {
    MPlug visibility = plugOf(ancestors[i], "v");
    if (!visibility.isNull()) visibility.setValue(true);
  }
}

bool isDecisionNode(const MObject& node) {
  return hasTypeId(parentOf(node), kHrdDecisionTypeId);
}

bool readDefaultFlag(const MObject& node) {
  return isOn(plugOf(node, "default"));
}

void collectConnectedNodesOfType(const MObject& node, const MString& plugName, bool downstream,
                                 const MString& typeName, MObjectArray* nodes) {
  MPlug start = plugOf(node, plugName.asChar());
  if (start.isNull()) return;
  MItDependencyGraph it(start, MFn::kDependencyNode,
                        downstream ? MItDependencyGraph::kDownstream : MItDependencyGraph::kUpstream,
                        MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel);
  for (; !it.isDone(); it.next()) {
    const MObject met = it.thisNode();
    if (MFnDependencyNode(met).typeName() == typeName) nodes->append(met);
  }
}

MObject findMasterAgent(const MObject& agent) {
  MStatus status;
  MObject root = agent;
  MItDependencyGraph walk(root, MFn::kDagNode, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kNodeLevel, &status);
  if (!status) return MObject();
  for (; !walk.isDone(); walk.next()) {
    const MObject node = walk.thisNode();
    if (node == agent) continue;
    if (hasTypeId(node, kHrdAgentTypeId)) return node;
  }
  return MObject();
}

void collectUpstreamNodes(const MObject& node, MObjectArray* nodes) {
  collectGraph(node, MItDependencyGraph::kUpstream, nodes);
}

void collectDownstreamNodes(const MObject& node, MObjectArray* nodes) {
  collectGraph(node, MItDependencyGraph::kDownstream, nodes);
}

MObject createNamedCube(const MString& name, const MObject& parent) {
  // The name reaches the command as a string literal, and the cube is taken from the command's
  // answer rather than from the selection, which holds the user's nodes when the command fails.
  MStringArray made;
  const MString command = ("polyCube -ch 0 -n " + text::melStringLiteral(name.asChar()) + ";").c_str();
  if (!MGlobal::executeCommand(command, made, false, false) || made.length() == 0) return MObject();
  MSelectionList list;
  MObject cube;
  if (!list.add(made[0]) || !list.getDependNode(0, cube) || !cube.hasFn(MFn::kDagNode)) return MObject();
  if (!parent.isNull() && !MFnDagNode(parent).addChild(cube, MFnDagNode::kNextPos, false)) return MObject();
  return cube;
}

bool connectScaleToInverseScale(const MObject& child, const MObject& parent) {
  const MPlug scale = plugOf(parent, "scale");
  const MPlug inverseScale = plugOf(child, "inverseScale");
  if (scale.isNull() || inverseScale.isNull()) return false;
  MDGModifier modifier;
  modifier.connect(scale, inverseScale);
  return static_cast<bool>(modifier.doIt());
}

void resetTransform(const MObject& node) {
  setTriple(node, "translate", 0.0);
  setTriple(node, "rotate", 0.0);
  setTriple(node, "scale", 1.0);
}

MObject findShadingGroups(const MObject& shape) {
  MDagPath path;
  if (!MDagPath::getAPathTo(shape, path)) return MObject();
  MSelectionList list;
  list.add(path);
  MObjectArray sets;
  MGlobal::getAssociatedSets(list, sets);
  // Only shading groups are restricted to renderable members.
  for (unsigned int i = 0; i < sets.length(); ++i) {
    if (sets[i].hasFn(MFn::kShadingEngine)) return sets[i];
  }
  return MObject();
}

MObject findSurfaceShader(const MObject& shadingGroup) {
  const MPlug surfaceShader = plugOf(shadingGroup, "surfaceShader");
  if (surfaceShader.isNull()) return MObject();
  MPlugArray sources;
  surfaceShader.connectedTo(sources, true, false);
  return sources.length() == 1 ? sources[0].node() : MObject();
}

}  // namespace throng
