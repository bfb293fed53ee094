#include "agent/ClothCmd.h"

#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnComponent.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <new>
#include <string>
#include <vector>

namespace throng {

const char* const kClothSelectPointsError = "Firstly select cloth points (the cloth need bind to original agent)";
const char* const kClothNeedSkinError = "Please select a mesh with skinCluster.";
const char* const kClothNeedAgentError = "You cloth your select need skin to the Original Agent.";
const char* const kClothNoJointsError = "No found any joints in Original Agent";
const char* const kClothMarkedInfo = "Cloth marked OK.";

namespace {

// Skin weights below this are not kept.
constexpr double kMinimumWeight = 0.00001;

// The selected vertices of one mesh shape: per vertex index, whether it is selected.
struct ClothSelection {
  MDagPath shape;
  std::vector<bool> selected;
};

bool readClothSelection(ClothSelection* out) {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  if (list.length() != 1) return false;
  MObject component;
  if (!list.getDagPath(0, out->shape, component)) return false;
  if (!out->shape.node().hasFn(MFn::kMesh) && !out->shape.extendToShape()) return false;
  if (!out->shape.node().hasFn(MFn::kMesh) || component.isNull()) return false;
  MStatus status;
  MFnSingleIndexedComponent vertices(component, &status);
  if (!status || vertices.componentType() != MFn::kMeshVertComponent) return false;
  const int count = MFnMesh(out->shape).numVertices();
  out->selected.assign(static_cast<size_t>(count > 0 ? count : 0), vertices.isComplete());
  MIntArray elements;
  vertices.getElements(elements);
  for (unsigned i = 0; i < elements.length(); ++i) {
    if (elements[i] >= 0 && elements[i] < count) out->selected[static_cast<size_t>(elements[i])] = true;
  }
  return true;
}

// The last node of the upstream walk from `node` that `keep` accepts; null when none does.
template <typename Keep>
MObject lastUpstream(const MObject& node, Keep keep) {
  MObjectArray upstream;
  collectUpstreamNodes(node, &upstream);
  MObject found;
  for (unsigned i = 0; i < upstream.length(); ++i) {
    if (keep(upstream[i])) found = upstream[i];
  }
  return found;
}

MObject skinClusterOf(const MObject& mesh) {
  return lastUpstream(mesh, [](const MObject& n) { return MFnDependencyNode(n).typeName() == "skinCluster"; });
}

// The outermost agent group above the last joint that feeds the skin.
MObject agentGroupOfSkin(const MObject& skin) {
  const MObject joint = lastUpstream(skin, [](const MObject& n) { return n.hasFn(MFn::kJoint); });
  if (joint.isNull()) return MObject();
  MObjectArray ancestors;
  collectAncestors(joint, &ancestors);
  MObject group;
  for (unsigned i = 0; i < ancestors.length(); ++i) {
    if (hasTypeId(ancestors[i], kHrdAgentGroupTypeId)) group = ancestors[i];
  }
  return group;
}

// The bones of the group's original agent: the first joint child of the first child named with
// "OriginalAgent_" that has one, and every joint below it, depth first.
MObjectArray originalAgentBones(const MObject& group) {
  MObjectArray bones;
  MFnDagNode fn(group);
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (std::string(MFnDependencyNode(child).name().asChar()).find("OriginalAgent_") == std::string::npos)
      continue;
    MFnDagNode original(child);
    for (unsigned k = 0; k < original.childCount(); ++k) {
      if (!original.child(k).hasFn(MFn::kJoint)) continue;
      collectJointsDepthFirst(original.child(k), &bones);
      return bones;
    }
  }
  return bones;
}

// Per skin influence (in the skin's order), its place among the bones; -1 when it is none.
std::vector<int> influenceBoneIndices(const MObject& skin, const MObjectArray& bones) {
  MDagPathArray influences;
  MFnSkinCluster(skin).influenceObjects(influences);
  std::vector<int> indices(influences.length(), -1);
  for (unsigned i = 0; i < influences.length(); ++i) {
    for (unsigned b = 0; b < bones.length(); ++b) {
      if (bones[b] == influences[i].node()) {
        indices[i] = static_cast<int>(b);
        break;
      }
    }
  }
  return indices;
}

void connect(const MPlug& source, const MPlug& destination) {
  MDGModifier modifier;
  modifier.connect(source, destination);
  modifier.doIt();
}

void linkToAgentGroup(const MObject& cloth, const MObject& group) {
  const MPlug infos = namedPlug(group, "clothInfo");
  if (infos.isNull()) return;
  unsigned index = 0;
  while (infos.elementByLogicalIndex(index).isConnected()) ++index;
  connect(namedPlug(cloth, "clothInfo"), infos.elementByLogicalIndex(index));
}

void writeBindMatrices(const MObject& cloth, const MObjectArray& bones) {
  MPlug values = namedPlug(cloth, "binePreMats");
  for (unsigned b = 0; b < bones.length(); ++b) {
    MDagPath path;
    MDagPath::getAPathTo(bones[b], path);
    const MMatrix inverse = path.inclusiveMatrix().inverse();
    for (unsigned row = 0; row < 4; ++row) {
      for (unsigned column = 0; column < 3; ++column)
        values.elementByLogicalIndex(12 * b + 3 * row + column).setValue(static_cast<float>(inverse(row, column)));
    }
  }
  namedPlug(cloth, "nbMatrice").setValue(static_cast<short>(bones.length()));
}

// One record per selected vertex whose weights the skin gives, in ascending vertex order; the
// attach point of record j is the vertex of record j.
void writePointRecords(const MObject& cloth, const ClothSelection& selection, const MObject& skin,
                       const std::vector<int>& boneIndices) {
  MDoubleArray weights;
  unsigned influenceCount = 0;
  MFnSkinCluster(skin).getWeights(selection.shape, MObject(), weights, influenceCount);
  MPointArray points;
  MFnMesh(selection.shape).getPoints(points, MSpace::kObject);
  const MMatrix world = selection.shape.inclusiveMatrix();

  MPlug attachPoints = namedPlug(cloth, "attachPoints");
  MPlug influenceCounts = namedPlug(cloth, "nbInfList");
  MPlug boneIds = namedPlug(cloth, "boneIdsArray");
  MPlug boneWeights = namedPlug(cloth, "weightsArray");
  MPlug positions = namedPlug(cloth, "points");
  unsigned j = 0;
  for (unsigned v = 0; v < selection.selected.size() && v < points.length(); ++v) {
    if (!selection.selected[v]) continue;
    if (influenceCount != boneIndices.size() || weights.length() < (v + 1) * influenceCount) continue;
    MPlug ids = boneIds.elementByLogicalIndex(j).child(0);
    MPlug values = boneWeights.elementByLogicalIndex(j).child(0);
    unsigned kept = 0;
    for (unsigned i = 0; i < influenceCount; ++i) {
      const double weight = weights[v * influenceCount + i];
      if (weight < kMinimumWeight) continue;
      ids.elementByLogicalIndex(kept).setValue(boneIndices[i]);
      values.elementByLogicalIndex(kept).setValue(static_cast<float>(weight));
      ++kept;
    }
    influenceCounts.elementByLogicalIndex(j).setValue(static_cast<int>(kept));
    attachPoints.elementByLogicalIndex(j).setValue(static_cast<int>(v));
    const MPoint position = points[v] * world;
    for (unsigned c = 0; c < 3; ++c)
      positions.elementByLogicalIndex(3 * j + c).setValue(static_cast<float>(position[c]));
    ++j;
  }
  namedPlug(cloth, "nbPoints").setValue(static_cast<int>(j));
}

}  // namespace

