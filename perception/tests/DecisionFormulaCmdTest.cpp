// HrdParseDecisionCmd on decision nodes selected in the scene.
#include "perception/DecisionFormulaCmd.h"

#include "perception/tests/SensorFixture.h"

#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <string>

namespace throng {
namespace {

class DecisionFormulaCmd : public sensorfixture::SensorSceneTest {
 protected:
  void SetUp() override {
    SensorSceneTest::SetUp();
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(fn.registerCommand(HrdParseDecisionCmd::kName, HrdParseDecisionCmd::creator));
  }
  struct Input {
    bool active;
    short priority, logic;
    bool negated;
  };
  static MObject decisionWith(const std::vector<Input>& inputs) {
    const MObject node = decision(group("brain"), {});
    MFnDependencyNode fn(node);
    for (unsigned int i = 0; i < inputs.size(); ++i) {
      fn.findPlug("active", true).elementByLogicalIndex(i).setValue(inputs[i].active);
      fn.findPlug("priority", true).elementByLogicalIndex(i).setValue(inputs[i].priority);
      fn.findPlug("logic", true).elementByLogicalIndex(i).setValue(inputs[i].logic);
      fn.findPlug("not", true).elementByLogicalIndex(i).setValue(inputs[i].negated);
    }
    return node;
  }
  static std::string run(const MObject& selected) {
    MSelectionList list;
    if (!selected.isNull()) list.add(selected);
    MGlobal::setActiveSelectionList(list);
    MString result("unset");
    EXPECT_TRUE(MGlobal::executeCommand(HrdParseDecisionCmd::kName, result));
    return result.asChar();
  }
};

TEST_F(DecisionFormulaCmd, GivesTheSelectedDecisionsFormula) {
  const MObject node = decisionWith({{true, 1, 0, false}, {true, 1, 1, true}, {true, 3, 2, false}, {true, 1, 0, false}});
  EXPECT_EQ(run(node), "(C) & (A | !B & D)");
  // Inputs after the first inactive one do not count.
  MFnDependencyNode(node).findPlug("active", true).elementByLogicalIndex(2).setValue(false);
  EXPECT_EQ(run(node), "(A | !B)");
}

TEST_F(DecisionFormulaCmd, GivesNothingWithoutActiveInputsOrADecision) {
  EXPECT_EQ(run(decisionWith({{false, 0, 0, false}, {true, 1, 0, false}})), "");
  EXPECT_EQ(run(MObject()), "");
  EXPECT_EQ(run(group("plain")), "");
}

}  // namespace
}  // namespace throng
