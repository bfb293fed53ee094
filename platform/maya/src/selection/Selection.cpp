// The active selection list, the model messages it fires, and MGlobal's selection functions.

#include <mayahost/Selection.h>

#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <mayahost/Callbacks.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Shading.h>

#include <algorithm>
#include <mutex>

namespace mhost {

namespace {

// Beyond this many nested notifications a callback keeps answering a change with a change; the
// host stops calling them rather than recurse without end.
constexpr int kMaxNesting = 32;

// The mutex guards the list; nesting counts the notifications now in progress.
struct Active {
  std::mutex mutex;
  MSelectionList list;
  int nesting = 0;
};

Active& active() {
  // Created on first use and never deleted, so it can still be used while static objects are being
  // destroyed.
  static Active* a = new Active;
  return *a;
}

void fire(CallbackKind kind) {
  // The stored function pointer is cast back to its real type before the call, so callbacks of the
  // kinds fired here must take just the client data pointer.
  fireCallbacks(kind,
                [](const CallbackEntry& e) { reinterpret_cast<void (*)(void*)>(e.function)(e.clientData); });
}

// A deleted node leaves the active list, which is a change like any other.
void dropDeletedNode(Node* node) {
  // The edits go to a copy, and setActiveSelection() then stores it and notifies once, however
  // many items were removed.
  MSelectionList list = activeSelection();
  MObject object = mhost::objectHandle(node->shared_from_this());
  if (!list.hasItem(object)) return;
  // Counting down keeps the indices still to be visited valid after a removal. A length of 3
  // visits 2, 1 and 0, and the test before the decrement stops the unsigned index there.
  for (unsigned int i = list.length(); i-- > 0;) {
    MObject o;
    list.getDependNode(i, o);
    if (o == object) list.remove(i);
  }
  setActiveSelection(list);
}

const bool registeredSelection = [] {
  registerBuiltinModule(20, [] { Scene::current().nodeRemovedHooks.push_back(dropDeletedNode); });
  return true;
}();

}  // namespace

MSelectionList activeSelection() {
  std::lock_guard<std::mutex> lock(active().mutex);
  return active().list;
}

void setActiveSelection(const MSelectionList& list) {
  {
    // The lock ends with this block, before the callbacks run. A callback may read or set the
    // selection, and taking the same std::mutex again on this thread would deadlock.
    std::lock_guard<std::mutex> lock(active().mutex);
    // An equal list fires nothing, which also ends a chain of callbacks that keep setting the same
    // selection.
    if (active().list == list) return;
    active().list = list;
  }
  notifyActiveListChanged();
}

void notifyActiveListChanged() {
  Active& a = active();
  // A callback that changes the selection comes back here one level deeper. At the limit the new
  // list is already stored; only the notification is left out.
  if (a.nesting >= kMaxNesting) {
    MGlobal::displayWarning(
        "The selection changed callbacks kept changing the selection; they were not called again.");
    return;
  }
  ++a.nesting;
  fire(ActiveListModified);
  --a.nesting;
}

void notifyBeforeDuplicate() {
  fire(BeforeDuplicate);
}

}  // namespace mhost

MStatus MGlobal::getActiveSelectionList(MSelectionList& list, bool) {
  list = mhost::activeSelection();
  return MS::kSuccess;
}

MStatus MGlobal::setActiveSelectionList(const MSelectionList& list, ListAdjustment mode) {
  MSelectionList result = mode == kReplaceList ? MSelectionList() : mhost::activeSelection();
  switch (mode) {
    case kReplaceList:
      // Merging into an empty list, rather than copying, drops repeated items.
      result.merge(list);
      break;
    case kAddToList:
      result.merge(list, MSelectionList::kMergeNormal);
      break;
    case kXORWithList:
      result.merge(list, MSelectionList::kXORWithList);
      break;
    case kRemoveFromList:
      result.merge(list, MSelectionList::kRemoveFromList);
      break;
    // The given items go first and lose their old places. With [a, b] active and [b, c] given,
    // removal leaves [a], and merging that behind the head gives [b, c, a].
    case kAddToHeadOfList: {
      MSelectionList head = list;
      result.merge(list, MSelectionList::kRemoveFromList);
      head.merge(result, MSelectionList::kMergeNormal);
      result = head;
      break;
    }
  }
  mhost::setActiveSelection(result);
  return MS::kSuccess;
}

MStatus MGlobal::clearSelectionList() {
  mhost::setActiveSelection(MSelectionList());
  return MS::kSuccess;
}

MStatus MGlobal::getSelectionListByName(const MString& name, MSelectionList& list) {
  list.clear();
  return list.add(name);
}

MStatus MGlobal::selectByName(const MString& name, ListAdjustment mode) {
  MSelectionList list;
  MStatus s = getSelectionListByName(name, list);
  // A name that finds nothing leaves the active selection as it was.
  if (!s) return s;
  return setActiveSelectionList(list, mode);
}

// Each set is listed once, in the order it is first met, even when several items belong to it. DAG
// items are looked up with their path's instance number, other nodes with instance 0.
MStatus MGlobal::getAssociatedSets(const MSelectionList& list, MObjectArray& setArray) {
  setArray.clear();
  std::vector<mhost::Node*> found;
  for (unsigned int i = 0; i < list.length(); ++i) {
    MDagPath path;
    MObject object;
    int instance = 0;
    if (list.getDagPath(i, path)) {
      object = path.node();
      instance = static_cast<int>(path.instanceNumber());
    } else {
      list.getDependNode(i, object);
    }
    for (mhost::Node* set : mhost::setsHolding(mhost::nodeOf(object), instance, false)) {
      if (std::find(found.begin(), found.end(), set) != found.end()) continue;
      found.push_back(set);
      setArray.append(mhost::objectHandle(set->shared_from_this()));
    }
  }
  return MS::kSuccess;
}
