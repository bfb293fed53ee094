#pragma once
// The in-process plug-in of the playback, channel and terrain tests: the agent node type and, as
// asked, the action node and the action graph's node types; and the plug look-up they share.

#include "agent/AgentNode.h"
#include "motion/ActionNode.h"
#include "motion/ActionShellNode.h"
#include "motion/StateNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

namespace throng::testing {

inline MPlug plugOf(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

/// Registers its node types for as long as it lives; at the end the scene is cleared first.
class AgentTestPlugin {
 public:
  enum Types { kAgent, kAgentAndAction, kAgentAndActionGraph };

  AgentTestPlugin(const char* name, Types types) : plugin_(mhost::makeInProcessPlugin(name)) {
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    EXPECT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator,
                                HrdAgent::initialize, MPxNode::kLocatorNode));
    if (types == kAgent) return;
    registerTransform(fn, HrdAction::typeName, HrdAction::id, HrdAction::creator, HrdAction::initialize);
    if (types == kAgentAndAction) return;
    registerTransform(fn, HrdActionShell::kTypeName, HrdActionShell::kTypeId, HrdActionShell::creator,
                      HrdActionShell::initialize);
    registerTransform(fn, HrdState::kTypeName, HrdState::kTypeId, HrdState::creator, HrdState::initialize);
  }
  ~AgentTestPlugin() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  AgentTestPlugin(const AgentTestPlugin&) = delete;
  AgentTestPlugin& operator=(const AgentTestPlugin&) = delete;

 private:
  static MPxTransformationMatrix* makeMatrix() { return new MPxTransformationMatrix; }
  static void registerTransform(MFnPlugin& fn, const char* name, const MTypeId& id, MCreatorFunction creator,
                                MInitializeFunction initialize) {
    EXPECT_TRUE(fn.registerTransform(name, id, creator, initialize, makeMatrix, MTypeId(1140874)));
  }

  MObject plugin_;
};

}  // namespace throng::testing
