#pragma once
/// What the procedural asset exports read of an agent type's original agent: its root joint, its
/// bone list, its render meshes and their skin weights. Only the original agents under the agent
/// groups are read, never placed agents. Main thread.
///
/// - Root joint of a group: among the group's direct children, in child order, the first whose
///   name contains "OriginalAgent_" and that has a direct child that is a joint; that child's first
///   direct joint child.
/// - Bone list: the root joint (depth 0), then depth first through joint children only, children
///   in child order (collectBoneTree). A bone's index is its position in this list, and its name
///   is the joint's name after its last ":".
/// - Geometry list: for each direct child of the group whose name contains "Geometry_", in child
///   order, every mesh shape that is not an intermediate object, in depth-first order (the child
///   itself first, children in child order). A mesh's index j is its position, counted across all
///   "Geometry_" children.
/// - Skin weights: the first "skinCluster" of the depth-first upstream walk from the mesh shape;
///   each influence maps to its position in the bone list.

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include "render/AssetText.h"

#include <vector>

namespace throng {

/// The group's root joint (see the header); null when it has none.
MObject findAgentRootJoint(const MObject& group);

/// Appends `depth` blanks (none for 0 or less) and the joint's name after its last ":" to `names`,
/// the joint to `joints`, then does the same for every direct joint child of the joint, in child
/// order, one level deeper.
void collectBoneTree(const MObject& joint, short depth, MStringArray* names, MObjectArray* joints);

/// The bone list from the root joint: the root at depth 0, then collectBoneTree at depth 1 on each
/// of its joint children. `names` and `joints` are cleared first; both stay empty for a null root.
void collectBoneList(const MObject& rootJoint, MStringArray* names, MObjectArray* joints);

/// The group's render meshes in geometry-index order (see the header); cleared first.
void collectAgentGeometry(const MObject& group, MDagPathArray* meshes);

/// The meshes one agent renders, and the geometry index of each: the meshes the parts of the
/// group's geometry node give the agent `agentId` (cache/RenderMeshes.h), each with its position in
/// the type's geometry list above (-1 when it is not in it). Nothing when the group has no
/// geometry node or no "OriginalAgent_" child. Both lists are cleared first.
void collectAgentGeometry(const MObject& group, int agentId, MDagPathArray* meshes, std::vector<int>* indices);

/// The skin weights of one render mesh, per vertex in vertex order.
struct MeshSkinWeights {
  MObject skinCluster;                     ///< null when no skin cluster feeds the mesh
  std::vector<int> influenceCounts;        ///< kept influences per vertex
  std::vector<SkinInfluence> influences;   ///< every vertex's kept influences, one after another
  MStringArray droppedInfluences;          ///< influences of the cluster that are no bone
  int unweightedVertices = 0;              ///< vertices left without any kept influence
};

/// Reads the weights of `mesh` for the bones `bones` (the bone list). False, with nothing read,
/// when no skin cluster feeds the mesh.
bool readMeshSkinWeights(const MDagPath& mesh, const MObjectArray& bones, MeshSkinWeights* weights);

}  // namespace throng
