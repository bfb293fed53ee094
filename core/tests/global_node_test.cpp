/*
 * Registers the global settings node type in a fresh scene and checks one node of it: its
 * attribute table, its defaults and limits, and which values a scene file keeps. The tests reach
 * the values through plugs looked up by name on the node that the fixture holds. The two scene
 * file tests start from the same set of changed values; one reads the scene's text, the other
 * saves, reopens and reads the values back. Reopening replaces the nodes, so the fixture's handle
 * must be fetched again before a plug is read.
 */
#include "core/GlobalNode.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using throng::AttrType;
using throng::HrdGlobal;
using Lines = std::vector<std::string>;

class GlobalNode : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("globalNodeTest");
    MFnPlugin fn(plugin_);
    // The type has to be registered before the create below can find it by name. A failed
    // registration ends the setup here, and the test body is then skipped.
    ASSERT_TRUE(
        fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    node_ = MFnDependencyNode().create(HrdGlobal::typeName);
  }
  void TearDown() override {
    // The scene is emptied first, so that no node of the plug-in's type is left in it when the
    // plug-in goes.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  // Looks the plug up from node_ on each call, so it follows node_ when the reopening test points
  // it at the node read from the file.
  MPlug plug(const char* name) const { return MFnDependencyNode(node_).findPlug(name, false); }
  // The logical index is the number in the brackets of a name such as boolMaster[5], not the
  // position among the elements that exist.
  MPlug element(const char* name, unsigned index) const { return plug(name).elementByLogicalIndex(index); }
  // Settings that a scene file keeps, then settings of the session only.
  void setStoredAndUnstoredValues() {
    plug("activeAgentName").setValue(MString("Crowd"));
    plug("stepTime").setValue(0.5f);
    plug("gravityY").setValue(-5.0f);
    element("boolMaster", 5).setValue(true);
    element("cmdMaster", 4).setValue(MString("print 1"));
    element("placeAgent", 1).setValue(7);
    // The cast picks the short overload of setValue; a bare 320 would call the one for int.
    plug("resolutionX").setValue(static_cast<short>(320));
    // From here on the settings belong to the session. Each value differs from the default that
    // the reopening test expects, such as false against true for selectionCallback, so a value
    // that came back from the file would show.
    plug("nextAgentType").setValue(MString("Next"));
    plug("startTranslateX").setValue(3.0f);
    plug("startRotateZ").setValue(4.0f);
    plug("selectionCallback").setValue(false);
    plug("enableIDCM").setValue(true);
    plug("solverRight").setValue(true);
    plug("archiveMode").setValue(static_cast<short>(2));
    plug("renderMode").setValue(true);
    plug("framebuf").setValue(true);
    plug("currentPass").setValue(static_cast<short>(3));
  }
  MObject plugin_, node_;
};

TEST_F(GlobalNode, HasEveryAttributeOfItsTable) {
  const throng::AttrTable table = HrdGlobal::attributeTable();
  // Both checks return lines of text, none when all is well. Comparing with an empty list prints
  // the lines when the test fails.
  EXPECT_EQ(throng::tableProblems(table), Lines());
  EXPECT_EQ(throng::compareWithTable(node_, table), Lines());
  // 141 attributes that hold values, nine of them children of the three compounds.
  size_t compounds = 0;
  // The comparison adds 1 for a Float3 row and 0 for another, which counts the compounds: 141 + 3
  // gives the 144 rows expected below.
  for (const throng::AttrRow& row : table) compounds += row.type == AttrType::Float3;
  EXPECT_EQ(table.size(), 144u);
  EXPECT_EQ(compounds, 3u);
  EXPECT_EQ(std::string(table[0].longName), "activeAgentName");
  // Pins the last row, so a change of order at the end of the table shows even when the count
  // stays the same.
  EXPECT_EQ(std::string(table[table.size() - 1].longName), "cmdMaster");
}

