#pragma once
/// The DAG layer: the world root, parenting, creation of DAG nodes with the host's naming,
/// path names and the matrices of DAG nodes.
///
/// Rules this layer keeps:
/// - Every scene has one world node (kWorld), made by the default-node maker and, when a scene
///   has none, on first need. It is the parent of every top-level DAG node, has no parent itself,
///   is named "world", and dependency-node iteration never lists it.
/// - A DAG node has at most one parent (no instancing); children keep the order they were added
///   in, a new child goes last.
/// - Node names are unique in the scene, so a node's partial path name is its name and its full
///   path name is "|" + the names from the top down ("|group1|joint1").
/// - A node's worldMatrix[0] is matrix x parentMatrix[0]; parentMatrix[0] is the parent's
///   worldMatrix[0] (the identity under the world). Changing a parent's matrix or the parent
///   itself makes the children's parent and world matrices dirty.
/// - Reads of clean matrices write nothing, so worker threads may read them while the main thread
///   does not write. A dirty one is computed by the reading thread: read every matrix a parallel
///   region needs on the main thread first.

#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Node.h>

#include <functional>
#include <string>
#include <vector>

namespace mhost {

/// The attributes the DAG layer computes and reads (shared by every DAG type).
struct DagAttributes {
  Attribute* visibility = nullptr;
  Attribute* intermediateObject = nullptr;
  Attribute* matrix = nullptr;
  Attribute* inverseMatrix = nullptr;
  Attribute* worldMatrix = nullptr;
  Attribute* worldInverseMatrix = nullptr;
  Attribute* parentMatrix = nullptr;
  Attribute* parentInverseMatrix = nullptr;
  Attribute* translate[3] = {};
  Attribute* rotate[3] = {};
  Attribute* rotateOrder = nullptr;
  Attribute* scale[3] = {};
  Attribute* shear[3] = {};
  Attribute* rotateAxis[3] = {};
  Attribute* rotatePivot[3] = {};
  Attribute* rotatePivotTranslate[3] = {};
  Attribute* scalePivot[3] = {};
  Attribute* scalePivotTranslate[3] = {};
  Attribute* jointOrient[3] = {};
  Attribute* inverseScale[3] = {};
  Attribute* segmentScaleCompensate = nullptr;
  Attribute* localPosition[3] = {};
  Attribute* worldPosition = nullptr;
};

/// Valid once the built-in types exist (ensureBuiltinTypes()).
const DagAttributes& dagAttributes();

/// The current scene's world node; made when the scene has none (main thread only then).
Node* worldNode();
bool isWorld(const Node* node);
/// A DAG node (the world included).
bool isDagNode(const Node* node);
/// The type is a shape (locators, plug-in locators, meshes …): it lives under a transform.
bool isShapeClass(const NodeClass* cls);

/// The node's DAG parent: the world for top-level nodes, null for the world and non-DAG nodes.
Node* dagParent(const Node* node);
/// Ancestors from the top-level one down to the node itself (empty for the world).
std::vector<Node*> dagChain(Node* node);
/// "|a|b|c"; "" for the world.
std::string fullPathName(Node* node);

/// Creates a DAG node under `parent` (null or the world: the world). A shape made there gets a new
/// transform above it, named by the clash rule from "transform1"; the shape takes `name`. An
/// empty name gives the type's default name. Returns the node created for `cls`; `*top` (when
/// given) receives the topmost node made, the transform for such a shape. Fails for a parent that
/// is not a DAG node or is a shape (shapes are leaves).
NodePtr createDagNode(NodeClass* cls, const std::string& name, Node* parent, MStatus* status = nullptr,
                      Node** top = nullptr);
/// Moves `node` under `parent` (null: the world) at `position` among its children (past the end
/// or negative: last). Fails for the world, non-DAG nodes, a shape as the parent and a parent
/// inside the node's own subtree. The node's parent and world matrices become dirty.
MStatus reparent(Node* node, Node* parent, int position = -1);
/// The DAG node named by a full ("|a|b"), partial ("a|b") or plain ("b") path; null when none.
Node* findDagNodeByPath(const std::string& path);

/// The node's world matrix (its path's inclusive matrix); the identity for the world.
MMatrix worldMatrixOf(Node* node);
/// The node's local matrix (the identity for shapes and the world).
MMatrix localMatrixOf(Node* node);
/// The transform's components as a transformation matrix (the identity for other nodes). A
/// joint's orientation is folded into the rotation, so asMatrix() is the joint's matrix wherever
/// its inverse scale is 1; the inverse scale is not a component.
MTransformationMatrix transformationOf(Node* node);
/// transformationOf without the pivots (left at the origin): what a move or turn in the node's
/// own space depends on, read with less than half the plug reads.
MTransformationMatrix linearTransformationOf(Node* node);
/// Component values of a transform (translate …, rotateOrder) from the values the node keeps
/// beside its stores (TransformComponents), equal to what plug reads give. False where the node
/// keeps none: not a plain transform, fed by a connection, or computed by a plug-in.
bool componentNumbersOf(Node* node, Attribute* const (&slots)[3], double out[3]);
bool componentNumberOf(Node* node, Attribute* attr, double* out);

/// Object-space bounds of a shape type that the DAG layer does not know (meshes, curves …).
/// Answers false when the node is not its kind.
using ShapeBoundsFunction = std::function<bool(Node& shape, MBoundingBox* box)>;
void addShapeBounds(const ShapeBoundsFunction& function);
/// The node's bounds in its own object space: a shape's own box, or for a transform the boxes of
/// its children placed by their local matrices.
MBoundingBox objectBounds(Node* node);

}  // namespace mhost
