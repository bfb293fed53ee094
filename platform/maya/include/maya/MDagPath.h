#pragma once
/// A path through the DAG from the world down to one node. There is no instancing here, so a node
/// has exactly one path; the path holds its nodes, which stay readable (as dead) after deletion.

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <memory>
#include <vector>

class MDagPathArray;

namespace mhost {
class Node;
struct Access;
}

class MDagPath {
 public:
  MDagPath() = default;

  /// The path to `node`; fails for a node that is not in the DAG.
  static MStatus getAPathTo(const MObject& node, MDagPath& path);
  static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

  /// Every node on the path still exists and is still the parent of the next one.
  bool isValid(MStatus* status = nullptr) const;
  /// The last node of the path.
  MObject node(MStatus* status = nullptr) const;
  /// The last node when it is a transform, else the transform above it.
  MObject transform(MStatus* status = nullptr) const;
  /// Nodes below the world on the path (0 for the world's path).
  unsigned int length(MStatus* status = nullptr) const;
  /// Drops the last `num` nodes; fails when the path is shorter.
  MStatus pop(unsigned int num = 1);
  /// Appends `child`, which must be a child of the path's last node.
  MStatus push(const MObject& child);
  unsigned int childCount(MStatus* status = nullptr) const;
  MObject child(unsigned int i, MStatus* status = nullptr) const;
  /// Extends the path to the shape directly below a transform (fails with none or several).
  MStatus extendToShape();
  MStatus extendToShapeDirectlyBelow(unsigned int index);
  MStatus numberOfShapesDirectlyBelow(unsigned int& num) const;
  MStatus set(const MDagPath& source);
  unsigned int instanceNumber(MStatus* status = nullptr) const;
  bool isInstanced(MStatus* status = nullptr) const;

  MFn::Type apiType(MStatus* status = nullptr) const;
  bool hasFn(MFn::Type type, MStatus* status = nullptr) const;

  /// "|a|b|c"; "" for the world.
  MString fullPathName(MStatus* status = nullptr) const;
  /// The shortest unique name: node names are unique in this host, so the node's name.
  MString partialPathName(MStatus* status = nullptr) const;

  /// Every transform on the path composed (the last node's world matrix).
  MMatrix inclusiveMatrix(MStatus* status = nullptr) const;
  MMatrix inclusiveMatrixInverse(MStatus* status = nullptr) const;
  /// Every transform above the last node (its parent's world matrix).
  MMatrix exclusiveMatrix(MStatus* status = nullptr) const;
  MMatrix exclusiveMatrixInverse(MStatus* status = nullptr) const;

  bool operator==(const MDagPath& other) const;
  bool operator!=(const MDagPath& other) const { return !(*this == other); }

 private:
  friend struct mhost::Access;
  /// The last node (null for an empty path).
  mhost::Node* lastNode() const;
  std::vector<std::shared_ptr<mhost::Object>> nodes_;  ///< the world first
};
