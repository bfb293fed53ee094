// The load and unload of a registration table, run in-process on a small table of test rows:
// order, the renderer and context-command rules, the callbacks reaching their handlers, and what
// a failed load or unload leaves behind.

#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "plugin/PluginEntry.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMessage.h>
#include <maya/MPxTransform.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MViewportRenderer.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Messages.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>
#include <physxstub/Stub.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using throng::HostEvent;
using throng::NodeKind;
using throng::Registration;

// What the handlers saw, in order.
Lines gEvents;
// The answer onCheck hands to the host. A test that sets it to false leaves it so, and SetUp puts
// it back to true for the next one.
bool gSaveAllowed = true;

// Records the event before it answers, so a refused save still leaves its "check" in gEvents.
void onCheck(bool* answer) {
  gEvents.push_back("check");
  *answer = gSaveAllowed;
}
void onBeforeSave() {
  gEvents.push_back("before save");
}
void onAfterSave() {
  gEvents.push_back("after save");
}
void onSelection() {
  gEvents.push_back("selection");
}
// std::to_string prints a double with six decimals, so a change to frame 7 is recorded as "time
// 7.000000". The expected lists spell the number that way.
void onTime(const MTime& time) {
  gEvents.push_back("time " + std::to_string(time.value()));
}
void onForceUpdate() {
  gEvents.push_back("force update");
}
void onDuplicate() {
  gEvents.push_back("duplicate");
}
void onPlayback(bool state) {
  gEvents.push_back(state ? "playing" : "stopped");
}

struct PlainNode : public MPxNode {
  static void* creator() { return new PlainNode; }
};
// Rows of NodeKind::kTransform are registered as transforms, so their creator has to make an
// MPxTransform; PlainNode would not do here.
struct PlainTransform : public MPxTransform {
  static void* creator() { return new PlainTransform; }
};
// Commands and contexts are only registered here, never run.
void* noCommand() {
  // The rows need a real function even though it makes nothing: a null creator would mark the row
  // as not built, and the load would skip it.
  return nullptr;
}

// A renderer that draws nothing and succeeds at every step. What matters is the name given to the
// base class, because the tests find the renderer in the host by it.
struct TestRenderer : public MViewportRenderer {
  explicit TestRenderer(const MString& name) : MViewportRenderer(name) {}
  MStatus initialize() override { return MS::kSuccess; }
  MStatus uninitialize() override { return MS::kSuccess; }
  MStatus render(const MRenderingInfo&) override { return MS::kSuccess; }
  bool nativelySupports(RenderingAPI, float) override { return true; }
  bool override(RenderingOverride) override { return false; }
};
// The name must equal the name in the renderer's row, since the tests look up the same text in the
// host and in the loader's rows.
MViewportRenderer* makeFirstView() {
  return new TestRenderer("loaderTestFirstView");
}
MViewportRenderer* makeSecondView() {
  return new TestRenderer("loaderTestSecondView");
}

// Table order and unload order differ on purpose: LoaderTestNode comes first in the table but has
// unload order 2, while LoaderTestTransform has 1 and so leaves first. The two rows with null
// creators must be skipped, which leaves 14 of the 16 rows to register. Changing a type id, a name
// or an unload order here also changes what the failure tests below expect.
const Registration kRows[] = {
    throng::nodeTypeRow("LoaderTestNode", NodeKind::kDependency, 0x70301, 2, PlainNode::creator,
                        throng::emptyInitialize),
    throng::nodeTypeRow("LoaderTestNotBuilt", NodeKind::kLocator, 0x70303, 3, nullptr, nullptr),
    throng::nodeTypeRow("LoaderTestTransform", NodeKind::kTransform, 0x70302, 1, PlainTransform::creator,
                        throng::emptyInitialize),
    throng::commandRow("loaderTestCmd", false, 101, noCommand, nullptr),
    throng::commandRow("loaderTestNotBuiltCmd", true, 102, nullptr, nullptr),
    throng::rendererRow("loaderTestFirstView", 301, makeFirstView, "First view failed."),
    throng::rendererRow("loaderTestSecondView", 302, makeSecondView, "Second view failed."),
    throng::contextCommandRow("loaderTestContext", 401, noCommand),
    throng::checkCallbackRow("onCheck", HostEvent::kBeforeSaveCheck, 501, onCheck),
    throng::basicCallbackRow("onBeforeSave", HostEvent::kBeforeSave, 502, onBeforeSave),
    throng::basicCallbackRow("onAfterSave", HostEvent::kAfterSave, 503, onAfterSave),
    throng::basicCallbackRow("onSelection", HostEvent::kSelectionChanged, 504, onSelection),
    throng::timeCallbackRow("onTime", HostEvent::kTimeChange, 505, onTime),
    throng::basicCallbackRow("onForceUpdate", HostEvent::kForceUpdate, 506, onForceUpdate),
    throng::basicCallbackRow("onDuplicate", HostEvent::kBeforeDuplicate, 507, onDuplicate),
    throng::stateCallbackRow("onPlayback", HostEvent::kPlaybackCondition, 508, onPlayback),
};

