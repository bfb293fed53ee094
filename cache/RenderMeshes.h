#pragma once
/// Which mesh shapes of an agent type's geometry group make up one agent's render geometry, and in
/// which order. The mesh drive, the render geometry pairing command and the render exports all take
/// an agent's meshes from here, so one agent id gets the same variants in each of them.
///
/// The geometry node's children are the parts, numbered from 0 in child order:
/// - a mesh transform (first child a mesh shape) gives its first non-intermediate shape;
/// - a group with exactly one child gives every non-intermediate mesh below that child, breadth
///   first;
/// - a group with two or more children is a set of variants: a draw seeded by the agent id and the
///   part's index picks one, and every non-intermediate mesh below it is given, depth first.
/// A part without children gives nothing; a variant without a usable mesh gives nothing (no
/// second draw).

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>

namespace throng {

/// The agent group's geometry node: its child whose name contains "Geometry_" (the last such child
/// when several do); null when it has none.
MObject geometryNodeOf(const MObject& agentGroup);

/// The variant a part of `variantCount` children takes for an agent: the draw of
/// `seededRandomInRange` seeded by the agent id (its low 16 bits) at partIndex * 1.23 +
/// 19.216869354248047, in [0, variantCount), truncated.
int renderMeshVariant(int agentId, int partIndex, unsigned int variantCount);

/// Appends to `meshes` the mesh shapes that `part` gives the agent `agentId` (see above).
void collectRenderMeshes(const MDagPath& part, MDagPathArray* meshes, int agentId, int partIndex);

/// collectRenderMeshes for every child of `geometryNode` in child order, part indices 0, 1, 2 ...
void collectGeometryMeshes(const MDagPath& geometryNode, int agentId, MDagPathArray* meshes);

}  // namespace throng
