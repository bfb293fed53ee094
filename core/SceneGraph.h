#pragma once
/// Small operations on scene nodes: DAG parents and ancestors, the enclosing space node, joint
/// counts, visibility tests, graph walks, building and wiring simple transforms, and the shading
/// look-ups. They hold no state; a missing plug counts as each one says. Main thread only.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>

namespace throng {

/// True when the node is of the node type with this id (core/NodeTypeIds.h); false for null.
bool hasTypeId(const MObject& node, unsigned int typeId);

/// The node's first DAG parent (the world node for a top-level node); null for the world itself
/// and for nodes outside the DAG.
MObject parentOf(const MObject& node);
/// The first DAG parent of the node's first DAG parent.
MObject grandparentOf(const MObject& node);
/// parentOf, or with `grandparent` set grandparentOf.
MObject parentOrGrandparent(const MObject& node, bool grandparent);

/// Clears `ancestors`, then appends the node's DAG parent, its parent, and so on up to the world
/// node (the last entry). Stops early at a node already in the array.
void collectAncestors(const MObject& node, MObjectArray* ancestors);

/// The nearest ancestor (from the first parent up; the node itself is not tested) of type
/// HrdSpace; null when there is none.
MObject findEnclosingSpace(const MObject& node);
/// findEnclosingSpace, except that a space whose "joinWorld" is on gives null with *joined true;
/// otherwise *joined is false.
MObject findEnclosingSpaceUnlessJoined(const MObject& node, bool* joined);

/// Adds 1 to *count for the node when it is a joint and for every joint below it.
void countJointsBelow(const MObject& node, int* count);
/// Clears `joints` and appends the node when it is a joint, then every joint below it, depth first
/// (a node before its children, children in child order), through nodes of any kind.
void collectJointsDepthFirst(const MObject& node, MObjectArray* joints);

/// False when the node's "visibility" is off; else true without an "overrideEnabled" or with it
/// off; else false when "overrideVisibility" is off; else true.
bool isNodeVisible(const MObject& node);
/// False when the node's own "visibility" is off, its "intermediateObject" on, or its display
/// override on with "overrideVisibility" off; otherwise whether every ancestor but the world passes
/// isNodeVisible.
bool isMeshVisible(const MObject& node);
/// Sets "v" (visibility) on for every node of the subtree (depth first, root included), then for
/// every DAG ancestor.
void showHierarchy(const MObject& node);

/// True when the node's first DAG parent is an HrdDecision node.
bool isDecisionNode(const MObject& node);
/// The node's boolean "default"; false when it has none.
bool readDefaultFlag(const MObject& node);

/// Walks the dependency graph from the node's plug `plugName` (downstream or upstream, depth
/// first, plug level) and appends every node met whose type name is `typeName`, the node itself
/// included; a node reached through several plugs is appended each time. `nodes` is not cleared.
/// Nothing happens when the node has no such plug.
void collectConnectedNodesOfType(const MObject& node, const MString& plugName, bool downstream,
                                 const MString& typeName, MObjectArray* nodes);
/// The master of an agent: the first HrdAgent of the depth-first, node-level upstream walk from
/// the agent, the agent itself left out (an agent is never its own master); null when there is
/// none.
MObject findMasterAgent(const MObject& agent);
/// Clears `nodes` and appends every node of the depth-first, node-level upstream walk from
/// `node` (the node first), in visiting order.
void collectUpstreamNodes(const MObject& node, MObjectArray* nodes);
/// The same downstream.
void collectDownstreamNodes(const MObject& node, MObjectArray* nodes);

/// Makes a cube of the host's polyCube command named `name` (as a string literal: the name cannot
/// alter the command) and moves it to the last child of `parent`. Null, with nothing moved, when
/// the command fails or makes no node.
MObject createNamedCube(const MString& name, const MObject& parent);
/// Connects the parent's "scale" to the child's "inverseScale".
bool connectScaleToInverseScale(const MObject& child, const MObject& parent);
/// Translate and rotate to 0, scale to 1.
void resetTransform(const MObject& node);

/// The first set that the shape belongs to that is a shading group; null when none.
MObject findShadingGroups(const MObject& shape);
/// The node feeding the shading group's "surfaceShader" when exactly one connection does; null
/// otherwise.
MObject findSurfaceShader(const MObject& shadingGroup);

}  // namespace throng
