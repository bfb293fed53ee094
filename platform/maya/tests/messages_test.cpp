// Messages: node and DAG messages, the save message numbers of each host version, the save, open and new sequences,
// callback order and removal while a message is being sent, conditions.

#include <maya/MConditionMessage.h>
#include <maya/MDGMessage.h>
#include <maya/MDagMessage.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MModelMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayahost/Messages.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Selection.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

#include "HostTestSupport.h"

namespace {

using mhost::CallbackKind;

// ---- numbering ----

struct Numbering {
  // The host version the three numbers below belong to. It is also what failure output prints and
  // what the test name ends in.
  int apiVersion;
  // Raw message numbers of the save check, the before-save and the after-save message in that
  // version.
  int check, before, after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Numbering& n, std::ostream* os) {
  *os << n.apiVersion;
}

class SaveMessageNumbers : public ::testing::TestWithParam<Numbering> {};

// The three numbers are turned into kinds, and the check is also turned back into its number, so a
// table that is right in one direction alone fails here.
TEST_P(SaveMessageNumbers, EachVersionReadsItsOwnNumbersOnly) {
  const Numbering& n = GetParam();
  EXPECT_EQ(mhost::sceneMessageKind(n.check, n.apiVersion), mhost::SceneBeforeSaveCheck);
  EXPECT_EQ(mhost::sceneMessageKind(n.before, n.apiVersion), mhost::SceneBeforeSave);
  EXPECT_EQ(mhost::sceneMessageKind(n.after, n.apiVersion), mhost::SceneAfterSave);
  EXPECT_EQ(mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, n.apiVersion), n.check);
  // The other numbering's check message means nothing here.
  int otherCheck = n.check == 30 ? 32 : 30;
  // With 201400 the check is 32, so 30 is tried and must be invalid; with the four older versions
  // it is the other way round.
  EXPECT_EQ(mhost::sceneMessageKind(otherCheck, n.apiVersion), mhost::InvalidCallbackKind);
  // Open and new did not move.
  EXPECT_EQ(mhost::sceneMessageKind(MSceneMessage::kAfterOpen, n.apiVersion), mhost::SceneAfterOpen);
}

// The numbers change between 201300 and 201400, where each of the three goes up by two: 30, 9, 10
// become 32, 11, 12. Both sides of that step are listed so that a shifted boundary is caught.
INSTANTIATE_TEST_SUITE_P(HostVersions, SaveMessageNumbers,
                         ::testing::Values(Numbering{201000, 30, 9, 10}, Numbering{201104, 30, 9, 10},
                                           Numbering{201204, 30, 9, 10}, Numbering{201300, 30, 9, 10},
                                           Numbering{201400, 32, 11, 12}),
                         [](const ::testing::TestParamInfo<Numbering>& info) {
                           // GoogleTest accepts just letters, digits and underscores in this
                           // suffix and needs it unique, hence a plain form such as Api201400.
                           return "Api" + std::to_string(info.param.apiVersion);
                         });

// ---- a save guarded by plug-ins built for 2013 and for 2014 ----

struct BuildCase {
  int apiVersion;
  // Used to load the plug-in, to unload it again and as the test's name suffix, so it must also be
  // a valid identifier.
  const char* plugin;
  // The exact Info text expected in the log once the plug-in has been loaded.
  const char* numbers;
};

void PrintTo(const BuildCase& c, std::ostream* os) {
  *os << c.plugin;
}

class GuardedSave : public ::testing::TestWithParam<BuildCase> {};