// Turns the names into strings so that comparisons go by text and not by the address of a literal.
Lines namesOf(const std::vector<const Registration*>& rows) {
  Lines names;
  for (const Registration* r : rows) names.push_back(r->name);
  return names;
}

class PluginLoaderTest : public ::testing::Test {
 protected:
  // Gives each test an empty scene, log and event list, and a plug-in record of its own to load
  // into.
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    gEvents.clear();
    gSaveAllowed = true;
    plugin_ = mhost::makeInProcessPlugin("loaderTest");
    // The numbers of the host this process plays.
    const int api = mhost::messageApiVersion();
    // The save messages have different numbers in different host versions, so they are asked of
    // the running host and not taken from constants compiled into this test.
    numbers_ = {mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                mhost::sceneMessageNumber(mhost::SceneAfterSave, api)};
    // The baseline for anyRowRegistered, which takes a changed total as a sign that the loader's
    // callbacks are still there.
    callbacksBefore_ = mhost::CallbackRegistry::instance().all().size();
  }
  // Retires the plug-in whatever state the test left it in. The squatter is null in tests that
  // never made one, and also after the failure test, which retires its own.
  void TearDown() override {
    mhost::retireInProcessPlugin(plugin_);
    if (squatter_.isNull()) return;
    mhost::retireInProcessPlugin(squatter_);
  }
  // Makes a second plug-in that can take a name or type id before the loader does. The object is
  // kept in squatter_ so that it can be retired later.
  MFnPlugin squatter() {
    squatter_ = mhost::makeInProcessPlugin("loaderTestSquatter");
    return MFnPlugin(squatter_);
  }
  // Node types and commands count only when this test's plug-in owns them, so a squatter holding
  // the same name is ignored. Renderers are matched by name alone, whoever registered them, and
  // callbacks by their total number.
  bool anyRowRegistered() const {
    const mhost::PluginRecord* plugin = mhost::pluginOf(plugin_);
    const mhost::Registry& registry = mhost::Registry::instance();
    for (const mhost::NodeClass* c : registry.classes()) {
      if (c->plugin == plugin) return true;
    }
    for (const mhost::CommandRecord* c : registry.commands()) {
      if (c->plugin == plugin) return true;
    }
    return mhost::findViewportRenderer("loaderTestFirstView") ||
           mhost::findViewportRenderer("loaderTestSecondView") ||
           mhost::CallbackRegistry::instance().all().size() != callbacksBefore_;
  }
  throng::RegistrationTable table() const { return {kRows, std::size(kRows)}; }

  MObject plugin_, squatter_;
  throng::SaveMessageNumbers numbers_;
  size_t callbacksBefore_ = 0;
};

TEST_F(PluginLoaderTest, RegistersTheBuiltRowsInOrderAndUnregistersThemInUnloadOrder) {
  throng::PluginLoader loader(table(), numbers_);
  ASSERT_TRUE(loader.load(plugin_));
  EXPECT_EQ(namesOf(loader.registeredRows()),
            Lines({"LoaderTestNode", "LoaderTestTransform", "loaderTestCmd", "loaderTestFirstView",
                   "loaderTestSecondView", "loaderTestContext", "onCheck", "onBeforeSave", "onAfterSave",
                   "onSelection", "onTime", "onForceUpdate", "onDuplicate", "onPlayback"}));
  EXPECT_EQ(mhost::pluginOf(plugin_)->nodeTypes, Lines({"LoaderTestNode", "LoaderTestTransform"}));
  EXPECT_EQ(mhost::pluginOf(plugin_)->vendor, "Quillmere");
  EXPECT_GT(physxstub::liveObjectCount(), 0);

  // Transform types get the plug-in's matrix class.
  MObject node = MFnDependencyNode().create("LoaderTestTransform");
  auto* transform = dynamic_cast<MPxTransform*>(MFnDependencyNode(node).userNode());
  ASSERT_NE(transform, nullptr);
  EXPECT_NE(dynamic_cast<throng::HrdNodeMatrix*>(transform->transformationMatrixPtr()), nullptr);

  // Without this, messages from the load would mix with the unload's, and the exact comparison
  // below would fail.
  mhost::clearLog();
  ASSERT_TRUE(loader.unload(plugin_));
  EXPECT_EQ(loader.registeredRows().size(), 0u);
  EXPECT_FALSE(anyRowRegistered());
  EXPECT_EQ(physxstub::liveObjectCount(), 0);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), Lines({"Shutdown PhysX."}));
  EXPECT_EQ(mhost::pluginOf(plugin_)->vendor, "Unknown");
}

