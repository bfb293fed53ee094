/*
 * Flattens what hangs below one agent group into index-addressed lists: joints, render meshes and
 * the skin weights of a mesh. Those positions tie the functions together. readMeshSkinWeights
 * stores each influence as a position in the joint array it is handed, so that array must be the
 * one collectBoneList filled for the same type. The longer collectAgentGeometry overload likewise
 * expresses an agent's meshes as positions in the shorter one's list. Changing the order of a walk
 * therefore renumbers bones or geometries for every user of the lists.
 */
#include "render/AgentAssets.h"

#include "cache/RenderMeshes.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/TextHelpers.h"

#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>

#include <string>

namespace throng {

namespace {

// A substring test, so a namespace in front of `part` or a number behind it does not stop a match.
bool agentChildNameHolds(const MObject& node, const char* part) {
  return std::string(MFnDependencyNode(node).name().asChar()).find(part) != std::string::npos;
}

MObject firstJointChildOf(const MObject& node) {
  MFnDagNode fn(node);
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (child.hasFn(MFn::kJoint)) return child;
  }
  return MObject::kNullObj;
}

// The one path object is pushed and popped in place, so it is back at its starting node when the
// call returns. Intermediate shapes are passed over because they only feed a deformer and would
// take up geometry indices, yet the walk still goes on to their children.
void appendAgentMeshesBelow(MDagPath& path, MDagPathArray* meshes) {
  const MObject node = path.node();
  if (node.hasFn(MFn::kMesh) && !MFnDagNode(node).isIntermediateObject()) meshes->append(path);
  const unsigned int count = path.childCount();
  for (unsigned int i = 0; i < count; ++i) {
    if (!path.push(path.child(i))) continue;
    appendAgentMeshesBelow(path, meshes);
    path.pop();
  }
}

// The order of collectUpstreamNodes decides: of several clusters feeding the shape, only the first
// is used.
MObject firstUpstreamSkinCluster(const MObject& shape) {
  MObjectArray upstream;
  collectUpstreamNodes(shape, &upstream);
  for (unsigned int i = 0; i < upstream.length(); ++i) {
    if (MFnDependencyNode(upstream[i]).typeName() == "skinCluster") return upstream[i];
  }
  return MObject::kNullObj;
}

}  // namespace

MObject findAgentRootJoint(const MObject& group) {
  if (group.isNull()) return MObject::kNullObj;
  MFnDagNode fn(group);
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (!agentChildNameHolds(child, kOriginalAgentMarker)) continue;
    const MObject root = firstJointChildOf(child);
    // A marked child without a direct joint child does not end the search; the next marked child
    // is tried.
    if (!root.isNull()) return root;
  }
  return MObject::kNullObj;
}

// Name and joint are appended together before the children are visited, so names[i] belongs to
// joints[i] and a parent comes before its descendants. A root with the joints A (child A1) and B
// gives root 0, A 1, A1 2, B 3.
void collectBoneTree(const MObject& joint, short depth, MStringArray* names, MObjectArray* joints) {
  const MString name = stripNamespace(MFnDependencyNode(joint).name());
  names->append(boneTreeLine(depth, name.asChar()).c_str());
  joints->append(joint);
  MFnDagNode fn(joint);
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (child.hasFn(MFn::kJoint)) collectBoneTree(child, static_cast<short>(depth + 1), names, joints);
  }
}

void collectBoneList(const MObject& rootJoint, MStringArray* names, MObjectArray* joints) {
  names->clear();
  joints->clear();
  if (rootJoint.isNull()) return;
  names->append(stripNamespace(MFnDependencyNode(rootJoint).name()));
  joints->append(rootJoint);
  MFnDagNode fn(rootJoint);
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (child.hasFn(MFn::kJoint)) collectBoneTree(child, 1, names, joints);
  }
}

void collectAgentGeometry(const MObject& group, MDagPathArray* meshes) {
  meshes->clear();
  MDagPath groupPath;
  if (group.isNull() || !MDagPath::getAPathTo(group, groupPath)) return;
  const unsigned int count = groupPath.childCount();
  for (unsigned int i = 0; i < count; ++i) {
    const MObject child = groupPath.child(i);
    if (!agentChildNameHolds(child, "Geometry_")) continue;
    // Each child starts from a fresh copy of the group's path, so pushes do not pile up.
    MDagPath path(groupPath);
    if (path.push(child)) appendAgentMeshesBelow(path, meshes);
  }
}