void* HrdCreateClothCmd::creator() {
  return new (std::nothrow) HrdCreateClothCmd;
}

MStatus HrdCreateClothCmd::doIt(const MArgList&) {
  ClothSelection selection;
  if (!readClothSelection(&selection)) {
    MGlobal::displayError(kClothSelectPointsError);
    return MS::kSuccess;
  }
  const MObject skin = skinClusterOf(selection.shape.node());
  if (skin.isNull()) {
    MGlobal::displayError(kClothNeedSkinError);
    return MS::kSuccess;
  }
  const MObject group = agentGroupOfSkin(skin);
  if (group.isNull()) {
    MGlobal::displayError(kClothNeedAgentError);
    return MS::kSuccess;
  }
  // Checked before anything is made: a cloth node without its binding would still switch the
  // mesh's skin off at the next placement.
  const MObjectArray bones = originalAgentBones(group);
  if (bones.length() == 0) {
    MGlobal::displayError(kClothNoJointsError);
    return MS::kSuccess;
  }

  const MObject cloth = MFnDagNode().create("HrdCloth");
  if (cloth.isNull()) return MS::kSuccess;
  connect(namedPlug(selection.shape.node(), "outMesh"), namedPlug(cloth, "cloth"));
  linkToAgentGroup(cloth, group);
  writeBindMatrices(cloth, bones);
  writePointRecords(cloth, selection, skin, influenceBoneIndices(skin, bones));
  MGlobal::displayInfo(kClothMarkedInfo);
  return MS::kSuccess;
}

}  // namespace throng
