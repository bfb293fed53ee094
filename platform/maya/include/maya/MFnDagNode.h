#pragma once
/// Function set over a DAG node: its parent and children, its path, its local matrix and bounds,
/// and creation of DAG nodes under a parent.

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>

class MDagPathArray;

class MFnDagNode : public MFnDependencyNode {
 public:
  /// Position for addChild: after the last child.
  static constexpr unsigned int kNextPos = 0xFFFFFFFFu;

  MFnDagNode() = default;
  explicit MFnDagNode(const MObject& object, MStatus* status = nullptr);
  explicit MFnDagNode(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kDagNode; }
  /// Fails (and holds nothing) for an object that is not a DAG node.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Creates a node of a DAG type under `parent` (null: the world) and attaches the set to the
  /// node returned. A shape made without a parent gets a new transform ("transform1" by the clash
  /// rule) that takes the place of the answer, and the shape gets `name`.
  MObject create(const MTypeId& typeId, const MObject& parent = MObject::kNullObj, MStatus* status = nullptr);
  MObject create(const MTypeId& typeId, const MString& name, const MObject& parent = MObject::kNullObj,
                 MStatus* status = nullptr);
  MObject create(const MString& type, const MObject& parent = MObject::kNullObj, MStatus* status = nullptr);
  MObject create(const MString& type, const MString& name, const MObject& parent = MObject::kNullObj,
                 MStatus* status = nullptr);

  /// 1 for every node but the world (0).
  unsigned int parentCount(MStatus* status = nullptr) const;
  /// The parent (index 0 only): the world for a top-level node.
  MObject parent(unsigned int i, MStatus* status = nullptr) const;
  unsigned int childCount(MStatus* status = nullptr) const;
  /// Children in the order they were added.
  MObject child(unsigned int i, MStatus* status = nullptr) const;
  /// Moves `child` under this node at `index` (kNextPos: last). A child has one parent, so it
  /// leaves its old one; keepExistingParents true asks for an instance and fails.
  MStatus addChild(MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);
  /// Moves the child from this node to the world.
  MStatus removeChild(MObject& child);
  MStatus removeChildAt(unsigned int index);
  bool hasChild(const MObject& node, MStatus* status = nullptr) const;
  bool hasParent(const MObject& node, MStatus* status = nullptr) const;
  /// `node` is an ancestor of this node.
  bool isChildOf(const MObject& node, MStatus* status = nullptr) const;
  /// `node` lies below this node.
  bool isParentOf(const MObject& node, MStatus* status = nullptr) const;
  /// The top-level ancestor (the node itself when it is at the top).
  MObject dagRoot(MStatus* status = nullptr);

  bool isInstanced(bool indirect = true, MStatus* status = nullptr) const;
  unsigned int instanceCount(bool total, MStatus* status = nullptr) const;
  MStatus getPath(MDagPath& path) const;
  MStatus dagPath(MDagPath& path) const;
  MStatus getAllPaths(MDagPathArray& paths) const;
  MString fullPathName(MStatus* status = nullptr) const;
  MString partialPathName(MStatus* status = nullptr) const;

  /// The local matrix (the identity for shapes).
  MMatrix transformationMatrix(MStatus* status = nullptr) const;
  /// Bounds in the node's own object space (a transform's cover its children).
  MBoundingBox boundingBox(MStatus* status = nullptr) const;
  bool isIntermediateObject(MStatus* status = nullptr) const;
  MStatus setIntermediateObject(bool isIntermediate);
  /// There is no underworld here.
  bool inUnderWorld(MStatus* status = nullptr) const;
  bool inModel(MStatus* status = nullptr) const;
  /// The sets that hold the node's instance `instanceNumber` (the shading groups only, with
  /// `renderableSetsOnly`), in the order it joined them; `comps` gets a null component per set (the
  /// whole object is the member).
  MStatus getConnectedSetsAndMembers(unsigned int instanceNumber, MObjectArray& sets, MObjectArray& comps,
                                     bool renderableSetsOnly) const;

 protected:
  /// The DAG node held, or null.
  mhost::Node* dagNode() const;
};