// Runs three saves through one loaded plug-in: one allowed, one refused by the check, one whose
// write fails. The plug-in and the write callback log to the same place, so the log shows their
// relative order.
TEST_P(GuardedSave, CheckBeforeAndAfterRunInOrderAndAFalseCheckCancels) {
  const BuildCase& c = GetParam();
  // Kept so that the emulated version can be put back at the end; it is state shared with the
  // other tests of the process.
  int previous = mhost::emulatedApiVersion();
  // Set before the plug-in is loaded, because the text logged at load time is compared with the
  // numbers of this version.
  ASSERT_TRUE(mhost::setEmulatedApiVersion(c.apiVersion));
  hosttest::freshScene();
  mhost::PluginRecord* plugin = nullptr;
  ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin(c.plugin), &plugin));
  // The lookup is by the plain symbol name, so the plug-in must export this function unmangled,
  // and the cast must match its real signature since nothing checks it.
  auto allowSave = reinterpret_cast<void (*)(int)>(dlsym(plugin->handle, "saveProbeAllowSave"));
  ASSERT_NE(allowSave, nullptr);
  // The whole list is compared, so this line has to be the single Info message in the log at this
  // point.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), std::vector<std::string>{c.numbers});

  int writes = 0;
  // Stands in for the file writer. The log entry shows when it ran, the counter shows whether it
  // ran at all.
  auto write = [&writes] {
    mhost::logMessage(mhost::MessageKind::Info, "write");
    ++writes;
    return MStatus(MS::kSuccess);
  };
  mhost::clearLog();
  // Starts as true so that the check for false below proves that the call sets it.
  bool cancelled = true;
  EXPECT_TRUE(mhost::saveWithMessages(write, &cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info),
            (std::vector<std::string>{"save check", "before save", "write", "after save"}));

  allowSave(0);
  mhost::clearLog();
  // A refused save gives a failing status and also sets the flag. The count stays at 1 and the log
  // ends after the check, so neither the write nor the before and after messages ran.
  EXPECT_FALSE(mhost::saveWithMessages(write, &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), std::vector<std::string>{"save check"});

  // A failed write still gets its after-save, and the failure is the result.
  allowSave(1);
  mhost::clearLog();
  // The flag is still true from the refused save and must be reset: a failed write is a failure,
  // not a cancellation.
  EXPECT_FALSE(mhost::saveWithMessages([] { return MStatus(MS::kFailure); }, &cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info),
            (std::vector<std::string>{"save check", "before save", "after save"}));

  // Unloading must leave no callback registered and log no warning.
  EXPECT_TRUE(mhost::unloadPlugin(c.plugin));
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty());
  EXPECT_TRUE(mhost::CallbackRegistry::instance().all().empty());
  // A previous value of 0 is replaced by the version the test was compiled against.
  mhost::setEmulatedApiVersion(previous ? previous : MAYA_API_VERSION);
}

INSTANTIATE_TEST_SUITE_P(Builds, GuardedSave,
                         ::testing::Values(BuildCase{201300, "saveProbe2013", "save messages 30 9 10"},
                                           BuildCase{201400, "saveProbe2014", "save messages 32 11 12"}),
                         [](const ::testing::TestParamInfo<BuildCase>& info) {
                           return std::string(info.param.plugin);
                         });

// ---- registration ----

std::vector<std::string> calls;

// Callbacks here are plain functions without captures, so they leave their trace in one shared
// list, whose order the tests compare.
void record(const std::string& what) {
  calls.push_back(what);
}
void basicA(void*) {
  record("A");
}
void basicB(void*) {
  record("B");
}
// A check callback answers through the pointer, not through a return value; true lets the save go
// on.
void checkTrue(bool* ret, void*) {
  record("check");
  *ret = true;
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    calls.clear();
  }
  // The registry is shared by the whole process, so a callback left behind would also run in later
  // tests. One test calls this itself between its rounds.
  void TearDown() override { hosttest::removeAllCallbacks(); }
};