TEST_F(GlobalNode, ANewNodeHoldsTheDefaults) {
  EXPECT_FLOAT_EQ(plug("gravityY").asFloat(), -9.81f);
  EXPECT_FLOAT_EQ(plug("sptt").asFloat(), 0.1f);
  EXPECT_EQ(plug("collideDB").asShort(), 16384);
  EXPECT_EQ(plug("nbAgentUseMem").asInt(), 1500);
  EXPECT_TRUE(plug("selectionCallback").asBool());
  EXPECT_FALSE(plug("enableIDCM").asBool());
  EXPECT_EQ(plug("activeAgentName").asString(), MString());
  EXPECT_FLOAT_EQ(plug("avdSpd").asFloat(), 0.333f);
  // Elements never set read as the element default.
  EXPECT_EQ(plug("placeAgent").elementByLogicalIndex(throng::kPlaceAgentFirst).asInt(), 1);
  EXPECT_EQ(plug("funcParamList").elementByLogicalIndex(throng::kFuncParamRecache).asFloat(), 0.0f);
  // The bound is inclusive because the constant is itself an index in use. The index is printed on
  // failure to tell which element was wrong.
  for (unsigned i = 0; i <= throng::kBoolMasterRenderManDso; ++i) {
    EXPECT_FALSE(plug("boolMaster").elementByLogicalIndex(i).asBool()) << i;
  }
  for (unsigned i = 0; i <= throng::kCmdMasterPythonAfterPlacement; ++i) {
    EXPECT_EQ(plug("cmdMaster").elementByLogicalIndex(i).asString(), MString()) << i;
  }
}

TEST_F(GlobalNode, OnlyTheSessionSettingsAreNotStored) {
  MFnDependencyNode fn(node_);
  std::set<std::string> notStored, hidden;
  for (const throng::AttrRow& row : HrdGlobal::attributeTable()) {
    // The names come from the table but the flags from the attribute on the live node, so this
    // checks what Maya was given and not what the table says.
    MFnAttribute attribute(fn.attribute(row.longName));
    const std::string name = row.longName;
    if (!attribute.isStorable()) notStored.insert(name);
    if (attribute.isHidden()) hidden.insert(name);
  }
  // Comparing whole sets fails on a session setting that became storable as well as on a stored
  // one that no longer is.
  EXPECT_EQ(notStored, std::set<std::string>(
                           {"nextAgentType", "startTranslateX", "startTranslateY", "startTranslateZ",
                            "startRotateX", "startRotateY", "startRotateZ", "selectionCallback", "enableIDCM",
                            "solverRight", "archiveMode", "renderMode", "framebuf", "currentPass"}));
  // The attribute editor shows the script hooks but not the switch arrays.
  EXPECT_EQ(hidden.count("cmdMaster"), 0u);
  for (const char* name : {"boolMaster", "floatMaster", "hideList"})
    EXPECT_EQ(hidden.count(name), 1u) << name;
}

TEST_F(GlobalNode, LimitsAsGiven) {
  struct Limit {
    const char* name;
    double min;
    bool hasMax;
    // Read only when hasMax is true; the 0 in the other rows is a filler.
    double max;
  };
  const Limit limits[] = {
      {"collideDB", 1024, false, 0}, {"stepTime", 0.01, false, 0}, {"substep", 1, false, 0},
      {"inertiaF", 0, true, 1},      {"maxSpeed", 1, false, 0},    {"occSample", 8, false, 0},
      {"placeAgent", 1, false, 0},
  };
  for (const Limit& l : limits) {
    MFnNumericAttribute attribute(MFnDependencyNode(node_).attribute(l.name));
    double value = 0;
    // The status is tested as well as the value, since getMin fails on an attribute without a
    // minimum.
    EXPECT_TRUE(attribute.getMin(value)) << l.name;
    // The tolerance is there because a limit such as 0.01 has no exact binary form.
    EXPECT_NEAR(value, l.min, 1e-6) << l.name;
    // Where no maximum is expected, getMax has to fail, so a limit added by mistake is caught too.
    EXPECT_EQ(static_cast<bool>(attribute.getMax(value)), l.hasMax) << l.name;
    if (l.hasMax) {
      EXPECT_NEAR(value, l.max, 1e-6) << l.name;
    }
  }
}

// A value set on the node, and whether a scene file keeps it.
struct SavedValue {
  const char* plug;  ///< long name, with an element index for arrays
  const char* line;  ///< what the scene file holds for it (after "setAttr \"HrdGlobal1.")
  // True if the line must be in the file, false if it must be absent.
  bool stored;
};

