// The five deliverables, loaded into the host the way the host loads them: each one plays its
// own host version, registers the built rows of the plug-in's table in table order, and leaves
// nothing registered when it is unloaded or when its load fails.

#include "plugin/PluginEntry.h"
#include "plugin/PluginTable.h"

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxNode.h>
#include <maya/MStringArray.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/SceneFile.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <physxstub/Stub.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using throng::Registration;
using throng::RowKind;

struct Deliverable {
  int year;
  const char* apiVersion;
};

const Deliverable kDeliverables[] = {
    {2010, "201000"}, {2011, "201104"}, {2012, "201204"}, {2013, "201300"}, {2014, "201400"},
};

void PrintTo(const Deliverable& d, std::ostream* os) {
  *os << d.year;
}

std::string libraryPath(int year) {
  return std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya" + std::to_string(year) + ".so";
}

// Names of the table's built rows of one kind, in table order.
Lines builtNames(RowKind kind) {
  Lines names;
  for (const Registration& row : throng::throngRegistrations()) {
    if (row.kind == kind && row.built()) names.push_back(row.name);
  }
  return names;
}

bool hostHasAnyRow() {
  const mhost::Registry& registry = mhost::Registry::instance();
  for (const Registration& row : throng::throngRegistrations()) {
    if (row.kind == RowKind::kNodeType &&
        (registry.findClass(std::string(row.name)) || registry.findClass(MTypeId(row.typeId))))
      return true;
    if ((row.kind == RowKind::kCommand || row.kind == RowKind::kContextCommand) &&
        registry.findCommand(row.name))
      return true;
  }
  return false;
}

Lines warnings() {
  return mhost::loggedTexts(mhost::MessageKind::Warning);
}

class DeliverableLoad : public ::testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override {
    const int api = mhost::parseApiVersion(GetParam().apiVersion);
    ASSERT_TRUE(mhost::setEmulatedApiVersion(api)) << "a plug-in is still loaded";
    // Every case starts from an empty scene, as a host session that was just opened.
    mhost::Scene::current().newScene();
    mhost::clearLog();
    physxstub::clearFailures();
    // The interface scripts' procedure that the load runs last.
    defineInitProcedure("print \"HrdInitThrong ran\\n\";");
    callbacksBefore_ = mhost::CallbackRegistry::instance().all().size();
  }
  void TearDown() override {
    for (mhost::PluginRecord* p : mhost::loadedPlugins()) {
      if (p->handle) mhost::unloadPlugin(p->name, true);
    }
    physxstub::clearFailures();
  }

  static void defineInitProcedure(const std::string& body) {
    ASSERT_TRUE(MGlobal::executeCommand(("global proc HrdInitThrong() { " + body + " }").c_str()));
  }
  static Lines printed() { return mhost::loggedTexts(mhost::MessageKind::Print); }

  mhost::PluginRecord* load() {
    mhost::PluginRecord* record = nullptr;
    status_ = mhost::loadPlugin(libraryPath(GetParam().year), &record);
    return record;
  }
  // Everything the table registers is gone, with no help from the host.
  void expectNothingLeft() {
    EXPECT_FALSE(hostHasAnyRow());
    EXPECT_EQ(mhost::CallbackRegistry::instance().all().size(), callbacksBefore_);
    EXPECT_EQ(physxstub::liveObjectCount(), 0) << "the physics world is down";
    EXPECT_EQ(warnings(), Lines()) << "the host had to remove leftovers";
  }

  MStatus status_;
  size_t callbacksBefore_ = 0;
};

TEST_P(DeliverableLoad, RegistersTheBuiltRowsInTableOrderAndUnloadsClean) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first load" : "load after unload");
    mhost::PluginRecord* plugin = load();
    ASSERT_TRUE(status_) << mhost::scriptEditorText();
    EXPECT_EQ(plugin->apiVersionText, GetParam().apiVersion);
    EXPECT_EQ(plugin->vendor, "Quillmere");
    EXPECT_EQ(plugin->version, "2.5");
    EXPECT_EQ(plugin->nodeTypes, builtNames(RowKind::kNodeType));
    EXPECT_EQ(plugin->commands, builtNames(RowKind::kCommand));
    EXPECT_EQ(plugin->contexts, builtNames(RowKind::kContextCommand));
    EXPECT_EQ(mhost::CallbackRegistry::instance().ownedBy(plugin).size(),
              builtNames(RowKind::kCallback).size());
    EXPECT_GT(physxstub::liveObjectCount(), 0) << "the physics world runs while loaded";
    EXPECT_EQ(printed(), Lines({std::string(throng::kWelcomeLine) + "\n", "HrdInitThrong ran\n"}));

    ASSERT_TRUE(mhost::unloadPlugin(plugin->name));
    expectNothingLeft();
    EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), Lines({"Shutdown PhysX."}));
    mhost::clearLog();
  }
}