TEST_F(MessagesTest, WrongKindsOfRegistrationAreRefused) {
  MStatus s;
  // The save check needs a callback that can answer, so the plain form is refused for it; the next
  // case is the reverse mismatch. A refusal gives id 0 together with kInvalidParameter.
  EXPECT_EQ(MSceneMessage::addCallback(MSceneMessage::kBeforeSaveCheck, basicA, nullptr, &s), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSave, checkTrue, nullptr, &s), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(MSceneMessage::addCallback(static_cast<MSceneMessage::Message>(77), basicA, nullptr, &s), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(MModelMessage::addCallback(MModelMessage::kActiveListModified, nullptr, nullptr, &s), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(MConditionMessage::addConditionCallback(
                "noSuchCondition", [](bool, void*) {}, nullptr, &s),
            0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
  // None of the refused calls may leave an entry behind, and removing an id that was not handed
  // out must fail.
  EXPECT_TRUE(mhost::CallbackRegistry::instance().all().empty());
  EXPECT_FALSE(MMessage::removeCallback(12345));
}

// Each message class reaches its own callbacks, in the order they were added, with client data.
struct Route {
  const char* name;
  // A plain function pointer, so the lambdas in the table convert to it only as long as they
  // capture nothing.
  MCallbackId (*add)(MMessage::MBasicFunction fn, void* data);
  void (*send)();
};

const Route kRoutes[] = {
    {"beforeNew",
     [](MMessage::MBasicFunction f, void* d) {
       return MSceneMessage::addCallback(MSceneMessage::kBeforeNew, f, d);
     },
     [] { mhost::fireSceneMessage(mhost::SceneBeforeNew); }},
    {"afterOpen",
     [](MMessage::MBasicFunction f, void* d) {
       return MSceneMessage::addCallback(MSceneMessage::kAfterOpen, f, d);
     },
     [] { mhost::fireSceneMessage(mhost::SceneAfterOpen); }},
    {"activeList",
     [](MMessage::MBasicFunction f, void* d) {
       return MModelMessage::addCallback(MModelMessage::kActiveListModified, f, d);
     },
     mhost::notifyActiveListChanged},
    {"beforeDuplicate",
     [](MMessage::MBasicFunction f, void* d) { return MModelMessage::addBeforeDuplicateCallback(f, d); },
     mhost::notifyBeforeDuplicate},
};

TEST_F(MessagesTest, EachMessageReachesOnlyItsCallbacksInOrder) {
  for (const Route& r : kRoutes) {
    // The address of each string is the client data, so both must outlive their callbacks.
    std::string first = std::string(r.name) + "1";
    std::string second = std::string(r.name) + "2";
    auto named = [](void* data) { record(*static_cast<std::string*>(data)); };
    ASSERT_NE(r.add(named, &first), 0u);
    ASSERT_NE(r.add(named, &second), 0u);
    // Drops whatever was recorded during registration, so that just the send is compared.
    calls.clear();
    r.send();
    EXPECT_EQ(calls, (std::vector<std::string>{first, second})) << r.name;
    // Removes the callbacks before the strings they point to go out of scope, and gives the next
    // route an empty registry.
    TearDown();
  }
}

// Ids live at namespace scope because the callbacks that use them cannot capture. Zero means not
// registered, and the test resets all three first.
MCallbackId idB = 0;
MCallbackId idLate = 0;
MCallbackId seenId = 0;

// Runs ahead of B and removes it while the message is still being sent. It also notes its own id,
// which can be asked for during the call.
void removesB(void*) {
  record("A");
  seenId = MMessage::currentCallbackId();
  MMessage::removeCallback(idB);
}

void addsLate(void*) {
  record("C");
  // Registers one time only; without the guard the second send would add another callback.
  if (!idLate)
    idLate = MModelMessage::addCallback(MModelMessage::kActiveListModified, [](void*) { record("late"); });
}

TEST_F(MessagesTest, CallbacksAddedOrRemovedWhileAMessageIsSentWaitForTheNextOne) {
  idB = idLate = seenId = 0;
  MCallbackId idA = MModelMessage::addCallback(MModelMessage::kActiveListModified, removesB);
  idB = MModelMessage::addCallback(MModelMessage::kActiveListModified, basicB);
  MModelMessage::addCallback(MModelMessage::kActiveListModified, addsLate);
  mhost::notifyActiveListChanged();
  // B was removed before its turn and is skipped in this very send, while the callback added by C
  // is not yet called.
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(seenId, idA);
  MStatus outside;
  // With no callback running there is no current id: the result is 0 and the status is a failure.
  EXPECT_EQ(MMessage::currentCallbackId(&outside), 0u);
  EXPECT_FALSE(outside);
  calls.clear();
  mhost::notifyActiveListChanged();
  // The late callback now runs after the older ones. The repeated removal of B finds nothing and
  // disturbs nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "C", "late"}));
}

TEST_F(MessagesTest, AThrowingCallbackIsReportedAndTheOthersStillRun) {
  MModelMessage::addBeforeDuplicateCallback([](void*) { throw std::runtime_error("boom"); });
  MModelMessage::addBeforeDuplicateCallback(basicB);
  mhost::notifyBeforeDuplicate();
  EXPECT_EQ(calls, std::vector<std::string>{"B"});
  // The exception stays inside the send and becomes exactly one logged error.
  ASSERT_EQ(mhost::loggedTexts(mhost::MessageKind::Error).size(), 1u);
}

// Three checks are registered and the second says no, so the third leaves no entry and the overall
// answer is false.
TEST_F(MessagesTest, TheFirstFalseCheckStopsTheOtherChecks) {
  MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, checkTrue);
  MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, [](bool* ret, void*) {
    record("no");
    *ret = false;
  });
  MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, checkTrue);
  EXPECT_FALSE(mhost::runSaveCheck());
  EXPECT_EQ(calls, (std::vector<std::string>{"check", "no"}));
}