// Keep these rows in step with setStoredAndUnstoredValues. A stored row spells out the value; the
// others stop at the quote after the name, so they would match whatever value had been written.
const SavedValue kSavedValues[] = {
    {"activeAgentName", "activeAgentName\" -type \"string\" \"Crowd\";", true},
    {"stepTime", "stepTime\" 0.5;", true},
    {"gravityY", "gravityY\" -5;", true},
    {"boolMaster[5]", "boolMaster[5]\" 1;", true},
    {"cmdMaster[4]", "cmdMaster[4]\" -type \"string\" \"print 1\";", true},
    {"placeAgent[1]", "placeAgent[1]\" 7;", true},
    {"resolutionX", "resolutionX\" 320;", true},
    {"nextAgentType", "nextAgentType\"", false},
    {"startTranslateX", "startTranslateX\"", false},
    {"startRotateZ", "startRotateZ\"", false},
    {"selectionCallback", "selectionCallback\"", false},
    {"enableIDCM", "enableIDCM\"", false},
    {"solverRight", "solverRight\"", false},
    {"archiveMode", "archiveMode\"", false},
    {"renderMode", "renderMode\"", false},
    {"framebuf", "framebuf\"", false},
    {"currentPass", "currentPass\"", false},
};

TEST_F(GlobalNode, ASceneFileKeepsTheStoredSettingsAndNoneOfTheOthers) {
  setStoredAndUnstoredValues();

  // The lines searched for contain this name. Under another name the rows that expect no line
  // would pass without testing anything.
  ASSERT_EQ(MFnDependencyNode(node_).name(), MString("HrdGlobal1"));
  const std::string text = mhost::sceneText();
  for (const SavedValue& v : kSavedValues) {
    const std::string line = std::string("setAttr \"HrdGlobal1.") + v.line;
    EXPECT_EQ(text.find(line) != std::string::npos, v.stored) << v.plug << "\n" << text;
  }
}

TEST_F(GlobalNode, AReopenedSceneKeepsTheStoredSettingsAndNoneOfTheOthers) {
  setStoredAndUnstoredValues();

  const std::string path = ::testing::TempDir() + "global_node_test.ma";
  ASSERT_TRUE(mhost::saveSceneFile(path));
  ASSERT_TRUE(mhost::openSceneFile(path)) << mhost::scriptEditorText();
  // The scene is loaded by now, so the file can go before the checks, and a failing check leaves
  // nothing behind.
  std::remove(path.c_str());
  MSelectionList list;
  ASSERT_TRUE(list.add("HrdGlobal1"));
  // The handle from the setup belongs to the scene that was replaced; from here on node_ is the
  // node read from the file.
  ASSERT_TRUE(list.getDependNode(0, node_));

  // Kept.
  EXPECT_EQ(plug("activeAgentName").asString(), MString("Crowd"));
  EXPECT_FLOAT_EQ(plug("stepTime").asFloat(), 0.5f);
  EXPECT_FLOAT_EQ(plug("gravityY").asFloat(), -5.0f);
  EXPECT_TRUE(element("boolMaster", 5).asBool());
  // The neighbour of the element that was set must still read as unset.
  EXPECT_FALSE(element("boolMaster", 4).asBool());
  EXPECT_EQ(element("cmdMaster", 4).asString(), MString("print 1"));
  EXPECT_EQ(element("placeAgent", 1).asInt(), 7);
  // Element 0 was not set, so it reads the element default of 1 and not the 7 of element 1.
  EXPECT_EQ(element("placeAgent", 0).asInt(), 1);
  EXPECT_EQ(plug("resolutionX").asShort(), 320);
  // Back at their defaults.
  EXPECT_EQ(plug("nextAgentType").asString(), MString());
  EXPECT_FLOAT_EQ(plug("startTranslateX").asFloat(), 0.0f);
  EXPECT_FLOAT_EQ(plug("startRotateZ").asFloat(), 0.0f);
  // The session had set this to false, so true shows that the default came back.
  EXPECT_TRUE(plug("selectionCallback").asBool());
  EXPECT_FALSE(plug("enableIDCM").asBool());
  EXPECT_FALSE(plug("solverRight").asBool());
  EXPECT_EQ(plug("archiveMode").asShort(), 0);
  EXPECT_FALSE(plug("renderMode").asBool());
  EXPECT_FALSE(plug("framebuf").asBool());
  EXPECT_EQ(plug("currentPass").asShort(), 0);
}

}  // namespace
