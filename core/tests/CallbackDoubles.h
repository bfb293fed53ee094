#pragma once
// Test doubles of the node types that the frame driver and the scene callbacks reach but that
// other parts of the plug-in own (the brain, the brain-post node, the mesh drive, the agent, the
// agent group, the placement node and the road). Each is registered under the plug-in's type name
// and id with only the attributes the callbacks touch, and records every message that reaches it
// in `trace()`, so that a test sees the pulls in the order they were made. The real HrdGlobal is
// used as it is.

#include "SceneFixture.h"

#include "core/AttributeTable.h"
#include "core/GlobalNode.h"
#include "core/NodeTypeIds.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doubles {

using Lines = std::vector<std::string>;
using throng::AttrRow;
using throng::AttrType;

inline Lines& trace() {
  static Lines lines;
  return lines;
}

inline std::string nameOf(const MObject& node) {
  return MFnDependencyNode(node).name().str();
}

inline std::string frameText(const MTime& time) {
  return std::to_string(static_cast<int>(time.as(MTime::uiUnit())));
}

// Rows of each double. A message is a boolean that an entry attribute affects and that is never
// marked clean, so that every read runs compute.
const AttrRow kBrainRows[] = {
    {"pause", "p", AttrType::Bool},
    {"inTime", "it", AttrType::Time},
    {"outTime", "ot", AttrType::Time},
    {"singleCacheId", "scid", AttrType::Short, -1},
    {"charId", "chrid", AttrType::Short, -1},
    {"enableChar", "enChr", AttrType::Bool},
    {"recordClean", "recCln", AttrType::Bool},
};
const AttrRow kBrainPostRows[] = {{"input", "in", AttrType::Time}, {"output", "out", AttrType::Float}};
const AttrRow kMeshDriveRows[] = {{"entry", "en", AttrType::Bool}, {"_DriveMsg", "dms", AttrType::Bool}};
const AttrRow kAgentRows[] = {
    {"_EntryMsg", "em", AttrType::Bool},
    {"_DriveOneMsg", "drone", AttrType::Bool},
    {"_FeedbackMsg", "fbmsg", AttrType::Bool},
    {"fMark", "mrk", AttrType::Bool},
};
const AttrRow kAgentGroupRows[] = {{"tempTypeId", "tid", AttrType::Short}};

class Matrix : public MPxTransformationMatrix {
 public:
  static MPxTransformationMatrix* creator() { return new Matrix; }
};
const MTypeId kMatrixId(0x00072310);

/// The brain: reading `outTime` is one solver step for the time in `inTime`; it marks `outTime`
/// clean like the real brain, so only a new `inTime` runs it again.
class Brain : public MPxNode {
 public:
  static MObject attrs[7];
  static void* creator() { return new Brain; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kBrainRows, attrs);
    return s ? throng::declareAffects(attrs[1], &attrs[2], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != attrs[2]) return MS::kUnknownParameter;
    const MTime time = block.inputValue(attrs[1]).asTime();
    trace().push_back(nameOf(thisMObject()) + ".outTime " + frameText(time));
    block.outputValue(attrs[2]).set(time);
    block.setClean(plug);
    return MS::kSuccess;
  }
};
inline MObject Brain::attrs[7];

/// The brain-post node: reading `output` is the post step; it records the `input` it sees.
class BrainPost : public MPxNode {
 public:
  static MObject attrs[2];
  static void* creator() { return new BrainPost; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kBrainPostRows, attrs);
    return s ? throng::declareAffects(attrs[0], &attrs[1], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != attrs[1]) return MS::kUnknownParameter;
    trace().push_back(nameOf(thisMObject()) + ".output " + frameText(block.inputValue(attrs[0]).asTime()));
    return MS::kSuccess;
  }
};
inline MObject BrainPost::attrs[2];

class MeshDrive : public MPxNode {
 public:
  static MObject attrs[2];
  static void* creator() { return new MeshDrive; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kMeshDriveRows, attrs);
    return s ? throng::declareAffects(attrs[0], &attrs[1], 1) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    if (plug != attrs[1]) return MS::kUnknownParameter;
    trace().push_back(nameOf(thisMObject()) + "._DriveMsg");
    return MS::kSuccess;
  }
};
inline MObject MeshDrive::attrs[2];

class Agent : public MPxLocatorNode {
 public:
  static MObject attrs[4];
  static void* creator() { return new Agent; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kAgentRows, attrs);
    return s ? throng::declareAffects(attrs[0], &attrs[1], 2) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    if (plug == attrs[1]) trace().push_back(nameOf(thisMObject()) + "._DriveOneMsg");
    if (plug == attrs[2]) trace().push_back(nameOf(thisMObject()) + "._FeedbackMsg");
    return MS::kSuccess;
  }
};
inline MObject Agent::attrs[4];

class AgentGroup : public MPxTransform {
 public:
  static void* creator() { return new AgentGroup; }
  static MStatus initialize() { return throng::createAttributes(kAgentGroupRows, nullptr); }
};
class PlainLocator : public MPxLocatorNode {
 public:
  static void* creator() { return new PlainLocator; }
  static MStatus initialize() { return MS::kSuccess; }
};

/// A new scene with the doubles and the real HrdGlobal registered; the trace, the log, the dialogs
/// and the Python texts start empty.
class CallbackSceneTest : public scenefixture::SceneHelpers {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::resetTimeState();
    mhost::clearLog();
    mhost::clearDialogRecord();
    mhost::clearPythonTexts();
    trace().clear();
    plugin_ = mhost::makeInProcessPlugin("callbackDoubles");
    MFnPlugin fn(plugin_);
    using throng::HrdGlobal;
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    ASSERT_TRUE(fn.registerNode("HrdBrain", MTypeId(throng::kHrdBrainTypeId), Brain::creator, Brain::initialize));
    ASSERT_TRUE(fn.registerNode("HrdBrainPost", MTypeId(throng::kHrdBrainPostTypeId), BrainPost::creator,
                                BrainPost::initialize));
    ASSERT_TRUE(fn.registerNode("HrdMeshDrive", MTypeId(throng::kHrdMeshDriveTypeId), MeshDrive::creator,
                                MeshDrive::initialize));
    ASSERT_TRUE(fn.registerNode("HrdAgent", MTypeId(throng::kHrdAgentTypeId), Agent::creator, Agent::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerTransform("HrdAgentGroup", MTypeId(throng::kHrdAgentGroupTypeId), AgentGroup::creator,
                                     AgentGroup::initialize, Matrix::creator, kMatrixId));
    ASSERT_TRUE(fn.registerNode("HrdPlace", MTypeId(throng::kHrdPlaceTypeId), PlainLocator::creator,
                                PlainLocator::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("HrdRoad", MTypeId(throng::kHrdRoadTypeId), PlainLocator::creator,
                                PlainLocator::initialize, MPxNode::kLocatorNode));
  }
  void TearDown() override {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }


 public:
  /// A shape of `type` called `name` under a new transform called `transformName` below `parent`.
  static MObject shapeUnder(const char* type, const char* name, const char* transformName,
                            const MObject& parent = MObject::kNullObj) {
    const MObject transform = dag("transform", transformName, parent);
    return dag(type, name, transform);
  }

 protected:
  MObject plugin_;
};

}  // namespace doubles