TEST_F(MessagesTest, OpenAndNewAreFramedByTheirMessages) {
  auto add = [](MSceneMessage::Message m, const char* text) {
    // Client data is a non-const void pointer, hence the cast. The texts are string literals, so
    // they outlive the callbacks, which only read them.
    MSceneMessage::addCallback(
        m, [](void* d) { record(static_cast<const char*>(d)); }, const_cast<char*>(text));
  };
  add(MSceneMessage::kBeforeOpen, "beforeOpen");
  add(MSceneMessage::kAfterOpen, "afterOpen");
  add(MSceneMessage::kBeforeNew, "beforeNew");
  add(MSceneMessage::kAfterNew, "afterNew");
  // The read fails on purpose: the after-open message is still sent, and the failure is what the
  // call returns.
  EXPECT_FALSE(mhost::openWithMessages([] {
    record("read");
    return MStatus(MS::kFailure);
  }));
  // Made so that the new scene has something to clear: this node must be gone afterwards, while
  // time1 must exist.
  hosttest::create("transform", "leftOver");
  mhost::newSceneWithMessages();
  EXPECT_EQ(calls, (std::vector<std::string>{"beforeOpen", "read", "afterOpen", "beforeNew", "afterNew"}));
  EXPECT_EQ(mhost::Scene::current().findNode("leftOver"), nullptr);
  EXPECT_NE(mhost::Scene::current().findNode("time1"), nullptr);
}

// ---- node and DAG messages ----

void recordNode(MObject& node, void* tag) {
  // The name is read while the callback runs, so for a removed node this also shows that it is
  // still intact at that moment.
  record(std::string(static_cast<const char*>(tag)) + " " + MFnDependencyNode(node).name().asChar());
}

// Both paths are taken during the message. A top-level node has an empty parent path, which gives
// a text such as "removed |b / ".
void recordParenting(MDagPath& child, MDagPath& parent, void* tag) {
  record(std::string(static_cast<const char*>(tag)) + " " + child.fullPathName().asChar() + " / " +
         parent.fullPathName().asChar());
}

void recordDagChange(MDagMessage::DagMessage message, MDagPath& child, MDagPath& parent, void*) {
  // Indexed by the message value, so the order must follow the enum's values 0 to 3; other values
  // are recorded as "other".
  static const char* const kNames[] = {"parentAdded", "parentRemoved", "childAdded", "childRemoved"};
  record(std::string(message >= 0 && message < 4 ? kNames[message] : "other") + " " +
         child.fullPathName().asChar() + " / " + parent.fullPathName().asChar());
}

TEST_F(MessagesTest, NodeMessagesNameEveryNodeOfTheirTypeMadeOrDeleted) {
  MDGMessage::addNodeAddedCallback(recordNode, kDefaultNodeType, const_cast<char*>("added"));
  MDGMessage::addNodeAddedCallback(recordNode, "transform", const_cast<char*>("addedTransform"));
  // Registered before the general removal callback, which is why the joint's text comes first for
  // the bone below.
  MDGMessage::addNodeRemovedCallback(recordNode, "joint", const_cast<char*>("removedJoint"));
  MDGMessage::addNodeRemovedCallback(recordNode, kDefaultNodeType, const_cast<char*>("removed"));
  MFnDagNode dag;
  const MObject group = dag.create("transform", "group");
  dag.create("joint", "bone", group);  // a joint is a transform
  // Not a transform, so just the callback for the default type hears of it.
  hosttest::create("animCurveTL", "plain");
  EXPECT_EQ(calls, (std::vector<std::string>{"added group", "addedTransform group", "added bone",
                                             "addedTransform bone", "added plain"}));
  calls.clear();
  // A deleted group takes what lies below it; each node is still readable in its message.
  ASSERT_TRUE(MGlobal::executeCommand("delete group"));
  // The group is reported before the bone below it, and the joint callback stays silent for the
  // group.
  EXPECT_EQ(calls, (std::vector<std::string>{"removed group", "removedJoint bone", "removed bone"}));
  calls.clear();
  mhost::newSceneWithMessages();
  // Searched for instead of comparing the whole list, since a new scene may remove and add other
  // nodes as well.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "removed plain"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "added time1"), calls.end());
  MStatus s;
  EXPECT_EQ(MDGMessage::addNodeAddedCallback(nullptr, kDefaultNodeType, nullptr, &s), 0u);
  EXPECT_EQ(s, MS::kInvalidParameter);
}

