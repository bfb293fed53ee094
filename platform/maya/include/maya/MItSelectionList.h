#pragma once
/// Walks a selection list's items in list order, keeping those of the filter's kind.

#include <maya/MDagPath.h>
#include <maya/MSelectionList.h>

class MItSelectionList {
 public:
  enum selItemType {
    kUnknownItem = -1,
    kDagSelectionItem,
    kAnimSelectionItem,
    kDNselectionItem,
    kPlugSelectionItem
  };

  explicit MItSelectionList(const MSelectionList& list, MFn::Type filter = MFn::kInvalid,
                            MStatus* status = nullptr);
  MStatus reset();
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  MStatus getDependNode(MObject& object) const;
  /// Fails for an item that is not a DAG node.
  MStatus getDagPath(MDagPath& path) const;
  MStatus getDagPath(MDagPath& path, MObject& component) const;
  selItemType itemType(MStatus* status = nullptr) const;
  MStatus setFilter(MFn::Type filter);

 private:
  void skip();

  MSelectionList list_;
  MFn::Type filter_;
  unsigned int index_ = 0;
};
