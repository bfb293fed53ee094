#pragma once
// The output phase's tests: the whole plug-in loaded into the test process (world/tests'
// PlacementTest), agents made as nodes with a transform each and filled into a step's context as
// the solver step would (perception/tests' SensorWorld), and small helpers to read them back.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/NodeMatrices.h"
#include "perception/tests/SensorWorld.h"
#include "world/tests/PlacementFixture.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MVector.h>
#include <mayahost/Mel.h>

#include <cmath>
#include <string>

namespace outputtest {

using placementtest::named;
using placementtest::plugOf;

inline constexpr double kDegree = 0.017453292519943295;

class OutputTest : public placementtest::PlacementTest {
 protected:
  void TearDown() override {
    throng::resetAgentCreationTemplate();
    placementtest::PlacementTest::TearDown();
  }

  /// A new agent "<name>" (transform) with its shape "<name>Shape" at `at`, turned by `headingDegrees`
  /// about y, of type id `typeId`, appended to the context. Answers its index there.
  size_t addAgent(const std::string& name, const MVector& at, double headingDegrees = 0.0, int typeId = 1,
                  const MObject& parent = MObject()) {
    const MObject transform = MFnDagNode().create("transform", name.c_str(), parent);
    const MObject shape =
        MFnDagNode().create(throng::HrdAgent::kTypeName, (name + "Shape").c_str(), transform);
    MFnTransform fn(transform);
    fn.setTranslation(at, MSpace::kTransform);
    fn.setRotation(MEulerRotation(0.0, headingDegrees * kDegree, 0.0));
    MFnDependencyNode(shape).findPlug("tid", false).setValue(static_cast<short>(typeId));
    sensorfixture::appendAgent(&context, shape, transform, typeId, throng::localMatrixOf(shape, true));
    return context.agentNodes.length() - 1;
  }
  throng::HrdAgent* agent(size_t i) {
    return static_cast<throng::HrdAgent*>(
        MFnDependencyNode(context.agentNodes[static_cast<unsigned>(i)]).userNode());
  }
  MObject transform(size_t i) const { return context.agentTransforms[static_cast<unsigned>(i)]; }
  MVector translation(size_t i) const {
    return MFnTransform(transform(i)).getTranslation(MSpace::kTransform);
  }
  MVector worldTranslation(size_t i) const {
    MMatrix m;
    throng::worldMatrixOf(transform(i), &m);
    return MVector(m(3, 0), m(3, 1), m(3, 2));
  }
  /// The heading of the agent's transform in degrees: the angle of its z axis from +z toward +x.
  double heading(size_t i) const {
    const MMatrix m = MFnTransform(transform(i)).transformation().asMatrix();
    return std::atan2(m(2, 0), m(2, 2)) / kDegree;
  }
  MPlug agentPlug(size_t i, const char* attribute) const {
    return MFnDependencyNode(context.agentNodes[static_cast<unsigned>(i)]).findPlug(attribute, false);
  }

  throng::SimulationContext context;
};

}  // namespace outputtest