TEST_P(DeliverableLoad, AFailingHrdInitThrongIsTheHostsToReportAndTheLoadGoesOn) {
  defineInitProcedure("error \"no interface scripts\";");
  mhost::PluginRecord* plugin = load();
  ASSERT_TRUE(status_);
  const Lines errors = mhost::loggedTexts(mhost::MessageKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no interface scripts"), std::string::npos) << errors[0];
  EXPECT_EQ(plugin->nodeTypes, builtNames(RowKind::kNodeType));
}

TEST_P(DeliverableLoad, AddsTheSaveCallbacksWithItsHostsMessageNumbers) {
  mhost::PluginRecord* plugin = load();
  ASSERT_TRUE(status_);
  // The host reads the numbers in the numbering of the version it plays, so a callback is there
  // only when the build's numbers are the host's.
  const std::pair<throng::HostEvent, int> saveEvents[] = {
      {throng::HostEvent::kBeforeSaveCheck, mhost::SceneBeforeSaveCheck},
      {throng::HostEvent::kBeforeSave, mhost::SceneBeforeSave},
      {throng::HostEvent::kAfterSave, mhost::SceneAfterSave},
  };
  for (const auto& [event, kind] : saveEvents) {
    bool built = false;
    for (const Registration& row : throng::throngRegistrations()) {
      if (row.kind == RowKind::kCallback && row.event == event) built = row.built();
    }
    size_t owned = 0;
    for (const mhost::CallbackEntry& e : mhost::CallbackRegistry::instance().entries(kind))
      owned += e.owner == plugin;
    EXPECT_EQ(owned, built ? 1u : 0u) << "callback kind " << kind;
  }
}

// The scene callbacks as the host sends them to the loaded deliverable: a save refused while a
// mesh-drive group is in the scene, an agent left out of a duplicate, a selected agent marked.
TEST_P(DeliverableLoad, GuardsSavesDuplicatesAndSelectionsOfTheScene) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(status_);
  mhost::clearDialogRecord();
  ASSERT_TRUE(MGlobal::executeCommand("createNode HrdGlobal -n settings; createNode transform -n MDGGrp_agent1;"
                                      "createNode HrdAgent -n agent1; setAttr settings.selectionCallback 0;"));
  const std::string path = ::testing::TempDir() + "guarded" + std::to_string(GetParam().year) + ".ma";
  bool cancelled = false;
  EXPECT_FALSE(mhost::saveSceneFile(path, &cancelled));
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(mhost::dialogRecord().size(), 1u);
  EXPECT_EQ(mhost::dialogRecord()[0].title, "Notice");
  ASSERT_TRUE(MGlobal::executeCommand("setAttr settings.disableCB 1"));
  EXPECT_TRUE(mhost::saveSceneFile(path, &cancelled));
  EXPECT_FALSE(cancelled);
  std::remove(path.c_str());

  // The agent's transform is the only item: nothing is left to copy.
  ASSERT_TRUE(MGlobal::executeCommand("select -r transform1"));
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty());
  int marked = 0;
  ASSERT_TRUE(MGlobal::executeCommand("getAttr agent1.fMark", marked));
  EXPECT_EQ(marked, 1);
  EXPECT_FALSE(MGlobal::executeCommand("duplicate"));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Warning),
            Lines({"Do not duplicate Agent, some Place or Road Node"}));
  MStringArray agents;
  ASSERT_TRUE(MGlobal::executeCommand("ls -type HrdAgent", agents));
  EXPECT_EQ(agents.length(), 1u);
}

TEST_P(DeliverableLoad, APhysicsWorldThatDoesNotStartStopsTheLoadBeforeAnyRegistration) {
  // Each step of the start that can fail; the later ones show their own error first.
  for (const char* call :
       {"PxCreateFoundation", "PxCreateBasePhysics", "PxInitExtensions", "PxPhysics::createScene"}) {
    SCOPED_TRACE(call);
    mhost::clearLog();
    ASSERT_TRUE(physxstub::failNext(call));
    load();
    EXPECT_EQ(status_, MS::kFailure);
    EXPECT_EQ(printed(), Lines({std::string(throng::kWelcomeLine) + "\n"}));
    const Lines errors = mhost::loggedTexts(mhost::MessageKind::Error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), throng::kPhysicsStartError), errors.end());
    expectNothingLeft();
  }
}

// A node type of another plug-in that holds one of the plug-in's type ids.
void* makeSquatter() {
  return new MPxNode;
}

TEST_P(DeliverableLoad, ATakenTypeIdStopsTheLoadAtItsRowAndLeavesNothingRegistered) {
  struct Case {
    unsigned int typeId;
    const char* text;
  };
  const Case cases[] = {
      {1140864, "Error when registering HrdGlobal.: (kFailure): Unexpected Internal Failure\n"},
      {1140890, "registerNode HrdDecision: (kFailure): Unexpected Internal Failure\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeId);
    mhost::clearLog();
    MObject other = mhost::makeInProcessPlugin("squatter");
    MFnPlugin fn(other);
    ASSERT_TRUE(fn.registerNode("Squatter", MTypeId(c.typeId), makeSquatter, nullptr));
    load();
    EXPECT_EQ(status_, MS::kFailure);
    EXPECT_NE(mhost::outputWindowText().find(c.text), std::string::npos) << mhost::outputWindowText();
    EXPECT_EQ(printed(), Lines({std::string(throng::kWelcomeLine) + "\n"})) << "HrdInitThrong does not run";
    mhost::retireInProcessPlugin(other);
    expectNothingLeft();
  }
}

// The host program loads the deliverable, reports it and unloads it at exit.
TEST_P(DeliverableLoad, TheHostProgramLoadsItAndPrintsTheWelcomeLine) {
  const std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host --views 0 -p " +
                              libraryPath(GetParam().year) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_EQ(output.rfind("Welcome Throng 2.5 Brisk Windows Version\n", 0), 0u) << output;
  const std::string year = std::to_string(GetParam().year);
  EXPECT_NE(output.find("Plug-in ThrongBriskForMaya" + year + " 2.5 by Quillmere, built for API " +
                        GetParam().apiVersion + "\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Host version " + year), std::string::npos) << output;
  EXPECT_EQ(output.find("Error"), std::string::npos) << "the host ships HrdInitThrong\n" << output;
}

INSTANTIATE_TEST_SUITE_P(EachHostVersion, DeliverableLoad, ::testing::ValuesIn(kDeliverables),
                         [](const ::testing::TestParamInfo<Deliverable>& info) {
                           return "Maya" + std::to_string(info.param.year);
                         });

}  // namespace
