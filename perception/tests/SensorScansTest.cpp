// The scans a solver step runs before it gathers: sound inputs, the neighbour search's axes, the
// geometry and aim names with the recompile flag, and the geometry meshes.

#include "perception/SensorScans.h"

#include "perception/tests/SensorFixture.h"

#include <maya/MDGModifier.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <mayahost/Geometry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

// Each test builds a small scene or crowd, runs one scan, changes a detail and usually runs it
// again, so later expectations rest on what earlier lines left behind. The scans of decision
// inputs and outputs take no context and read the nodes in the scene, which the static helpers set
// up by writing plugs. The height and mesh scans work on the fixture's context, whose per-agent
// and per-mesh arrays are matched by index.
class SensorScans : public sensorfixture::SensorSceneTest {
 protected:
  static void setDefault(const MObject& node) {
    // A fatal assertion leaves only this helper, so the calling test carries on after a failure
    // here.
    ASSERT_TRUE(MFnDependencyNode(node).findPlug("default", true).setValue(true));
  }
  static void setOutputs(const MObject& node, const std::vector<std::string>& outputs) {
    MFnDependencyNode fn(node);
    for (unsigned int i = 0; i < outputs.size(); ++i) {
      // The flag and the text of one output share a logical index; asking for an element that does
      // not exist yet creates it.
      fn.findPlug("outputActive", true).elementByLogicalIndex(i).setValue(true);
      fn.findPlug("output", true).elementByLogicalIndex(i).setValue(MString(outputs[i].c_str()));
    }
  }
  static std::vector<std::string> texts(const MStringArray& names) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < names.length(); ++i) out.push_back(names[i].asChar());
    return out;
  }
};

TEST_F(SensorScans, SoundInputsCountOnlyInTheLeadingActiveInputsOfOrdinaryDecisions) {
  const MObject type = group("walkers");
  setDefault(decision(type, {"sound.d"}));
  EXPECT_FALSE(scanSoundInputs());

  // Behind an inactive input, or at element 33: not seen.
  const MObject late = decision(type, {"hp", "mp", "sound.x"});
  // Switching off input 1 ends the leading run, so sound.x at index 2 is not reached.
  MFnDependencyNode(late).findPlug("active", true).elementByLogicalIndex(1).setValue(false);
  std::vector<std::string> many(34, "hp");
  many[33] = "sound.f";
  const MObject tooFar = decision(type, many);
  EXPECT_FALSE(scanSoundInputs());

  // Index 32 is still read while 33 was not, and the word counts anywhere in the text, not just at
  // its start.
  MFnDependencyNode(tooFar).findPlug("input", true).elementByLogicalIndex(32).setValue(MString("my sound"));
  EXPECT_TRUE(scanSoundInputs());
}

TEST_F(SensorScans, AgentsSpreadOverHeightsAskForTheSpatialSearch) {
  EXPECT_FALSE(needs3DNeighbourSearch(context));
  addAgent(10, MFloatPoint(0, 2, 0));
  addAgent(10, MFloatPoint(30, 2, 0));
  addAgent(10, MFloatPoint(0, 2 + 13.9f, 0));  // agent 0's range is 10: the reach is 14
  EXPECT_FALSE(needs3DNeighbourSearch(context));
  addAgent(10, MFloatPoint(0, 2 - 14.1f, 0));
  EXPECT_TRUE(needs3DNeighbourSearch(context));
  // With agent 0's range 0 any difference in height counts.
  context.agentSoundRanges.set(0.0f, 0);
  // Drops the agents at heights 15.9 and -12.1, which would already give true, and leaves a
  // difference of 0.001 against a reach of 0.
  context.agentPositions.setLength(2);
  context.agentPositions.set(MFloatPoint(30, 2.001f, 0), 1);
  EXPECT_TRUE(needs3DNeighbourSearch(context));
}

TEST_F(SensorScans, GeometryAndAimNamesAreCollectedOnceAndConnectionsAskForARecompile) {
  const MObject type = group("walkers");
  // floor comes up again in the second decision but is listed once, in order of first appearance;
  // the bare geo.hi names no mesh and adds nothing.
  const MObject first = decision(type, {"geo.hi:floor", "geo.dx:ramp", "geo.hi"});
  setOutputs(first, {"look:aim->target", "walk"});
  const MObject second = decision(type, {"geo.dz:floor"});
  // Without an arrow, arm:aim has no target to collect.
  setOutputs(second, {"head:aim->target", "neck:aim->lamp", "arm:aim"});
  const MObject fallback = decision(type, {"geo.hi:hidden"});
  setOutputs(fallback, {"look:aim->unseen"});
  setDefault(fallback);

  MStringArray geo, aim;
  EXPECT_FALSE(collectGeoAndAimTargets(&geo, &aim));
  EXPECT_EQ(texts(geo), (std::vector<std::string>{"floor", "ramp"}));
  EXPECT_EQ(texts(aim), (std::vector<std::string>{"target", "lamp"}));

  // Something connected into a decision, default ones included, asks for a recompile.
  MDGModifier connect;
  connect.connect(MFnDependencyNode(type).findPlug("visibility", true),
                  MFnDependencyNode(fallback).findPlug("enable", true));
  ASSERT_TRUE(connect.doIt());
  MStringArray geo2, aim2;
  EXPECT_TRUE(collectGeoAndAimTargets(&geo2, &aim2));
}

TEST_F(SensorScans, GeometryMeshesAreFoundByTheirShapeNameInTheirObjectSpace) {
  mhost::NodePtr floor = mhost::makePolyPlane("floor", {10.0, 10.0, 1, 1});
  MFnTransform(mhost::objectHandle(floor)).setTranslation(MVector(0, 2, 0), MSpace::kTransform);
  MStringArray names;
  names.append("floorShape");
  // A name without a mesh is skipped rather than given an empty slot, so the arrays checked below
  // all hold one entry.
  names.append("nothingHere");
  loadGeoSensorMeshes(&context, names);

  ASSERT_EQ(context.geoSensorMeshes.length(), 1u);
  EXPECT_EQ(std::string(context.geoSensorNames[0].asChar()), "floorShape");
  ASSERT_EQ(context.geoIntersectors.size(), 1u);
  ASSERT_EQ(context.geoAccelParams.size(), 1u);
  // Row 3 of the matrix holds the translation, so raising the plane by 2 shows as 2 here and -2 in
  // the inverse.
  EXPECT_EQ(context.geoSensorMatrices[0][3][1], 2.0);
  EXPECT_EQ(context.geoSensorInverseMatrices[0][3][1], -2.0);
  // The intersector answers in the mesh's object space.
  MPointOnMesh nearest;
  ASSERT_TRUE(context.geoIntersectors[0]->getClosestPoint(MPoint(1, 5, 1), nearest));
  EXPECT_NEAR(nearest.getPoint().y, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace throng
