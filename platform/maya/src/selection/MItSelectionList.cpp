/*
 * Steps through a selection list by index, stopping only at items whose node passes a function-set
 * filter. reset() and next() both finish in skip(), so between calls the index rests on a matching
 * item or at the list's length, and the getters read the list at that index.
 */
#include <maya/MItSelectionList.h>

MItSelectionList::MItSelectionList(const MSelectionList& list, MFn::Type filter, MStatus* status)
    : list_(list), filter_(filter) {
  reset();
  if (status) *status = MS::kSuccess;
}

// The search starts at the current index, so an item that already matches keeps its place.
// kInvalid accepts any non-null node.
void MItSelectionList::skip() {
  while (index_ < list_.length()) {
    MObject node;
    list_.getDependNode(index_, node);
    if (!node.isNull() && (filter_ == MFn::kInvalid || node.hasFn(filter_))) return;
    ++index_;
  }
}

MStatus MItSelectionList::reset() {
  index_ = 0;
  skip();
  return MS::kSuccess;
}

bool MItSelectionList::isDone(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return index_ >= list_.length();
}

MStatus MItSelectionList::next() {
  if (isDone()) return MS::kFailure;
  ++index_;
  skip();
  return MS::kSuccess;
}

MStatus MItSelectionList::getDependNode(MObject& object) const {
  return list_.getDependNode(index_, object);
}

MStatus MItSelectionList::getDagPath(MDagPath& path) const {
  return list_.getDagPath(index_, path);
}

MStatus MItSelectionList::getDagPath(MDagPath& path, MObject& component) const {
  return list_.getDagPath(index_, path, component);
}

MItSelectionList::selItemType MItSelectionList::itemType(MStatus* status) const {
  if (status) *status = isDone() ? MS::kFailure : MS::kSuccess;
  if (isDone()) return kUnknownItem;
  MDagPath path;
  // An item that yields no DAG path is reported as a dependency node.
  return list_.getDagPath(index_, path) ? kDagSelectionItem : kDNselectionItem;
}

MStatus MItSelectionList::setFilter(MFn::Type filter) {
  filter_ = filter;
  return reset();
}
