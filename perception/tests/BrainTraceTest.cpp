// The agent info node and the brain trace written into it.
#include "perception/AgentInfoNode.h"
#include "perception/BrainTrace.h"

#include "agent/SkeletonBuild.h"
#include "perception/tests/SensorFixture.h"

#include <maya/MItDependencyNodes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

class BrainTrace : public sensorfixture::SensorSceneTest {
 protected:
  void SetUp() override {
    SensorSceneTest::SetUp();
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(fn.registerNode(HrdAgentInfo::kTypeName, HrdAgentInfo::kTypeId, HrdAgentInfo::creator,
                                HrdAgentInfo::initialize));
  }
  static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }
  static std::vector<std::string> texts(const MObject& node, const char* name, unsigned int count) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < count; ++i) out.push_back(plug(node, name).elementByLogicalIndex(i).asString().asChar());
    return out;
  }
  static std::vector<int> shorts(const MObject& node, const char* name, unsigned int count) {
    std::vector<int> out;
    for (unsigned int i = 0; i < count; ++i) out.push_back(plug(node, name).elementByLogicalIndex(i).asShort());
    return out;
  }
  static std::vector<float> floats(const MObject& node, const char* name, unsigned int count) {
    std::vector<float> out;
    for (unsigned int i = 0; i < count; ++i) out.push_back(plug(node, name).elementByLogicalIndex(i).asFloat());
    return out;
  }
  static int infoNodeCount() {
    int count = 0;
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
      if (MFnDependencyNode(it.item()).typeId() == HrdAgentInfo::kTypeId) ++count;
    }
    return count;
  }
};

TEST_F(BrainTrace, TheInfoNodeHasItsAttributes) {
  const AttrRow expected[] = {
      {"agentName", "agtN", AttrType::String, 0, kHidden | kNotStored},
      {"dynAct", "dyat", AttrType::Bool, 0, kHidden | kNotStored},
      {"desNdNames", "dnns", AttrType::String, 0, kArray | kHidden | kNotStored},
      {"desDepths", "ddts", AttrType::Short, -1, kArray | kHidden | kNotStored},
      {"nbInEach", "nie", AttrType::Short, 0, kArray | kHidden | kNotStored},
      {"nbOutEach", "noe", AttrType::Short, 0, kArray | kHidden | kNotStored},
      {"inNsOfNds", "inons", AttrType::String, 0, kArray | kHidden | kNotStored},
      {"inVsOfNds", "ivons", AttrType::Float, 0, kArray | kHidden | kNotStored},
      {"inRsOfNds", "irons", AttrType::Float, 0, kArray | kHidden | kNotStored},
      {"outNsOfNds", "onons", AttrType::String, 0, kArray | kHidden | kNotStored},
      {"outVsOfNds", "ovons", AttrType::Float, 0, kArray | kHidden | kNotStored},
      {"nbResult", "nrt", AttrType::Short, 0, kNotStored},
      {"resultNames", "rnms", AttrType::String, 0, kArray | kHidden | kNotStored},
      {"resultVs", "rves", AttrType::Float, 0, kArray | kHidden | kNotStored},
      {"phase", "pha", AttrType::Float, 0, kHidden | kNotStored},
      {"currentA", "curA", AttrType::String, 0, kHidden | kNotStored},
      {"targetA", "tgaA", AttrType::String, 0, kHidden | kNotStored},
      {"nextA", "nxtA", AttrType::String, 0, kHidden | kNotStored},
      {"inTrans", "itns", AttrType::Bool, 0, kHidden | kNotStored},
      {"nbBlend", "nbbld", AttrType::Short, 0, kHidden | kNotStored},
      {"blendA", "bndA", AttrType::String, 0, kArray | kHidden | kNotStored},
      {"blendAct", "bndact", AttrType::Float, 0, kArray | kHidden | kNotStored},
      {"boneStruct", "bstr", AttrType::String, 0, kHidden | kNotStored},
      {"feelCollide", "flcd", AttrType::Short, 0, kArray | kHidden | kNotStored},
      {"feelField", "flfd", AttrType::Short, 0, kArray | kHidden | kNotStored},
      {"nbBone", "nbb", AttrType::Short, 0, kHidden | kNotStored},
  };
  const MObject node = MFnDependencyNode().create(HrdAgentInfo::kTypeName);
  EXPECT_EQ(compareWithTable(node, AttrTable(expected)), std::vector<std::string>());
}

