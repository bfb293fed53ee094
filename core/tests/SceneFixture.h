#pragma once
// Small scenes for the look-up tests. The node types that the look-ups search for are made here
// as bare types with the plug-in's type ids and only the attributes the look-ups read, so that the
// tests build scenes through the host API without the full node classes.

#include "core/AttributeTable.h"
#include "core/GlobalNode.h"
#include "core/NodeTypeIds.h"
#include "core/PluginNodeIndex.h"

#include <maya/MBoundingBox.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MSelectionList.h>
#include <maya/MTypeId.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <string>

namespace scenefixture {

const throng::AttrRow kAgentGroupRows[] = {
    {"colorId", "cid", throng::AttrType::Short},     {"tempTypeId", "tid", throng::AttrType::Short},
    {"visionX", "vx", throng::AttrType::Float},      {"visionY", "vy", throng::AttrType::Float},
    {"soundRange", "sr", throng::AttrType::Float},   {"soundFreq", "sf", throng::AttrType::Short},
    {"scaleMin", "smi", throng::AttrType::Float, 1}, {"scaleMax", "smx", throng::AttrType::Float, 1},
};
const throng::AttrRow kTerrainRows[] = {{"terrainMesh", "tmsh", throng::AttrType::Mesh}};
const throng::AttrRow kSpaceRows[] = {{"joinWorld", "jw", throng::AttrType::Bool}};
const throng::AttrRow kBrainRows[] = {{"startTime", "stt", throng::AttrType::Float, 1}};
const throng::AttrRow kShadedRows[] = {{"surfaceShader", "ss", throng::AttrType::Float},
                                       {"outColor", "oc", throng::AttrType::Float},
                                       {"default", "def", throng::AttrType::Bool}};

class FixtureMatrix : public MPxTransformationMatrix {
 public:
  static MPxTransformationMatrix* creator() { return new FixtureMatrix; }
};
const MTypeId kMatrixId(0x00072300);

class AgentGroup : public MPxTransform {
 public:
  static void* creator() { return new AgentGroup; }
  static MStatus initialize() { return throng::createAttributes(kAgentGroupRows, nullptr); }
};
class Space : public MPxTransform {
 public:
  static void* creator() { return new Space; }
  static MStatus initialize() { return throng::createAttributes(kSpaceRows, nullptr); }
};
/// A locator with the object-space box (-1, 0, -2) to (1, 4, 2).
class BoundBox : public MPxLocatorNode {
 public:
  static void* creator() { return new BoundBox; }
  static MStatus initialize() { return MS::kSuccess; }
  bool isBounded() const override { return true; }
  MBoundingBox boundingBox() const override { return MBoundingBox(MPoint(-1, 0, -2), MPoint(1, 4, 2)); }
};
class Terrain : public MPxLocatorNode {
 public:
  static void* creator() { return new Terrain; }
  static MStatus initialize() { return throng::createAttributes(kTerrainRows, nullptr); }
};
class Brain : public MPxNode {
 public:
  static void* creator() { return new Brain; }
  static MStatus initialize() { return throng::createAttributes(kBrainRows, nullptr); }
};
class Decision : public MPxTransform {
 public:
  static void* creator() { return new Decision; }
  static MStatus initialize() { return MS::kSuccess; }
};
/// A dependency node with a few plain plugs, to wire graphs with: "surfaceShader" in, "outColor" out.
class Shaded : public MPxNode {
 public:
  static void* creator() { return new Shaded; }
  static MStatus initialize() {
    MObject handles[3];
    MStatus status = throng::createAttributes(kShadedRows, handles);
    // surfaceShader affects outColor, so that walks pass through the node.
    return status ? throng::declareAffects(handles[0], &handles[1], 1) : status;
  }
};

/// Making and finding nodes of a test scene through the host API.
class SceneHelpers : public ::testing::Test {
 public:
  static MObject dag(const char* type, const char* name, const MObject& parent = MObject::kNullObj) {
    MStatus status;
    MObject node = MFnDagNode().create(type, name, parent, &status);
    EXPECT_TRUE(status) << type << " " << name;
    return node;
  }
  static MObject node(const char* type, const char* name) {
    MStatus status;
    MObject made = MFnDependencyNode().create(type, name, &status);
    EXPECT_TRUE(status) << type << " " << name;
    return made;
  }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  /// The node of that name; null when there is none.
  static MObject named(const char* name) { return throngtest::named(name); }
  static std::string nameOf(const MObject& node) {
    return node.isNull() ? std::string("(null)") : mhost::str(MFnDependencyNode(node).name());
  }
};

/// A fresh scene with the fixture types registered; cleared again afterwards.
class SceneTest : public SceneHelpers {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("sceneFixture");
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(fn.registerNode(throng::HrdGlobal::typeName, throng::HrdGlobal::id,
                                throng::HrdGlobal::creator, throng::HrdGlobal::initialize));
    ASSERT_TRUE(fn.registerTransform("HrdAgentGroup", MTypeId(throng::kHrdAgentGroupTypeId),
                                     AgentGroup::creator, AgentGroup::initialize, FixtureMatrix::creator,
                                     kMatrixId));
    ASSERT_TRUE(fn.registerTransform("HrdSpace", MTypeId(throng::kHrdSpaceTypeId), Space::creator,
                                     Space::initialize, FixtureMatrix::creator, kMatrixId));
    ASSERT_TRUE(fn.registerTransform("HrdDecision", MTypeId(throng::kHrdDecisionTypeId), Decision::creator,
                                     Decision::initialize, FixtureMatrix::creator, kMatrixId));
    ASSERT_TRUE(fn.registerNode("HrdBoundBox", MTypeId(throng::kHrdBoundBoxTypeId), BoundBox::creator,
                                BoundBox::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("HrdTerrain", MTypeId(throng::kHrdTerrainTypeId), Terrain::creator,
                                Terrain::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(
        fn.registerNode("HrdBrain", MTypeId(throng::kHrdBrainTypeId), Brain::creator, Brain::initialize));
    ASSERT_TRUE(fn.registerNode("Shaded", MTypeId(0x00072301), Shaded::creator, Shaded::initialize));
  }
  void TearDown() override {
    // The index holds the nodes it met: they go before the fixture's types.
    throng::stopPluginNodeIndex();
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }

  MObject plugin_;
};

}  // namespace scenefixture
