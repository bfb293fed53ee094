#pragma once
// Scenes for the sensor tests: real decision nodes under plain group transforms, the test doubles
// of SensorDoubles.h registered, and agents entered into a SimulationContext as the solver step
// would.

#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "perception/DecisionNode.h"
#include "perception/tests/SensorDoubles.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MMeshIntersector.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxTransformationMatrix.h>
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
    ASSERT_TRUE(fn.registerNode(throng::HrdAgent::kTypeName, throng::HrdAgent::kTypeId, AnsweringAgent::creator,
                                throng::HrdAgent::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("LaneCrossroad", MTypeId(LaneCrossroad::kId), LaneCrossroad::creator,
                                LaneCrossroad::initialize));
  }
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

  /// A new agent of type id `typeId` at `position`, appended to the context's per-agent arrays
  /// (matrix: a translation; every flag 0). Answers the agent's shape node.
  MObject addAgent(int typeId, const MFloatPoint& position, const MObject& parent = MObject::kNullObj) {
    MStatus status;
    const MObject transform = MFnDagNode().create("transform", parent, &status);
    EXPECT_TRUE(status);
    const MObject shape = MFnDagNode().create(throng::HrdAgent::kTypeName, transform, &status);
    EXPECT_TRUE(status);
    MFnDependencyNode(shape).findPlug("tempTypeId", true).setValue(static_cast<short>(typeId));
    MMatrix m;
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    appendToContext(shape, transform, typeId, m);
    return shape;
  }
  /// The same with the agent's recorded matrix given whole.
  MObject addAgent(int typeId, const MMatrix& matrix) {
    const MObject shape = addAgent(typeId, MFloatPoint());
    const unsigned int i = context.agentNodes.length() - 1;
    context.agentMatrices[i] = matrix;
    context.agentInverseMatrices[i] = matrix.inverse();
    context.agentPositions[i] = MFloatPoint(static_cast<float>(matrix[3][0]), static_cast<float>(matrix[3][1]),
                                            static_cast<float>(matrix[3][2]));
    context.agentDirections[i] = MFloatVector(static_cast<float>(matrix[2][0]), static_cast<float>(matrix[2][1]),
                                              static_cast<float>(matrix[2][2]));
    return shape;
  }

  void appendToContext(const MObject& shape, const MObject& transform, int typeId, const MMatrix& m) {
    throng::SimulationContext& c = context;
    c.agentNodes.append(shape);
    c.agentTransforms.append(transform);
    c.agentTypeIds.append(typeId);
    c.agentSpaces.append(MObject());
    c.agentMatrices.append(m);
    c.agentInverseMatrices.append(m.inverse());
    c.agentPositions.append(MFloatPoint(static_cast<float>(m[3][0]), static_cast<float>(m[3][1]),
                                        static_cast<float>(m[3][2])));
    c.agentDirections.append(MFloatVector(static_cast<float>(m[2][0]), static_cast<float>(m[2][1]),
                                          static_cast<float>(m[2][2])));
    c.agentSoundRanges.append(10.0f);
    c.agentSoundFreqs.append(0);
    c.agentDynamic.append(0);
    c.agentMuteDynamic.append(0);
    c.agentMuteSound.append(0);
    c.agentMuteVision.append(0);
    c.agentColorIndices.append(0);
    c.agentVisionX.append(50.0f * 0.01745f);  // a field of view of 100 by 50 degrees
    c.agentVisionY.append(25.0f * 0.01745f);
  }

  /// A flat square mesh of side `size` in the XZ plane facing +Y, its transform at `at` turned by
  /// `turn` (radians about x, y, z). Answers the mesh shape.
  static MObject plane(const char* name, double size, const MVector& at, const MVector& turn = MVector()) {
    const MObject transform(mhost::makePolyPlane(name, {size, size, 1, 1}));
    MFnTransform fn(transform);
    fn.setTranslation(at, MSpace::kTransform);
    const double angles[3] = {turn.x, turn.y, turn.z};
    fn.setRotation(angles, MTransformationMatrix::kXYZ);
    return fn.child(0);
  }
  static MMatrix worldMatrixOfNode(const MObject& node) {
    MMatrix m;
    throng::worldMatrixOf(node, &m);
    return m;
  }
  /// A terrain mesh of `space` as the solver gathers it, with its placement.
  void addTerrain(const MObject& shape, const MObject& space = MObject()) {
    throng::SimulationContext& c = context;
    const MMatrix m = worldMatrixOfNode(shape);
    c.terrainMeshes.append(shape);
    c.terrainSpaces.append(space);
    c.terrainMatrices.append(m);
    c.terrainInverseMatrices.append(m.inverse());
    c.terrainAccelParams.push_back(MFnMesh::autoUniformGridParams());
    c.terrainIntersectors.push_back(intersectorOf(shape));
  }
  /// A zone mesh of `space` with id `id`, placed by its transform's local matrix.
  void addZone(const MObject& shape, int id, const MObject& space = MObject()) {
    throng::SimulationContext& c = context;
    const MMatrix m = throng::localMatrixOf(shape, true);
    c.zoneMeshes.append(shape);
    c.zoneMatrices.append(m);
    c.zoneInverseMatrices.append(m.inverse());
    c.zoneSpaces.append(space);
    c.zoneIds.append(id);
    c.zoneAccelParams.push_back(MFnMesh::autoUniformGridParams());
    c.zoneIntersectors.push_back(intersectorOf(shape));
  }
  static std::unique_ptr<MMeshIntersector> intersectorOf(const MObject& shape) {
    auto intersector = std::make_unique<MMeshIntersector>();
    MObject mesh = shape;
    EXPECT_TRUE(intersector->create(mesh, MMatrix::identity));
    return intersector;
  }

  static AnsweringAgent& agentOf(const MObject& shape) {
    return *static_cast<AnsweringAgent*>(MFnDependencyNode(shape).userNode());
  }

  /// Counts every read of a message attribute (name beginning "_"), by attribute name.
  void countMessagePulls() {
    pulls.clear();
    mhost::Scene::current().plugReadObserver = [this](const mhost::PlugRef& p) {
      const std::string name = MPlug(p).partialName(false, false, false, false, false, true).asChar();
      if (!name.empty() && name[0] == '_') pulls[name]++;
    };
  }

  throng::SimulationContext context;
  std::map<std::string, int> pulls;
  MObject plugin_;
};

}  // namespace sensorfixture
