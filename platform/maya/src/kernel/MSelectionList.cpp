#include <maya/MSelectionList.h>

#include <mayahost/Scene.h>

unsigned int MSelectionList::length(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return static_cast<unsigned int>(items_.size());
}

MStatus MSelectionList::clear() {
  items_.clear();
  return MS::kSuccess;
}

MStatus MSelectionList::add(const MString& matchString, bool) {
  mhost::Node* n = mhost::Scene::current().findNode(matchString.str());
  if (!n) return MS::kInvalidParameter;
  return add(MObject(n->shared_from_this()), true);
}

MStatus MSelectionList::add(const MObject& object, bool mergeWithExisting) {
  if (object.isNull()) return MS::kInvalidParameter;
  if (mergeWithExisting && hasItem(object)) return MS::kSuccess;
  items_.push_back({object, MObject()});
  return MS::kSuccess;
}

MStatus MSelectionList::remove(unsigned int index) {
  if (index >= items_.size()) return MS::kFailure;
  items_.erase(items_.begin() + index);
  return MS::kSuccess;
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& object) const {
  if (index >= items_.size() || items_[index].node.isNull()) return MS::kFailure;
  object = items_[index].node;
  return MS::kSuccess;
}

bool MSelectionList::hasItem(const MObject& object, MStatus* status) const {
  if (status) *status = MS::kSuccess;
  for (const Item& i : items_) {
    if (i.node == object) return true;
  }
  return false;
}

MStatus MSelectionList::getSelectionStrings(MStringArray& strings) const {
  strings.clear();
  for (const Item& i : items_) {
    if (mhost::Node* n = mhost::nodeOf(i.node)) strings.append(MString(n->name()));
  }
  return MS::kSuccess;
}
