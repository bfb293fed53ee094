#include "perception/DecisionScene.h"

#include "agent/SimulationContext.h"
#include "core/AttributeTable.h"
#include "motion/SceneActionTables.h"
#include "perception/DecisionNode.h"
#include "perception/SensorKeyword.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

namespace throng {
namespace {

MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

// Decision nodes come from the plug-in's registration table; here the node type is registered by
// a plug-in of the test's own with the same type id.
class DecisionSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new MObject(mhost::makeInProcessPlugin("decisionTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(HrdDecision::kTypeName, HrdDecision::kTypeId, HrdDecision::creator,
                                     HrdDecision::initialize, makeMatrix, MTypeId(1140874)));
  }
  static void TearDownTestSuite() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }
  void SetUp() override { mhost::Scene::current().newScene(); }

  static MObject decision() {
    MFnDependencyNode fn;
    MStatus status;
    MObject node = fn.create(HrdDecision::kTypeName, &status);
    EXPECT_TRUE(status);
    return node;
  }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, true);
  }
  template <class T>
  static void set(const MObject& node, const char* name, unsigned int index, T value) {
    ASSERT_TRUE(plug(node, name).elementByLogicalIndex(index).setValue(value)) << name;
  }
  static void setInput(const MObject& node, unsigned int i, const char* keyword, float m, float M, float fi,
                       float fo, short priority = 0) {
    set(node, "active", i, true);
    set(node, "input", i, keyword);
    set(node, "inputValueMin", i, m);
    set(node, "inputValueMax", i, M);
    set(node, "fuzzyIn", i, fi);
    set(node, "fuzzyOut", i, fo);
    set(node, "priority", i, priority);
  }
  static void setOutput(const MObject& node, unsigned int j, const char* word, float value) {
    set(node, "outputActive", j, true);
    set(node, "output", j, word);
    set(node, "outputValue", j, value);
  }

  static MObject* plugin_;
};
MObject* DecisionSceneTest::plugin_ = nullptr;

TEST_F(DecisionSceneTest, HasTheAttributesOfTheDecisionNodeTable) {
  // The decision node's attributes as its documentation lists them, in creation order.
  using T = AttrType;
  static const AttrRow kDocumented[] = {
      {"enable", "enb", T::Bool, 1, kChannelBox},
      {"absMode", "absmd", T::Bool},
      {"default", "def", T::Bool, 0, kChannelBox},
      {"defaultAction", "da", T::String},
      {"active", "atv", T::Bool, 0, kArray},
      {"priority", "pot", T::Short, 0, kArray},
      {"logic", "lgc", T::Short, 0, kArray},
      {"not", "nt", T::Bool, 0, kArray},
      {"input", "in", T::String, 0, kArray},
      {"inputValueMin", "invMin", T::Float, 0, kArray},
      {"inputInfinityMin", "inInfMin", T::Bool, 0, kArray},
      {"inputValueMax", "invMax", T::Float, 0, kArray},
      {"inputInfinityMax", "inInfMax", T::Bool, 0, kArray},
      {"fuzzyIn", "fin", T::Float, 0, kArray},
      {"fuzzyOut", "fout", T::Float, 0, kArray},
      {"inputType", "inTyp", T::Bool, 0, kArray},
      {"outputActive", "outAtv", T::Bool, 0, kArray},
      {"output", "out", T::String, 0, kArray},
      {"outputValue", "outv", T::Float, 0, kArray},
      {"outputType", "outTyp", T::Bool, 0, kArray},
      {"outputFilter", "outFlt", T::Short, 0, kArray | kMin, 0},
      {"defuzzType", "dft", T::Short, 0, kArray},
  };
  const MObject node = decision();
  EXPECT_EQ(MFnDependencyNode(node).typeId().id(), 1140890u);
  EXPECT_TRUE(node.hasFn(MFn::kTransform));
  EXPECT_EQ(compareWithTable(node, AttrTable(kDocumented)), std::vector<std::string>());
  EXPECT_EQ(tableProblems(HrdDecision::attributeTable()), std::vector<std::string>());
  // An element never set reads as the default.
  EXPECT_TRUE(plug(node, "enable").asBool());
  EXPECT_FALSE(plug(node, "active").elementByLogicalIndex(7).asBool());
}

