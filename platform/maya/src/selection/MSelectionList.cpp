/*
 * Keeps an ordered list of items, each a node with an optional component, and answers queries
 * about it by index, path and membership. Names enter through the string add(), which resolves
 * them and hands each node or path to the overload that stores it. Lookups by index fail rather
 * than read past the end.
 */
#include <maya/MSelectionList.h>

#include <mayahost/Component.h>
#include <mayahost/Dag.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

#include <fnmatch.h>

#include <algorithm>

unsigned int MSelectionList::length(MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return static_cast<unsigned int>(items_.size());
}

MStatus MSelectionList::clear() {
  items_.clear();
  return MS::kSuccess;
}

bool MSelectionList::contains(const Item& item) const {
  return std::find(items_.begin(), items_.end(), item) != items_.end();
}

MStatus MSelectionList::add(const MString& matchString, bool) {
  const std::string text = mhost::str(matchString);
  if (text.empty()) return MS::kInvalidParameter;
  // "cube.vtx[3]": the shape's path with a component, merged into an item of that shape.
  MDagPath shapePath;
  MObject component;
  MStatus componentStatus;
  // A true result means the text had component form, even when it could not be resolved. The
  // failure is then returned here, because "[" would otherwise send the same text on to the
  // pattern search.
  if (mhost::parseComponentString(text, &shapePath, &component, &componentStatus)) {
    return componentStatus ? add(shapePath, component, true) : componentStatus;
  }
  bool pattern = text.find_first_of("*?[") != std::string::npos;
  if (!pattern) {
    // Text with a "|" is looked up as a DAG path, other text as a node name.
    mhost::Node* n = text.find('|') != std::string::npos ? mhost::findDagNodeByPath(text)
                                                         : mhost::Scene::current().findNode(text);
    if (!n || !n->isAlive() || mhost::isWorld(n)) return MS::kInvalidParameter;
    return add(mhost::objectHandle(n->shared_from_this()), true);
  }
  bool any = false;
  for (const mhost::NodePtr& n : mhost::Scene::current().nodes()) {
    if (!n->isAlive() || mhost::isWorld(n.get())) continue;
    // The pattern is compared with the node's name alone, not with its path.
    if (fnmatch(text.c_str(), n->name().c_str(), 0) != 0) continue;
    add(mhost::objectHandle(n), true);
    // Set for a match that was already listed too, so repeating a pattern still succeeds.
    any = true;
  }
  return any ? MS::kSuccess : MS::kInvalidParameter;
}

// Without merging, a node that is already listed is appended again.
MStatus MSelectionList::add(const MObject& object, bool mergeWithExisting) {
  mhost::Node* n = mhost::nodeOf(object);
  if (!n || mhost::isWorld(n)) return MS::kInvalidParameter;
  Item item{object, MObject()};
  if (mergeWithExisting && contains(item)) return MS::kSuccess;
  items_.push_back(item);
  return MS::kSuccess;
}

MStatus MSelectionList::add(const MDagPath& path, const MObject& component, bool mergeWithExisting) {
  MObject node = path.node();
  if (node.isNull() || !path.isValid() || path.length() == 0) return MS::kInvalidParameter;
  Item item{node, component};
  if (mergeWithExisting && contains(item)) return MS::kSuccess;
  // Components of one kind on one shape gather in one item, in the order they were added.
  if (mergeWithExisting && !component.isNull()) {
    for (Item& existing : items_) {
      // An item without a component is passed over, and a null merge result means the two
      // components do not combine, so the search goes on to the next item.
      if (existing.node != node || existing.component.isNull()) continue;
      MObject merged = mhost::mergeComponents(existing.component, component);
      if (merged.isNull()) continue;
      existing.component = merged;
      return MS::kSuccess;
    }
  }
  items_.push_back(item);
  return MS::kSuccess;
}

// Each item is looked up in the list as the earlier ones left it. With kXORWithList, [a, b] merged
// with [b, c] gives [a, c]: b is found and erased, c is not found and appended.
MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
  for (const Item& item : other.items_) {
    auto it = std::find(items_.begin(), items_.end(), item);
    switch (strategy) {
      case kMergeNormal:
        if (it != items_.end()) break;
        if (!item.component.isNull()) {
          // A component joins the shape's item of its kind, as add() merges it.
          MDagPath path;
          if (MDagPath::getAPathTo(item.node, path)) {
            add(path, item.component, true);
            break;
          }
        }
        items_.push_back(item);
        break;
      case kXORWithList:
        if (it == items_.end()) {
          items_.push_back(item);
        } else {
          items_.erase(it);
        }
        break;
      case kRemoveFromList:
        if (it != items_.end()) items_.erase(it);
        break;
    }
  }
  return MS::kSuccess;
}

MStatus MSelectionList::remove(unsigned int index) {
  if (index >= items_.size()) return MS::kFailure;
  // Later items move down by one, so a loop that removes while it walks should run from the end.
  items_.erase(items_.begin() + index);
  return MS::kSuccess;
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& object) const {
  if (index >= items_.size() || items_[index].node.isNull()) return MS::kFailure;
  object = items_[index].node;
  return MS::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path) const {
  MObject component;
  return getDagPath(index, path, component);
}

// The component is written only when a path was found, and it is null for an item without one.
MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path, MObject& component) const {
  if (index >= items_.size()) return MS::kFailure;
  const Item& item = items_[index];
  mhost::Node* n = mhost::nodeOf(item.node);
  if (!mhost::isDagNode(n) || mhost::isWorld(n)) return MS::kFailure;
  MStatus s = MDagPath::getAPathTo(item.node, path);
  if (s) component = item.component;
  return s;
}

// Matches the node whatever component its item carries, while the path overload below needs the
// component to be equal as well.
bool MSelectionList::hasItem(const MObject& object, MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.node == object; });
}

bool MSelectionList::hasItem(const MDagPath& path, const MObject& component, MStatus* status) const {
  if (status) *status = MS::kSuccess;
  return contains(Item{path.node(), component});
}

// One item can give several strings and an item without a node gives none, so string positions
// need not match item indices.
MStatus MSelectionList::getSelectionStrings(MStringArray& strings) const {
  strings.clear();
  for (const Item& i : items_) {
    mhost::Node* n = mhost::nodeOf(i.node);
    if (!n) continue;
    MDagPath path;
    if (!i.component.isNull() && MDagPath::getAPathTo(i.node, path)) {
      for (const std::string& text : mhost::componentStrings(path, i.component))
        strings.append(mhost::toMString(text));
      continue;
    }
    strings.append(mhost::toMString(n->name()));
  }
  return MS::kSuccess;
}

// Order counts: the same items in another sequence make a different list.
bool MSelectionList::operator==(const MSelectionList& other) const {
  return items_ == other.items_;
}
