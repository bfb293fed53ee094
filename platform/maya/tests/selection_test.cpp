// Selection lists, the active selection and its change callbacks.

#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MObjectArray.h>
#include <maya/MSelectionList.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Dag.h>
#include <mayahost/Log.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HostTestSupport.h"

using Names = std::vector<std::string>;

namespace {

// Stands for a component until the geometry layer has its own: the list keeps it as it is.
class OpaqueComponent : public mhost::Object {
 public:
  MFn::Type apiType() const override { return MFn::kMeshVertComponent; }
};

// For a shape type such as locator the returned object is the new transform above the shape, so
// the iterator test takes child(0) to reach the shape itself.
MObject dag(const char* type, const char* name, const MObject& parent = MObject::kNullObj) {
  return MFnDagNode().create(type, name, parent);
}

// Keeps list order, so a comparison against Names checks the order of the items as well as which
// ones are there.
Names namesOf(const MSelectionList& list) {
  MStringArray strings;
  list.getSelectionStrings(strings);
  Names out;
  for (unsigned int i = 0; i < strings.length(); ++i) out.push_back(mhost::str(strings[i]));
  return out;
}

// Reads into a fresh list at each call, so a listener can use it from inside a callback to see the
// selection as it stands at that moment.
Names active() {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  return namesOf(list);
}

// A registered active-list callback that runs a test's function.
struct Listener {
  // May stay empty; the listener then just counts its calls, as in the duplicate test.
  std::function<void()> onChange;
  int calls = 0;
  MCallbackId id = 0;
  // Static because the registry holds a plain function pointer and one data pointer; the data is
  // the Listener passed in by the constructor.
  static void call(void* data) {
    auto* self = static_cast<Listener*>(data);
    // Counted before onChange runs, so a nested call made from inside onChange finds this one
    // already included.
    ++self->calls;
    if (self->onChange) self->onChange();
  }
  // The registry keeps this object's address until the destructor runs, so a Listener has to stay
  // where it was constructed and must not be copied or moved.
  explicit Listener(mhost::CallbackKind kind = mhost::ActiveListModified) {
    id = mhost::CallbackRegistry::instance().add(kind, reinterpret_cast<void*>(&Listener::call), this);
  }
  // Deregistering at the end of the scope keeps later selection changes from calling into a
  // Listener that no longer exists.
  ~Listener() { mhost::CallbackRegistry::instance().remove(id); }
};

class SelectionTest : public ::testing::Test {
 protected:
  // The order matters: the selection is emptied before a test registers its listeners, so their
  // counts start at zero, and the log is cleared last so that the never-settling test finds just
  // its own warning.
  void SetUp() override {
    hosttest::freshScene();
    MGlobal::clearSelectionList();
    a_ = dag("transform", "a");
    b_ = dag("transform", "b", a_);
    c_ = dag("joint", "c");
    mhost::clearLog();
  }
  // b_ lies under a_, the other two at the top level. c_ is a joint, which lets the tests tell it
  // from a plain transform.
  MObject a_, b_, c_;
};

TEST_F(SelectionTest, ListsAddByNamePathAndPattern) {
  MSelectionList list;
  EXPECT_TRUE(list.add("b"));
  EXPECT_TRUE(list.add("|a|b"));  // already there: merged
  EXPECT_TRUE(list.add("a|b"));
  EXPECT_EQ(namesOf(list), (Names{"b"}));
  // A leading bar anchors the path at the top of the scene, and b sits under a, so nothing
  // matches.
  EXPECT_EQ(list.add("|b"), MS::kInvalidParameter);
  EXPECT_EQ(list.add("nothing"), MS::kInvalidParameter);
  EXPECT_EQ(list.add("world"), MS::kInvalidParameter);
  EXPECT_EQ(list.add(""), MS::kInvalidParameter);
  list.clear();
  // A second name beginning with a gives the pattern two matches; b must stay out of the result.
  dag("transform", "ab");
  EXPECT_TRUE(list.add("a*"));
  EXPECT_EQ(namesOf(list), (Names{"a", "ab"}));
  EXPECT_EQ(list.add("zz*"), MS::kInvalidParameter);
  MSelectionList byName;
  // The question mark stands for exactly one character, so ab matches and plain b does not.
  EXPECT_TRUE(MGlobal::getSelectionListByName("?b", byName));
  EXPECT_EQ(namesOf(byName), (Names{"ab"}));
}

TEST_F(SelectionTest, DagItemsAnswerWithPathsAndComponents) {
  MObject comp = mhost::objectHandle(std::make_shared<OpaqueComponent>());
  MDagPath pathB;
  MDagPath::getAPathTo(b_, pathB);
  MSelectionList list;
  // A path with a component and the same path without one count as different items, which is why
  // the length below is 2 after three adds.
  ASSERT_TRUE(list.add(pathB, comp));
  ASSERT_TRUE(list.add(pathB));
  ASSERT_TRUE(list.add(pathB, comp, true));  // the same item again: merged
  ASSERT_EQ(list.length(), 2u);
  MDagPath path;
  MObject got;
  ASSERT_TRUE(list.getDagPath(0, path, got));
  EXPECT_EQ(path.fullPathName(), "|a|b");
  EXPECT_EQ(got, comp);
  ASSERT_TRUE(list.getDagPath(1, path, got));
  // The second item has no component, so the call must reset got, which still holds comp from the
  // item before.
  EXPECT_TRUE(got.isNull());
  EXPECT_TRUE(list.hasItem(pathB, comp));
  EXPECT_TRUE(list.hasItem(b_));
  // The item follows its node when it moves.
  ASSERT_TRUE(mhost::reparent(mhost::nodeOf(b_), nullptr));
  ASSERT_TRUE(list.getDagPath(1, path));
  EXPECT_EQ(path.fullPathName(), "|b");
  MObject node;
  ASSERT_TRUE(list.getDependNode(1, node));
  EXPECT_EQ(node, b_);
  EXPECT_FALSE(list.getDagPath(2, path));
  MDagPath world;
  // The parent of a top-level node is the world, which a selection list refuses by path just as it
  // does by name.
  MDagPath::getAPathTo(MFnDagNode(a_).parent(0), world);
  EXPECT_FALSE(list.add(world));
}

TEST_F(SelectionTest, MergeStrategies) {
  MSelectionList ab, bc;
  ab.add(a_);
  ab.add(b_);
  bc.add(b_);
  bc.add(c_);
  // Each strategy works on its own copy of {a, b} and merges {b, c}. A normal merge adds c, XOR
  // drops the shared b and adds c, and removal takes out b while c, absent from the copy, has no
  // effect.
  MSelectionList normal = ab, xored = ab, removed = ab;
  normal.merge(bc);
  xored.merge(bc, MSelectionList::kXORWithList);
  removed.merge(bc, MSelectionList::kRemoveFromList);
  EXPECT_EQ(namesOf(normal), (Names{"a", "b", "c"}));
  EXPECT_EQ(namesOf(xored), (Names{"a", "c"}));
  EXPECT_EQ(namesOf(removed), (Names{"a"}));
  // Without merging an object may be listed twice.
  MSelectionList twice;
  // Adding by object keeps duplicates unless merging is asked for, unlike adding by name, where a
  // repeat is merged.
  twice.add(a_);
  twice.add(a_);
  EXPECT_EQ(twice.length(), 2u);
}

TEST_F(SelectionTest, ActiveListChangesFireTheCallbackOncePerChange) {
  Listener listener;
  Names seen;
  // Reads the active list from inside the callback, which proves that the list is already updated
  // when listeners are called.
  listener.onChange = [&] { seen = active(); };
  ASSERT_TRUE(MGlobal::selectByName("a", MGlobal::kReplaceList));
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(seen, (Names{"a"}));
  ASSERT_TRUE(MGlobal::selectByName("a", MGlobal::kAddToList));  // no change, no call
  EXPECT_EQ(listener.calls, 1);
  MSelectionList list;
  list.add(c_);
  MGlobal::setActiveSelectionList(list, MGlobal::kAddToList);
  EXPECT_EQ(active(), (Names{"a", "c"}));
  list.clear();
  list.add(b_);
  MGlobal::setActiveSelectionList(list, MGlobal::kAddToHeadOfList);
  EXPECT_EQ(active(), (Names{"b", "a", "c"}));
  // The list now holds b and a. XOR against the active {b, a, c} removes both and leaves c.
  list.add(a_);
  MGlobal::setActiveSelectionList(list, MGlobal::kXORWithList);
  EXPECT_EQ(active(), (Names{"c"}));
  list.clear();
  list.add(c_);
  MGlobal::setActiveSelectionList(list, MGlobal::kRemoveFromList);
  EXPECT_EQ(active(), Names{});
  // One call for each real change so far: replace, add, add to head, XOR and remove. The repeated
  // add of a made no difference and is not counted.
  EXPECT_EQ(listener.calls, 5);
  MGlobal::clearSelectionList();  // already empty
  EXPECT_EQ(listener.calls, 5);
  EXPECT_FALSE(MGlobal::selectByName("missing"));
  EXPECT_EQ(listener.calls, 5);
  // Deleting a selected node takes it out of the list, and that is a change.
  MGlobal::selectByName("c", MGlobal::kReplaceList);
  ASSERT_TRUE(mhost::Scene::current().deleteNode(mhost::nodeOf(c_)));
  EXPECT_EQ(active(), Names{});
  // Selecting c was the sixth call and deleting its node the seventh.
  EXPECT_EQ(listener.calls, 7);
  MObjectArray sets;
  EXPECT_TRUE(MGlobal::getAssociatedSets(list, sets));
  EXPECT_EQ(sets.length(), 0u);
}

TEST_F(SelectionTest, ACallbackThatChangesTheSelectionIsCalledAgainFromInside) {
  // The duplicate guard's pattern: the callback trims the list, which fires again at once.
  Listener trimmer;
  // Registered after the trimmer, so it is called after it in each round.
  Listener observer;
  std::vector<Names> observed;
  trimmer.onChange = [&] {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    MSelectionList keep;
    MObject o;
    for (unsigned int i = 0; i < list.length(); ++i) {
      list.getDependNode(i, o);
      // Dropping joints turns {a, c} into {a}. On the nested call the kept list equals the active
      // one, so setting it changes nothing and the recursion ends after two calls.
      if (!o.hasFn(MFn::kJoint)) keep.add(o);
    }
    MGlobal::setActiveSelectionList(keep);
  };
  observer.onChange = [&] { observed.push_back(active()); };
  MSelectionList list;
  list.add(a_);
  list.add(c_);
  MGlobal::setActiveSelectionList(list);
  EXPECT_EQ(active(), (Names{"a"}));
  EXPECT_EQ(trimmer.calls, 2);
  // The nested round ran inside the trimmer, before the observer's outer call.
  EXPECT_EQ(observed, (std::vector<Names>{{"a"}, {"a"}}));
}

TEST_F(SelectionTest, ACallbackThatNeverSettlesIsStoppedWithAWarning) {
  Listener toggler;
  toggler.onChange = [&] {
    MSelectionList list;
    list.add(mhost::objectHandle(mhost::nodeOf(a_)->shared_from_this()));
    // XOR with a_ changes the list at every call, adding a and then removing it again, so this
    // callback would go on without end.
    MGlobal::setActiveSelectionList(list, MGlobal::kXORWithList);
  };
  MGlobal::selectByName("b");
  // Pins the host's limit: after 32 calls it stops calling back and logs one warning.
  EXPECT_EQ(toggler.calls, 32);
  EXPECT_EQ(
      mhost::loggedTexts(mhost::MessageKind::Warning),
      Names{"The selection changed callbacks kept changing the selection; they were not called again."});
}

TEST_F(SelectionTest, BeforeDuplicateCallbacksRunWhenTheDuplicateAsks) {
  Listener before(mhost::BeforeDuplicate);
  // Listens for the default kind, ActiveListModified, to show that a notice of one kind does not
  // reach listeners of another.
  Listener changed;
  mhost::notifyBeforeDuplicate();
  EXPECT_EQ(before.calls, 1);
  EXPECT_EQ(changed.calls, 0);
}

TEST_F(SelectionTest, SelectionIteratorFiltersInListOrder) {
  MObject plainLocator = MFnDagNode(dag("locator", "spotShape")).child(0);
  MSelectionList list;
  // The list order is joint, locator shape, transform. The kTransform filter passes the joint,
  // since a joint is a kind of transform, and skips the shape between them.
  list.add(c_);
  list.add(plainLocator);
  list.add(a_);
  Names dagItems;
  for (MItSelectionList it(list, MFn::kTransform); !it.isDone(); it.next()) {
    MDagPath path;
    ASSERT_TRUE(it.getDagPath(path));
    EXPECT_EQ(it.itemType(), MItSelectionList::kDagSelectionItem);
    dagItems.push_back(mhost::str(path.partialPathName()));
  }
  EXPECT_EQ(dagItems, (Names{"c", "a"}));
  // Without a filter the iterator starts at the first item, whatever its type.
  MItSelectionList all(list);
  MObject first;
  ASSERT_TRUE(all.getDependNode(first));
  EXPECT_EQ(first, c_);
}

}  // namespace