TEST_F(BrainTrace, ATypeWithoutDecisionsLeavesEmptyTerminatedLists) {
  BrainTraceRecord record;
  collectTraceNames(&record);
  const MObject node = writeBrainTrace(record);
  ASSERT_FALSE(node.isNull());
  EXPECT_EQ(texts(node, "desNdNames", 1), std::vector<std::string>{"_END_"});
  EXPECT_EQ(shorts(node, "desDepths", 2), (std::vector<int>{-1, -1}));
  EXPECT_EQ(shorts(node, "nbInEach", 1), std::vector<int>{-1});
  EXPECT_EQ(floats(node, "inVsOfNds", 1), std::vector<float>{-555.555f});
  EXPECT_EQ(texts(node, "resultNames", 1), std::vector<std::string>{"_END_"});
  EXPECT_EQ(plug(node, "nbResult").asShort(), 0);
  EXPECT_EQ(plug(node, "currentA").asString(), MString(""));
  EXPECT_EQ(plug(node, "nextA").asString(), MString(""));
  EXPECT_EQ(plug(node, "nbBlend").asShort(), 0);
  EXPECT_FALSE(plug(node, "dynAct").asBool());
  // Made once, then reused.
  writeBrainTrace(record);
  EXPECT_EQ(infoNodeCount(), 1);
}

