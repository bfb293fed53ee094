#pragma once
/// An ordered list of scene items: dependency nodes (DAG paths and components come with the DAG
/// layer).

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <vector>

class MSelectionList {
 public:
  MSelectionList() = default;

  unsigned int length(MStatus* status = nullptr) const;
  bool isEmpty(MStatus* status = nullptr) const { return length(status) == 0; }
  MStatus clear();
  /// Adds the node with this name. Fails when no node has it.
  MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
  MStatus add(const MObject& object, bool mergeWithExisting = false);
  MStatus remove(unsigned int index);
  MStatus getDependNode(unsigned int index, MObject& object) const;
  bool hasItem(const MObject& object, MStatus* status = nullptr) const;
  MStatus getSelectionStrings(MStringArray& strings) const;

 private:
  struct Item {
    MObject node;
    MObject component;
  };
  std::vector<Item> items_;
  friend class MSelectionListAccess;
};