TEST_F(DecisionSceneTest, ANewDecisionIsEnabledWithoutInputsOrOutputs) {
  CompiledDecision record;
  uint8_t flag = 0;
  const MObject node = decision();
  compileDecisionNode(&record, node, &flag);
  EXPECT_TRUE(record.decisionNode == node);
  EXPECT_EQ(record.enabled, 1);
  EXPECT_EQ(record.inputCount, 0);
  EXPECT_EQ(record.outputCount, 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(DecisionSceneTest, CompilesTheLeadingActiveInputsAndOutputs) {
  const MObject node = decision();
  setInput(node, 0, "sound.d", 10, 20, 4, 2, 1);
  setInput(node, 1, "hunger", 0, 1, 0, 0, 3);
  setInput(node, 3, "speed", 0, 1, 0, 0, 9);  // after the gap at 2: never compiled
  set(node, "not", 1, true);
  set(node, "logic", 1, static_cast<short>(1));
  set(node, "inputType", 0, true);
  setOutput(node, 0, "tx", 24);
  setOutput(node, 1, "ry", 90);
  set(node, "outputFilter", 1, static_cast<short>(25));
  setOutput(node, 3, "hp", 1);
  ASSERT_TRUE(plug(node, "enable").setValue(false));

  CompiledDecision record;
  uint8_t flag = 0;
  compileDecisionNode(&record, node, &flag);
  EXPECT_EQ(record.enabled, 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(record.inputCount, 2);
  EXPECT_EQ(record.inputText, (std::vector<std::string>{"sound.d", "hunger"}));
  EXPECT_EQ(record.termOrder, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(record.termLogic, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(record.inputNot, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(record.inputType, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(record.inputCategory, (std::vector<int32_t>{1, 100}));
  EXPECT_EQ(std::vector<float>(record.breakpoints.begin(), record.breakpoints.begin() + 4),
            (std::vector<float>{6, 14, 18, 22}));
  ASSERT_EQ(record.outputCount, 2);
  EXPECT_FLOAT_EQ(record.outputValue[0], 1.00008f);
  EXPECT_FLOAT_EQ(record.outputValue[1], 0.0654427f);
  EXPECT_EQ(record.outputFilter, (std::vector<int32_t>{0, 25}));

  ASSERT_TRUE(plug(node, "absMode").setValue(true));
  CompiledDecision absolute;
  compileDecisionNode(&absolute, node, &flag);
  EXPECT_EQ(std::vector<float>(absolute.breakpoints.begin(), absolute.breakpoints.begin() + 4),
            (std::vector<float>{6, 10, 20, 22}));
}

TEST_F(DecisionSceneTest, DefaultDecisionGivesOutputsAndTheNamedAction) {
  const MObject node = decision();
  setOutput(node, 0, "tz", 24);
  set(node, "outputType", 0, true);
  setOutput(node, 1, "walk", 1);
  set(node, "defuzzType", 1, static_cast<short>(2));
  ASSERT_TRUE(plug(node, "defaultAction").setValue("walk"));
  const MObject walk = decision();
  const MObject run = decision();
  const std::vector<std::string> names = {"run", "walk"};
  MObjectArray nodes;
  nodes.append(run);
  nodes.append(walk);

  DefaultDecision d = compileDefaultDecision(node, names, nodes);
  EXPECT_EQ(d.outputs.words, (std::vector<std::string>{"tz", "walk"}));
  EXPECT_FLOAT_EQ(d.outputs.values[0], 1.00008f);
  EXPECT_EQ(d.outputs.types, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(d.outputs.defuzzTypes, (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(d.hasDefaultAction);
  EXPECT_TRUE(d.defaultAction == walk);

  ASSERT_TRUE(plug(node, "defaultAction").setValue("jump"));
  EXPECT_FALSE(compileDefaultDecision(node, names, nodes).hasDefaultAction);
  ASSERT_TRUE(plug(node, "defaultAction").setValue("walk"));
  nodes.set(MObject(), 1);
  d = compileDefaultDecision(node, names, nodes);
  EXPECT_FALSE(d.hasDefaultAction);
  EXPECT_TRUE(d.defaultAction.isNull());
}

TEST_F(DecisionSceneTest, DefaultOutputsFillTheStepsPerTypeTables) {
  // Type 0: a default decision naming its second action; type 1: none; type 2: one whose
  // action is not among the type's.
  const MObject first = decision();
  setOutput(first, 0, "tx", 24);
  setOutput(first, 1, "speed", 3);
  set(first, "outputType", 1, true);
  set(first, "defuzzType", 0, static_cast<short>(1));
  setOutput(first, 3, "never", 1);  // after the gap at 2
  ASSERT_TRUE(plug(first, "defaultAction").setValue("walk"));
  const MObject third = decision();
  setOutput(third, 0, "ry", 90);
  ASSERT_TRUE(plug(third, "defaultAction").setValue("fly"));
  const MObject run = decision();
  const MObject walk = decision();

  SimulationContext context;
  context.allocateTypeTables(3);
  context.typeDefaultDecision[0] = first;
  context.typeDefaultDecision[2] = third;
  context.actionTypes[0].actions.append(run);
  context.actionTypes[0].actions.append(walk);
  context.actionTypes[0].tables.typeActionNames = {"run", "walk"};
  compileDecisionOutputs(&context, 3);

  ASSERT_EQ(context.defaultOutputNames[0].length(), 2u);
  EXPECT_EQ(context.defaultOutputNames[0][0], MString("tx"));
  EXPECT_EQ(context.defaultOutputNames[0][1], MString("speed"));
  EXPECT_FLOAT_EQ(context.defaultOutputValues[0][0], 1.00008f);
  EXPECT_FLOAT_EQ(context.defaultOutputValues[0][1], 3.0f);
  EXPECT_EQ(mhost::itemsOf(context.defaultOutputTypes[0]), (std::vector<int>{0, 1}));
  EXPECT_EQ(mhost::itemsOf(context.defaultDefuzzTypes[0]), (std::vector<int>{1, 0}));
  EXPECT_EQ(context.typeHasDefaultAction[0], 1);
  EXPECT_TRUE(context.typeDefaultAction[0] == walk);

  EXPECT_EQ(context.defaultOutputNames[1].length(), 0u);
  EXPECT_EQ(context.typeHasDefaultAction[1], 0);
  ASSERT_EQ(context.defaultOutputNames[2].length(), 1u);
  EXPECT_FLOAT_EQ(context.defaultOutputValues[2][0], 0.0654427f);
  EXPECT_EQ(context.typeHasDefaultAction[2], 0);
  EXPECT_TRUE(context.typeDefaultAction[2].isNull());
}

TEST_F(DecisionSceneTest, BrainRecordsFollowTheDagInEvaluationOrder) {
  // R with children A (A1, A2), a plain group holding X, and B (B1); a second root R2 with one
  // input that no keyword family claims.
  MFnDagNode dag;
  auto make = [&](const char* type, const char* name, const MObject& parent) {
    MStatus status;
    MObject node = dag.create(type, name, parent, &status);
    EXPECT_TRUE(status) << name;
    return node;
  };
  const MObject r = make(HrdDecision::kTypeName, "R", MObject::kNullObj);
  const MObject a = make(HrdDecision::kTypeName, "A", r);
  const MObject group = make("transform", "group", r);
  const MObject b = make(HrdDecision::kTypeName, "B", r);
  make(HrdDecision::kTypeName, "A1", a);
  make(HrdDecision::kTypeName, "A2", a);
  make(HrdDecision::kTypeName, "X", group);
  make(HrdDecision::kTypeName, "B1", b);
  const MObject r2 = make(HrdDecision::kTypeName, "R2", MObject::kNullObj);
  setInput(r2, 0, "hunger", 0, 1, 0, 0);

  CompiledDecisionTable<MObject> table;
  std::vector<int32_t> flags;
  const std::vector<std::vector<MObject>> roots = {{r}, {}, {r2}};
  compileBrainDecisions(roots, &table, &flags, sceneDecisionAccess());
  ASSERT_EQ(table.size(), 3u);
  ASSERT_TRUE(table[0]);
  std::vector<std::string> names;
  for (const CompiledDecision& record : *table[0]) {
    names.push_back(record.decisionNode.isNull() ? ""
                                                 : MFnDependencyNode(record.decisionNode).name().asChar());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"R", "A", "B", "A1", "A2", "B1", ""}));
  EXPECT_FALSE(table[1]);
  ASSERT_TRUE(table[2]);
  EXPECT_EQ((*table[2])[0].inputCount, 1);
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 0, 1}));
}

}  // namespace
}  // namespace throng
