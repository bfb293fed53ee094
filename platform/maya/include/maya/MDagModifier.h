#pragma once
/// A graph modifier that also creates DAG nodes under a parent and moves nodes in the DAG.
/// Deleting a DAG node (queued with deleteNode) deletes everything below it too, deepest first.

#include <maya/MDGModifier.h>

class MDagModifier : public MDGModifier {
 public:
  MDagModifier() = default;
  ~MDagModifier() override = default;

  using MDGModifier::createNode;
  /// Creates the node at once under `parent` (null: the world); a shape made without a parent gets
  /// a transform above it, which is returned.
  MObject createNode(const MTypeId& typeId, const MObject& parent, MStatus* status = nullptr);
  MObject createNode(const MString& type, const MObject& parent, MStatus* status = nullptr);
  /// Queues moving `node` under `newParent` (null: the world), as its last child.
  MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};
