#pragma once
/// The binding of one piece of agent cloth to the bones of its agent type, read from an HrdCloth
/// node (physics/ClothNode.h, written by the cloth command agent/ClothCmd.h). Placement reads one
/// record per bound cloth node each time it places; the agent's cloth update skins the attach
/// points with the agent's bone world matrices (skinnedAttachPoint). Main thread.

#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>

#include <cstdint>
#include <vector>

namespace throng {

/// One cloth's binding. The per-point lists run in parallel, one entry per attach point.
struct ClothBinding {
  std::vector<int32_t> attachPoints;     ///< vertex index of each attach point
  std::vector<int32_t> influenceCounts;  ///< number of influences kept per attach point
  MPointArray bindPoints;                ///< world position at bind time (w = 1)
  /// Per attach point, the bone index of each influence: the bone's place in the depth-first bone
  /// order, root 0, which indexes both preMatrices and the agent's bone world matrices.
  std::vector<std::vector<int32_t>> boneIds;
  std::vector<std::vector<float>> weights;  ///< per attach point, the weight of each influence
  int16_t matrixCount = 0;                  ///< number of bind pre-matrices (the bone count)
  MMatrixArray preMatrices;                 ///< per bone, the inverse of its world matrix at bind time
};

/// Reads the binding of `clothNode`. Attributes that are missing read as 0, so a node without
/// `nbPoints` gives no attach points and one without `nbMatrice` no matrices. Influences whose
/// bone index has no bind matrix (-1 for a skin influence outside the skeleton, or an index not
/// below `nbMatrice`) are dropped and the remaining weights of that point scaled to sum to 1
/// (core/ClothInfluences.h).
ClothBinding readClothBinding(const MObject& clothNode);

/// The skinned position of attach point `point`: its bind point times the sum over its
/// influences of weight x (preMatrices[b] x boneWorld[b]) (row vectors), starting from the zero
/// matrix, so a point without influences lands on the origin; x, y, z of that product, w = 1. An influence whose bone has no
/// entry in either array adds nothing; a point index out of range gives the origin.
MPoint skinnedAttachPoint(const ClothBinding& binding, unsigned point, const MMatrixArray& boneWorld);

/// The mesh whose `outMesh` feeds the cloth node: the first node of the upstream walk from it after
/// itself, when that is a mesh; null otherwise (such a cloth node is bound to nothing).
MObject clothMeshOf(const MObject& clothNode);

/// The cloth an agent type wears: the HrdCloth nodes upstream of its agent group (in the upstream
/// walk's order) that have a cloth mesh. `meshes` receives each mesh once, in that order, and
/// `clothNodes` the first as many cloth nodes (parallel to `meshes` when no mesh repeats). Both
/// are cleared first.
void collectAgentTypeCloth(const MObject& agentGroup, MObjectArray* clothNodes, MObjectArray* meshes);

}  // namespace throng