TEST_F(BrainTrace, AWholeTraceWithDepthsNamesAndTerminators) {
  const MObject brain = group("brain");
  const MObject root = decision(brain, {});
  MFnDependencyNode(root).setName("walk_decision_1");
  const MObject child = decision(root, {});
  MFnDependencyNode(child).setName("ns:turn_decision_2");
  MStatus status;
  const MObject folder = MFnDagNode().create("transform", child, &status);
  const MObject grandchild = decision(folder, {});
  MFnDependencyNode(grandchild).setName("plain");
  const MObject walk = group("walk_action_3");
  const MObject run = group("run_action_1");

  BrainTraceRecord record;
  for (const MObject& d : {root, child, grandchild}) record.decisionNodes.append(d);
  record.inputCounts = {2, 0, 1};
  record.outputCounts = {1, 1, 0};
  record.inputNames = {"sound.d", "road.x", "timer"};
  record.inputTruths = {1.0f, 0.25f, 0.5f};
  record.inputValues = {4.0f, 0.0f, 0.3f};
  record.outputNames = {"walk", "tx"};
  record.outputValues = {1.0f, 0.04f};
  for (const char* word : {"tx", "sound.a", "arm:dynamics.active", "ry"}) {
    if (isTransformOutput(word)) {
      record.resultNames.push_back(word);
      record.resultValues.push_back(static_cast<float>(record.resultNames.size()));
    }
  }
  record.phase = 0.4f;
  record.inTransition = true;
  record.currentAction = walk;
  record.nextAction = run;
  record.blendActions.append(run);
  record.blendWeights = {0.3f};
  FeedbackBoneList bones;
  bones.boneText = "root# spine# head#";
  for (int flag : {1, 0, 1}) bones.collideFlags.append(flag);
  for (int flag : {0, 0, 1}) bones.fieldFlags.append(flag);
  collectTraceNames(&record);
  takeBoneList(bones, &record);
  const MObject node = writeBrainTrace(record);

  EXPECT_EQ(texts(node, "desNdNames", 4), (std::vector<std::string>{"walk", "turn", "plain", "_END_"}));
  EXPECT_EQ(shorts(node, "desDepths", 4), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_EQ(shorts(node, "nbInEach", 4), (std::vector<int>{2, 0, 1, -1}));
  EXPECT_EQ(shorts(node, "nbOutEach", 4), (std::vector<int>{1, 1, 0, -1}));
  EXPECT_EQ(texts(node, "inNsOfNds", 4), (std::vector<std::string>{"sound.d", "road.x", "timer", "_END_"}));
  EXPECT_EQ(floats(node, "inVsOfNds", 4), (std::vector<float>{1.0f, 0.25f, 0.5f, -555.555f}));
  EXPECT_EQ(floats(node, "inRsOfNds", 4), (std::vector<float>{4.0f, 0.0f, 0.3f, -555.555f}));
  EXPECT_EQ(texts(node, "outNsOfNds", 3), (std::vector<std::string>{"walk", "tx", "_END_"}));
  EXPECT_EQ(floats(node, "outVsOfNds", 3), (std::vector<float>{1.0f, 0.04f, -555.555f}));
  EXPECT_EQ(plug(node, "nbResult").asShort(), 3);
  EXPECT_EQ(texts(node, "resultNames", 4), (std::vector<std::string>{"tx", "arm:dynamics.active", "ry", "_END_"}));
  EXPECT_EQ(floats(node, "resultVs", 4), (std::vector<float>{1, 2, 3, -555.555f}));
  EXPECT_FLOAT_EQ(plug(node, "phase").asFloat(), 0.4f);
  EXPECT_EQ(plug(node, "currentA").asString(), MString("walk"));
  EXPECT_EQ(plug(node, "nextA").asString(), MString("run"));
  EXPECT_TRUE(plug(node, "inTrans").asBool());
  EXPECT_EQ(plug(node, "nbBlend").asShort(), 1);
  EXPECT_EQ(texts(node, "blendA", 1), std::vector<std::string>{"run"});
  EXPECT_EQ(floats(node, "blendAct", 1), std::vector<float>{0.3f});
  EXPECT_EQ(plug(node, "boneStruct").asString(), MString("root# spine# head#"));
  EXPECT_EQ(shorts(node, "feelCollide", 3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(shorts(node, "feelField", 3), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(plug(node, "nbBone").asShort(), 3);

  // A shorter trace: its terminators stand earlier, the older tail stays behind them.
  BrainTraceRecord shorter;
  shorter.decisionNodes.append(child);
  shorter.inputCounts = {0};
  shorter.outputCounts = {0};
  collectTraceNames(&shorter);
  writeBrainTrace(shorter);
  EXPECT_EQ(texts(node, "desNdNames", 4), (std::vector<std::string>{"turn", "_END_", "plain", "_END_"}));
  EXPECT_EQ(texts(node, "resultNames", 2), (std::vector<std::string>{"_END_", "arm:dynamics.active"}));
  EXPECT_EQ(plug(node, "nbBlend").asShort(), 0);
  EXPECT_EQ(plug(node, "nbBone").asShort(), 0);
}

TEST_F(BrainTrace, AnAgentInDynamicsWritesOnlyItsFlag) {
  BrainTraceRecord first;
  first.decisionNodes.append(decision(group("brain"), {}));
  collectTraceNames(&first);
  const MObject node = writeBrainTrace(first);
  BrainTraceRecord dynamic;
  dynamic.dynamic = true;
  writeBrainTrace(dynamic);
  EXPECT_TRUE(plug(node, "dynAct").asBool());
  EXPECT_EQ(shorts(node, "desDepths", 2), (std::vector<int>{0, -1}));
}

TEST(BrainTraceWords, TransformAndDynamicsWordsAreRecorded) {
  for (const char* word : {"tx", "ty", "tz", "rx", "ry", "rz", "dynamics.active", "dynamics.active.force",
                           "bodyDynamics.active", "arm:dynamics.active", "leg:dynamics.detach"}) {
    EXPECT_TRUE(isTransformOutput(word)) << word;
  }
  for (const char* word : {"sound.a", "color", "", ":dynamics.active", ":dynamics.detach", "txx", "dynamics"}) {
    EXPECT_FALSE(isTransformOutput(word)) << word;
  }
}

}  // namespace
}  // namespace throng
