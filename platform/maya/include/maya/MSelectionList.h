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
  /// ?, matches in creation order. Fails with kInvalidParameter when nothing matches.
  MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
  /// With mergeWithExisting an item already in the list is not added again.
  MStatus add(const MObject& object, bool mergeWithExisting = false);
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
  /// Item names: a DAG item's partial path name, a dependency node's name.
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
