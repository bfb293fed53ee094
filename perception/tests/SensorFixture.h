#pragma once
// Scenes for the sensor tests: real decision nodes under plain group transforms, the test doubles
// of SensorDoubles.h registered, and agents entered into a SimulationContext as the solver step
// would.

#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "perception/DecisionNode.h"
#include "perception/tests/SensorDoubles.h"
#include "perception/tests/SensorWorld.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Access.h>
#include <mayahost/Geometry.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Node.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace throng {
/// Pi in single precision, and a range no reading reaches, as the sensor tests write them.
constexpr float kPi = 3.14159265f;
constexpr float kOpen = 1e6f;
}  // namespace throng

namespace sensorfixture {

inline MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

/// A fresh scene with the decision node, the answering agent and the lane crossroad registered.
class SensorSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("sensorTests");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(throng::HrdDecision::kTypeName, throng::HrdDecision::kTypeId,
                                     throng::HrdDecision::creator, throng::HrdDecision::initialize, makeMatrix,
                                     MTypeId(1140874)));
    ASSERT_TRUE(fn.registerNode(throng::HrdAgent::kTypeName, throng::HrdAgent::kTypeId,
                                realAgents() ? RecordingAgent::creator : AnsweringAgent::creator,
                                throng::HrdAgent::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("LaneCrossroad", MTypeId(LaneCrossroad::kId), LaneCrossroad::creator,
                                LaneCrossroad::initialize));
  }
  /// The agents are real agent nodes (RecordingAgent) rather than AnsweringAgent doubles.
  virtual bool realAgents() const { return false; }

  void TearDown() override {
    mhost::Scene::current().plugReadObserver = nullptr;
    mhost::resetPythonHandlers();
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }

  static MObject group(const char* name) {
    MStatus status;
    MObject node = MFnDagNode().create("transform", name, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    return node;
  }

  /// A decision under `parent` with these leading active inputs.
  static MObject decision(const MObject& parent, const std::vector<std::string>& inputs) {
    MStatus status;
    MObject node = MFnDagNode().create(throng::HrdDecision::kTypeName, parent, &status);
    EXPECT_TRUE(status);
    MFnDependencyNode fn(node);
    for (unsigned int i = 0; i < inputs.size(); ++i) {
      fn.findPlug("active", true).elementByLogicalIndex(i).setValue(true);
      fn.findPlug("input", true).elementByLogicalIndex(i).setValue(MString(inputs[i].c_str()));
    }
    return node;
  }

  /// A new agent of type id `typeId` with the recorded matrix `matrix`, appended to the context's
  /// per-agent arrays (appendAgent). Answers the agent's shape node.
  MObject addAgent(int typeId, const MMatrix& matrix, const MObject& parent = MObject::kNullObj) {
    MStatus status;
    const MObject transform = MFnDagNode().create("transform", parent, &status);
    EXPECT_TRUE(status);
    const MObject shape = MFnDagNode().create(throng::HrdAgent::kTypeName, transform, &status);
    EXPECT_TRUE(status);
    MFnDependencyNode(shape).findPlug("tempTypeId", true).setValue(static_cast<short>(typeId));
    appendAgent(&context, shape, transform, typeId, matrix);
    return shape;
  }
  /// The same at `position`, facing +Z.
  MObject addAgent(int typeId, const MFloatPoint& position, const MObject& parent = MObject::kNullObj) {
    MMatrix m;
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    return addAgent(typeId, m, parent);
  }

  /// A flat square mesh of side `size` in the XZ plane facing +Y, its transform at `at` turned by
  /// `turn` (radians about x, y, z). Answers the mesh shape.
  static MObject plane(const char* name, double size, const MVector& at, const MVector& turn = MVector()) {
    const MObject transform = mhost::objectHandle(mhost::makePolyPlane(name, {size, size, 1, 1}));
    MFnTransform fn(transform);
    fn.setTranslation(at, MSpace::kTransform);
    const double angles[3] = {turn.x, turn.y, turn.z};
    fn.setRotation(angles, MTransformationMatrix::kXYZ);
    return fn.child(0);
  }
  void addTerrain(const MObject& shape, const MObject& space = MObject()) { appendTerrain(&context, shape, space); }
  void addZone(const MObject& shape, int id, const MObject& space = MObject()) {
    appendZone(&context, shape, id, space);
  }

  static AnsweringAgent& agentOf(const MObject& shape) {
    return *static_cast<AnsweringAgent*>(MFnDependencyNode(shape).userNode());
  }
  static throng::HrdAgent& realAgentOf(const MObject& shape) {
    return *static_cast<throng::HrdAgent*>(MFnDependencyNode(shape).userNode());
  }
  /// The requests the agent (double or real) received.
  static std::vector<Request>& requestsOf(const MObject& shape) {
    return dynamic_cast<RequestLog&>(*MFnDependencyNode(shape).userNode()).received;
  }

  /// Counts every read of a message attribute (name beginning "_"), by attribute name.
  void countMessagePulls() {
    pulls.clear();
    mhost::Scene::current().plugReadObserver = [this](const mhost::PlugRef& p) {
      const std::string name =
          mhost::plugFor(p).partialName(false, false, false, false, false, true).asChar();
      if (!name.empty() && name[0] == '_') pulls[name]++;
    };
  }

  /// `keyword` sensed for `agent` with its sense cache of `caches` (made for every agent first).
  throng::SensorReading sense(const std::string& keyword, size_t agent = 0, const Term& term = Term()) {
    if (caches.size() < context.agentNodes.length()) caches.resize(context.agentNodes.length());
    return senseKeyword(keyword, context, gathered, &caches[agent], agent, term);
  }

  throng::SimulationContext context;
  throng::SensorGatherBuffers gathered;
  std::vector<throng::AgentSenseCache> caches;
  std::map<std::string, int> pulls;
  MObject plugin_;
};

}  // namespace sensorfixture