void collectAgentGeometry(const MObject& group, int agentId, MDagPathArray* meshes, std::vector<int>* indices) {
  meshes->clear();
  indices->clear();
  const MObject geometry = geometryNodeOf(group);
  if (geometry.isNull()) return;
  bool hasOriginal = false;
  MFnDagNode fn(group);
  for (unsigned int i = 0; i < fn.childCount() && !hasOriginal; ++i) {
    const MObject child = fn.child(i);
    // A name can hold both markers, so a "Geometry_" child is ruled out as proof of an original
    // agent.
    hasOriginal = agentChildNameHolds(child, kOriginalAgentMarker) && !agentChildNameHolds(child, "Geometry_");
  }
  MDagPath geometryPath;
  if (!hasOriginal || !MDagPath::getAPathTo(geometry, geometryPath)) return;
  collectGeometryMeshes(geometryPath, agentId, meshes);
  MDagPathArray list;
  collectAgentGeometry(group, &list);
  for (unsigned int m = 0; m < meshes->length(); ++m) {
    int index = -1;
    for (unsigned int j = 0; j < list.length() && index < 0; ++j) {
      // Nodes are compared, not paths, so a mesh reached by another path still matches. If the
      // list is a, b, c and the agent renders c and a, the indices are 2 and 0; an unmatched mesh
      // gets -1 to keep both lists equally long.
      if (list[j].node() == (*meshes)[m].node()) index = static_cast<int>(j);
    }
    indices->push_back(index);
  }
}

bool readMeshSkinWeights(const MDagPath& mesh, const MObjectArray& bones, MeshSkinWeights* out) {
  *out = MeshSkinWeights();
  const MObject cluster = firstUpstreamSkinCluster(mesh.node());
  if (cluster.isNull()) return false;
  out->skinCluster = cluster;
  MFnSkinCluster skin(cluster);

  MDagPathArray influences;
  const unsigned int influenceCount = skin.influenceObjects(influences);
  // Maps the cluster's influence order to bone-list positions; -1 stays for an influence that is
  // not in `bones`.
  std::vector<int> boneOfInfluence(influenceCount, -1);
  for (unsigned int k = 0; k < influenceCount; ++k) {
    const MObject joint = influences[k].node();
    for (unsigned int b = 0; b < bones.length(); ++b) {
      if (bones[b] == joint) {
        boneOfInfluence[k] = static_cast<int>(b);
        break;
      }
    }
    if (boneOfInfluence[k] < 0) out->droppedInfluences.append(influences[k].partialPathName());
  }

  // Every vertex at once: a complete vertex component.
  const int vertexCount = MFnMesh(mesh).numVertices();
  MFnSingleIndexedComponent component;
  MObject vertices = component.create(MFn::kMeshVertComponent);
  component.setCompleteData(vertexCount);
  MDoubleArray weights;
  unsigned int perVertex = 0;
  skin.getWeights(mesh, vertices, weights, perVertex);
  // This size check stands in for the status of getWeights: 100 vertices with 3 influences must
  // give 300 weights. Otherwise nothing is kept, every vertex counts as unweighted, and the
  // function still returns true.
  const bool complete = perVertex == influenceCount &&
                        weights.length() == static_cast<unsigned int>(vertexCount) * perVertex;

  out->influenceCounts.assign(static_cast<std::size_t>(vertexCount), 0);
  for (int v = 0; v < vertexCount; ++v) {
    const std::size_t before = out->influences.size();
    if (complete && influenceCount > 0) {
      // The weights lie vertex by vertex: with 3 influences, those of vertex 2 start at position
      // 6.
      keepSkinInfluences(&weights[static_cast<unsigned int>(v) * perVertex], boneOfInfluence.data(),
                         static_cast<int>(influenceCount), &out->influences);
    }
    // The growth of the shared list is this vertex's count. The influences of vertex v therefore
    // start at the sum of the counts before it, which readers rely on.
    const std::size_t kept = out->influences.size() - before;
    out->influenceCounts[static_cast<std::size_t>(v)] = static_cast<int>(kept);
    if (kept == 0) ++out->unweightedVertices;
  }
  return true;
}

}  // namespace throng