TEST_F(PluginLoaderTest, LoadAndUnloadPutTheCreationTemplateBackToItsEmptyState) {
  MObject stale = MFnDependencyNode().create("transform");
  auto& creation = throng::agentCreationTemplate;
  // Sets each checked field to something other than its empty value; for inertiaFactor that value
  // is 1, not 0. It runs before the load and again before the unload, because the load has already
  // cleared the first round.
  const auto dirty = [&creation, &stale] {
    creation.armed = 1;
    creation.agentNumber = 77;
    creation.rootJoint = stale;
    creation.inertiaFactor = 0.2f;
  };
  const auto isEmpty = [&creation] {
    return creation.armed == 0 && creation.agentNumber == 0 && creation.rootJoint.isNull() &&
           creation.inertiaFactor == 1.0f;
  };
  throng::PluginLoader loader(table(), numbers_);
  dirty();
  ASSERT_TRUE(loader.load(plugin_));
  EXPECT_TRUE(isEmpty());
  dirty();
  ASSERT_TRUE(loader.unload(plugin_));
  EXPECT_TRUE(isEmpty());
}

TEST_F(PluginLoaderTest, EachCallbackReachesItsHandlerWithWhatItNeeds) {
  throng::PluginLoader loader(table(), numbers_);
  ASSERT_TRUE(loader.load(plugin_));

  mhost::changeTime(MTime(7.0, MTime::uiUnit()));
  EXPECT_EQ(gEvents, Lines({"time 7.000000", "force update"}));

  // A command that moves the time only to evaluate the scene holds the frame driver.
  gEvents.clear();
  {
    // The hold lasts until the end of this block. While it lives, a time change reaches neither
    // the time handler nor the force-update handler.
    const throng::FrameDriverHold hold;
    mhost::changeTime(MTime(8.0, MTime::uiUnit()));
  }
  EXPECT_EQ(gEvents, Lines());

  gEvents.clear();
  MObject node = MFnDependencyNode().create("LoaderTestNode");
  MSelectionList list;
  list.add(node);
  mhost::setActiveSelection(list);
  mhost::notifyBeforeDuplicate();
  EXPECT_EQ(gEvents, Lines({"selection", "duplicate"}));

  gEvents.clear();
  bool cancelled = false;
  // The lambda stands in for writing the file. The allowed save records check, before save and
  // after save; the refused one stops after its check, which gives the four entries expected
  // below.
  EXPECT_TRUE(mhost::saveWithMessages([] { return MStatus(MS::kSuccess); }, &cancelled));
  gSaveAllowed = false;
  EXPECT_FALSE(mhost::saveWithMessages([] { return MStatus(MS::kSuccess); }, &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(gEvents, Lines({"check", "before save", "after save", "check"}));

  gEvents.clear();
  // Start and end are the same frame, so exactly one time change falls between the two playback
  // states.
  mhost::playRange(MTime(1.0, MTime::uiUnit()), MTime(1.0, MTime::uiUnit()));
  EXPECT_EQ(gEvents, Lines({"playing", "time 1.000000", "force update", "stopped"}));

  ASSERT_TRUE(loader.unload(plugin_));
  gEvents.clear();
  mhost::changeTime(MTime(3.0, MTime::uiUnit()));
  EXPECT_EQ(gEvents, Lines());
}

TEST_F(PluginLoaderTest, ARendererThatCannotRegisterIsReportedAndTheLoadGoesOn) {
  // Holds the first view's name before the load, so that row's registration must fail. Unlike a
  // failed node type or command, this does not fail the load.
  TestRenderer holder("loaderTestFirstView");
  ASSERT_TRUE(holder.registerRenderer());
  throng::PluginLoader loader(table(), numbers_);
  ASSERT_TRUE(loader.load(plugin_));
  EXPECT_NE(mhost::outputWindowText().find("First view failed.: (kFailure)"), std::string::npos);
  EXPECT_EQ(mhost::findViewportRenderer("loaderTestFirstView"), &holder);
  EXPECT_NE(mhost::findViewportRenderer("loaderTestSecondView"), nullptr);
  // The last row of the table was registered, so the load went on to the end after the failure.
  EXPECT_EQ(loader.registeredRows().back()->name, std::string("onPlayback"));
  // The unload leaves the other plug-in's renderer alone and says nothing about the one it lacks.
  mhost::clearLog();
  ASSERT_TRUE(loader.unload(plugin_));
  EXPECT_EQ(mhost::outputWindowText(), "");
  EXPECT_EQ(mhost::findViewportRenderer("loaderTestFirstView"), &holder);
  // The host still finds this local object by its address, so it has to be taken out before it
  // goes out of scope.
  holder.deregisterRenderer();
}

TEST_F(PluginLoaderTest, AFailedRegistrationUndoesTheLoadAndStopsPhysics) {
  struct Case {
    const char* what;
    std::function<void(MFnPlugin&)> takeRow;
    const char* printed;  // null: nothing printed
  };
  // Each case blocks a later row than the one before, so more has to be undone. Type id 0x70302
  // belongs to the second built row, which means LoaderTestNode is already registered when the
  // load fails; the context command fails after the renderers.
  const Case cases[] = {
      {"type id",
       [](MFnPlugin& fn) { fn.registerNode("Squatter", MTypeId(0x70302), PlainNode::creator, nullptr); },
       "registerNode LoaderTestTransform: (kFailure)"},
      {"command", [](MFnPlugin& fn) { fn.registerCommand("loaderTestCmd", noCommand); },
       "register loaderTestCmd: (kFailure)"},
      {"context command", [](MFnPlugin& fn) { fn.registerCommand("loaderTestContext", noCommand); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mhost::clearLog();
    MFnPlugin fn = squatter();
    c.takeRow(fn);
    // Counted again with the squatter in place, so that only callbacks left by the load can make a
    // difference.
    callbacksBefore_ = mhost::CallbackRegistry::instance().all().size();
    throng::PluginLoader loader(table(), numbers_);
    EXPECT_EQ(loader.load(plugin_), MS::kFailure);
    if (c.printed) {
      EXPECT_NE(mhost::outputWindowText().find(c.printed), std::string::npos) << mhost::outputWindowText();
    } else {
      EXPECT_EQ(mhost::outputWindowText(), "");
    }
    EXPECT_EQ(loader.registeredRows().size(), 0u);
    EXPECT_FALSE(anyRowRegistered());
    EXPECT_EQ(physxstub::liveObjectCount(), 0);
    mhost::retireInProcessPlugin(squatter_);
    // Keeps TearDown from retiring the same plug-in a second time after the last case.
    squatter_ = MObject();
  }
}

TEST_F(PluginLoaderTest, AFailedDeregistrationStopsTheUnloadThere) {
  throng::PluginLoader loader(table(), numbers_);
  ASSERT_TRUE(loader.load(plugin_));
  // Someone else took the node type away: the unload cannot deregister it.
  ASSERT_TRUE(mhost::Registry::instance().removeClass(std::string("LoaderTestNode")));
  mhost::clearLog();
  // The transform has unload order 1 and goes first; LoaderTestNode, with 2, fails and ends the
  // unload. The command at 101 and the callbacks from 501 on are never reached.
  EXPECT_EQ(loader.unload(plugin_), MS::kFailure);
  EXPECT_NE(mhost::outputWindowText().find("deregisterNode LoaderTestNode: (kFailure)"), std::string::npos);
  // Physics went first; the transform (earlier in unload order) is gone, the rest stays.
  EXPECT_EQ(physxstub::liveObjectCount(), 0);
  EXPECT_EQ(mhost::Registry::instance().findClass(std::string("LoaderTestTransform")), nullptr);
  EXPECT_NE(mhost::Registry::instance().findCommand("loaderTestCmd"), nullptr);
  const std::vector<mhost::CallbackEntry> callbacks = mhost::CallbackRegistry::instance().all();
  ASSERT_EQ(callbacks.size(), callbacksBefore_ + 8);
  // The unload stopped before the callbacks, so they are removed by hand to keep them out of later
  // tests. Entries below callbacksBefore_ were there before the load and are left alone. The loop
  // walks a copy of the list, so removing entries does not disturb it.
  for (size_t i = callbacksBefore_; i < callbacks.size(); ++i) MMessage::removeCallback(callbacks[i].id);
}

}  // namespace
