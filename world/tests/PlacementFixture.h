#pragma once
// The whole plug-in loaded into the test process (so the test sees the same creation template,
// tables and mailboxes as the commands), and small crowd scenes built with MEL as an artist would:
// agent types made with the authoring command from a two-joint rig, each with a bound box, and
// place nodes.
//
//   Throng_Contents | Agent_empty            an agent group without a skeleton (position 0)
//                   | Agent_<x>              one per type (positions 1, 2 ...)
//                       Setup_<x> | hips_<x> | spine_<x>
//                       OriginalAgent_<x> | bbox_<x> (HrdBoundBox, scaled 2 1 4)
//                                         | hips_ogb_<x> ... (made by HrdCreateOAgentCmd)

#include "agent/AgentNode.h"
#include "plugin/PluginEntry.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Messages.h>
#include <mayahost/Progress.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace placementtest {

using Lines = std::vector<std::string>;

using throngtest::named;
inline MPlug plugOf(const std::string& node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}
inline bool exists(const std::string& name) {
  return !named(name).isNull();
}
inline MMatrix worldMatrix(const std::string& name) {
  MDagPath path;
  MDagPath::getAPathTo(named(name), path);
  return path.inclusiveMatrix();
}

/// The MEL that makes one agent type "Agent_<x>" from a rig of two joints.
inline std::string agentTypeMel(const std::string& x) {
  return "setAttr -type \"string\" throngGlobal.activeAgentName \"" + x + "\";\n"
         "createNode HrdAgentGroup -n Agent_" + x + " -p Throng_Contents;\n"
         "group -em -n Setup_" + x + " -p Agent_" + x + ";\n"
         "group -em -n OriginalAgent_" + x + " -p Agent_" + x + ";\n"
         "group -em -n bbox_" + x + " -p OriginalAgent_" + x + ";\n"
         "createNode HrdBoundBox -n bbox_" + x + "Shape -p bbox_" + x + ";\n"
         "setAttr bbox_" + x + ".scale 2 1 4;\n"
         "select -cl;\n"
         "joint -n hips_" + x + " -p 0 9 0;\n"
         "joint -n spine_" + x + " -p 0 12 0;\n"
         "parent hips_" + x + " Setup_" + x + ";\n"
         "select -r Setup_" + x + " OriginalAgent_" + x + ";\n"
         "HrdCreateOAgentCmd;\n";
}

/// A place node "<name>Shape" under the transform "<name>" (at the world root, or under `parent`).
inline std::string placeMel(const std::string& name, int count, const std::string& parent = "") {
  return "group -em -n " + name + (parent.empty() ? "" : " -p " + parent) + ";\n" + "createNode HrdPlace -n " +
         name + "Shape -p " + name + ";\n" + "setAttr " + name + "Shape.numOfAgent " + std::to_string(count) + ";\n";
}

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    mhost::resetProgressWindow();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    plugin_ = mhost::makeInProcessPlugin("placementTests");
    const int api = mhost::messageApiVersion();
    const throng::SaveMessageNumbers numbers{mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                                             mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                                             mhost::sceneMessageNumber(mhost::SceneAfterSave, api)};
    ASSERT_TRUE(throng::initializeThrong(plugin_, numbers)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetProgressWindow();
    mhost::resetTimeState();
    mhost::resetView();
    mhost::setNumberOf3dViews(1);
  }

  /// Runs MEL text; fails the test (with the script editor) when it fails.
  static void mel(const std::string& text) {
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << text << "\n" << mhost::scriptEditorText();
  }
  /// The settings node, the content group with an empty agent group first, and the given types.
  static void buildTypes(const std::vector<std::string>& types) {
    std::string text =
        "createNode HrdGlobal -n throngGlobal;\n"
        "group -em -n Throng_Contents;\n"
        "createNode HrdAgentGroup -n Agent_empty -p Throng_Contents;\n";
    for (const std::string& t : types) text += agentTypeMel(t);
    // Places without a proportion list deal the active type: the first real one.
    if (!types.empty()) text += "setAttr -type \"string\" throngGlobal.activeAgentName \"" + types[0] + "\";\n";
    text += "select -cl;\n";
    mel(text);
  }
  /// The running result of HrdPlacementCmd with the arguments.
  static int placement(const std::string& arguments = "") {
    int result = -1;
    MGlobal::executeCommand(("HrdPlacementCmd " + arguments + ";").c_str(), result);
    return result;
  }
  static std::vector<std::string> agentNames() {
    std::vector<std::string> names;
    int n = 0;
    for (int i = 1; i < 200; ++i)
      if (exists("HrdAgent" + std::to_string(i))) names.push_back("HrdAgent" + std::to_string(i)), ++n;
    return names;
  }
  static throng::HrdAgent* agent(const std::string& transform) {
    return static_cast<throng::HrdAgent*>(MFnDependencyNode(named(transform + "Shape")).userNode());
  }
  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static Lines warnings() { return mhost::loggedTexts(mhost::MessageKind::Warning); }

  MObject plugin_;
};

}  // namespace placementtest