TEST_F(MessagesTest, DagMessagesFollowEveryParentingChange) {
  MFnDagNode dag;
  const MObject a = dag.create("transform", "a");
  MObject b = dag.create("transform", "b");
  // Added after a and b exist, so their own creation leaves no entries.
  MDagMessage::addParentAddedCallback(recordParenting, const_cast<char*>("added"));
  MDagMessage::addParentRemovedCallback(recordParenting, const_cast<char*>("removed"));
  // A new node hears of its first parent.
  dag.create("transform", "c", b);
  EXPECT_EQ(calls, (std::vector<std::string>{"added |b|c / |b"}));
  calls.clear();
  // A reparenting: the old parent goes (the child's path still through it), the new one comes.
  ASSERT_TRUE(MFnDagNode(a).addChild(b));
  // Only b is reported. Its child c keeps the same parent, though its full path changes too.
  EXPECT_EQ(calls, (std::vector<std::string>{"removed |b / ", "added |a|b / |a"}));
  calls.clear();
  const MCallbackId all = MDagMessage::addAllDagChangesCallback(recordDagChange);
  ASSERT_TRUE(MGlobal::executeCommand("parent -w b"));
  // Moving b to the world is one removal and one addition. In each step the specific callback is
  // followed by two calls of the general one, from the parent's and from the child's side.
  EXPECT_EQ(calls, (std::vector<std::string>{"removed |a|b / |a", "parentRemoved |a|b / |a", "childRemoved |a|b / |a",
                                             "added |b / ", "parentAdded |b / ", "childAdded |b / "}));
  calls.clear();
  MMessage::removeCallback(all);
  // A deleted node loses its parent, and the nodes below it theirs.
  ASSERT_TRUE(MGlobal::executeCommand("delete b"));
  // The lowest node goes first, so the path of c still leads through b when it is reported.
  EXPECT_EQ(calls, (std::vector<std::string>{"removed |b|c / |b", "removed |b / "}));
}

TEST_F(MessagesTest, ConditionCallbacksRunOnlyWhenTheStateChanges) {
  mhost::declareCondition("testCondition", false);
  MConditionMessage::addConditionCallback("testCondition",
                                          [](bool state, void*) { record(state ? "on" : "off"); });
  // Setting true twice succeeds both times but records a single "on"; going back to false records
  // "off".
  EXPECT_TRUE(mhost::setConditionState("testCondition", true));
  EXPECT_TRUE(mhost::setConditionState("testCondition", true));
  EXPECT_TRUE(MConditionMessage::getConditionState("testCondition"));
  EXPECT_TRUE(mhost::setConditionState("testCondition", false));
  EXPECT_EQ(calls, (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(mhost::setConditionState("unknownCondition", true), MS::kInvalidParameter);
  MStatus s;
  // An unknown name reads as false, so the status is needed to tell it from a condition that is
  // off.
  EXPECT_FALSE(MConditionMessage::getConditionState("unknownCondition", &s));
  EXPECT_EQ(s, MS::kInvalidParameter);
  MStringArray names;
  MConditionMessage::getConditionNames(names);
  bool hasPlayingBack = false;
  // Looks for a condition this test did not declare itself, wherever it stands in the list.
  for (unsigned int i = 0; i < names.length(); ++i) hasPlayingBack |= names[i] == "playingBack";
  EXPECT_TRUE(hasPlayingBack);
}

}  // namespace
