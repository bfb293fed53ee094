#pragma once
// The in-process plug-in of the agent command tests: the settings node, the agent and its group,
// the cloth node and the agent commands; MEL helpers that run a command and read what it showed.

#include "agent/AgentMatchCmd.h"
#include "agent/AgentNode.h"
#include "agent/ClothCmd.h"
#include "agent/CompanionNodes.h"
#include "agent/SmallAgentCmds.h"
#include "core/AgentCreationTemplate.h"
#include "core/GlobalNode.h"
#include "physics/ClothNode.h"
#include "plugin/PluginEntry.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng::testing {

class AgentCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::resetTimeState();
    mhost::clearLog();
    mhost::clearPythonTexts();
    resetAgentCreationTemplate();
    plugin_ = mhost::makeInProcessPlugin("agentCommandTest");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerTransform(HrdAgentGroup::kTypeName, HrdAgentGroup::kTypeId, HrdAgentGroup::creator,
                                     HrdAgentGroup::initialize, HrdNodeMatrix::creator, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerTransform(HrdCloth::kTypeName, HrdCloth::kTypeId, HrdCloth::creator,
                                     HrdCloth::initialize, HrdNodeMatrix::creator, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerCommand(HrdAgentMatchCmd::kName, HrdAgentMatchCmd::creator, HrdAgentMatchCmd::newSyntax));
    ASSERT_TRUE(fn.registerCommand(HrdCreateClothCmd::kName, HrdCreateClothCmd::creator));
    ASSERT_TRUE(fn.registerCommand(HrdThrongInfoCmd::kName, HrdThrongInfoCmd::creator));
    ASSERT_TRUE(fn.registerCommand(HrdCheckNodeActiveCmd::kName, HrdCheckNodeActiveCmd::creator));
  }
  void TearDown() override {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetPythonHandlers();
    resetAgentCreationTemplate();
  }

  /// Runs MEL that must succeed; answers its result.
  static mhost::ScriptResult run(const std::string& text) {
    mhost::ScriptResult result;
    EXPECT_TRUE(mhost::runMelText(text, false, &result)) << text << "\n" << mhost::scriptEditorText();
    return result;
  }
  static std::vector<std::string> errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static std::vector<std::string> infos() { return mhost::loggedTexts(mhost::MessageKind::Info); }

  static MObject dag(const char* type, const std::string& name, const MObject& parent = MObject::kNullObj) {
    MStatus status;
    const MObject node = MFnDagNode().create(type, name.c_str(), parent, &status);
    EXPECT_TRUE(status) << type << " " << name;
    return node;
  }
  static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, false); }
  /// The node of that name; null when there is none.
  static MObject named(const std::string& name) {
    MSelectionList list;
    MObject node;
    if (list.add(name.c_str())) list.getDependNode(0, node);
    return node;
  }
  /// A placed agent: the shape "agentShape<id>" under the transform "agent<id>", made with the
  /// creation template armed (no root joint: no skeleton) and agent id `id`; answers the shape.
  static MObject makeAgent(unsigned id) {
    agentCreationTemplate.agentNumber = id;
    MObject transform;
    {
      AgentCreationArming arming;
      transform = MFnDagNode().create(HrdAgent::kTypeName, ("agentShape" + std::to_string(id)).c_str());
    }
    MFnDagNode(transform).setName(("agent" + std::to_string(id)).c_str());
    return MFnDagNode(transform).child(0);
  }
  static HrdAgent& agentOf(const MObject& shape) {
    return *static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
  }
  static MMatrix worldMatrix(const MObject& node) {
    MDagPath path;
    MDagPath::getAPathTo(node, path);
    return path.inclusiveMatrix();
  }

 private:
  MObject plugin_;
};

}  // namespace throng::testing
