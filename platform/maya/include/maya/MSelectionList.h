#pragma once
/// An ordered list of scene items: dependency nodes, and DAG nodes with an optional component (a
/// component object stays opaque to the list). A DAG item answers with the node's current path,
/// so it follows the node when it is reparented.

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <vector>

class MSelectionList {
 public:
  enum MergeStrategy { kMergeNormal, kXORWithList, kRemoveFromList };

  MSelectionList() = default;

  unsigned int length(MStatus* status = nullptr) const;
  bool isEmpty(MStatus* status = nullptr) const { return length(status) == 0; }
  MStatus clear();
  /// Adds the nodes whose names match: a name, a DAG path ("|a|b" or "a|b") or a pattern with * and
  /// ?, matches in creation order. Fails with kInvalidParameter when nothing matches. A component
  /// ("cube.vtx[3]", "cube.vtx[2:5]", "cube.f[*]") adds the shape's path with that component,
  /// merged into the shape's item when it has one.
  MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
  /// With mergeWithExisting an item already in the list is not added again.
  MStatus add(const MObject& object, bool mergeWithExisting = false);
  /// With mergeWithExisting a component joins the shape's item that holds a component of the same
  /// kind (its new elements after the old ones, so selection order is kept).
  MStatus add(const MDagPath& path, const MObject& component = MObject::kNullObj,
              bool mergeWithExisting = false);
  /// Adds the other list's items: kMergeNormal those not yet present, kXORWithList toggles each,
  /// kRemoveFromList removes them.
  MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
  MStatus remove(unsigned int index);
  MStatus getDependNode(unsigned int index, MObject& object) const;
  /// Fails for an item that is not a DAG node.
  MStatus getDagPath(unsigned int index, MDagPath& path) const;
  MStatus getDagPath(unsigned int index, MDagPath& path, MObject& component) const;
  bool hasItem(const MObject& object, MStatus* status = nullptr) const;
  bool hasItem(const MDagPath& path, const MObject& component = MObject::kNullObj,
               MStatus* status = nullptr) const;
  /// Item names: a DAG item's partial path name, a dependency node's name; a component item gives
  /// one "transform.vtx[a:b]" per run of consecutive elements.
  MStatus getSelectionStrings(MStringArray& strings) const;

  /// Same items (nodes and components) in the same order.
  bool operator==(const MSelectionList& other) const;
  bool operator!=(const MSelectionList& other) const { return !(*this == other); }

 private:
  struct Item {
    MObject node;
    MObject component;
    bool operator==(const Item& o) const { return node == o.node && component == o.component; }
  };
  bool contains(const Item& item) const;
  std::vector<Item> items_;
};
