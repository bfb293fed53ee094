// Bone data and script words against the host's interpreters: "attr:" items set from the value or
// from what a Python text returns, and "maya." words run as MEL or Python with their values.

#include "solver/OutputApplication.h"
#include "solver/OutputInterpreter.h"
#include "solver/ScriptOutputs.h"

#include "motion/tests/SkeletonFixtures.h"
#include "solver/tests/OutputFixture.h"

#include <mayahost/Log.h>
#include <mayahost/PythonForms.h>

namespace outputtest {
namespace {

using namespace throng;

class ScriptOutputs : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    context.allocateTypeTables(1);
    a = addAgent("walker", MVector(0, 0, 0));
    agent(a)->skeleton() = throng::testing::buildSkeleton(throng::testing::legSpecs());
    BoneNode* knee = agent(a)->skeleton().findBone("knee");
    knee->customNamesAttached = 1;
    knee->customDataNames = {"grip", "pull"};
    knee->customData = {0.0f, 0.0f};
    AgentBrainVariables& variables = agent(a)->channelRecords().brainVariables;
    variables.names.append("mood");
    variables.values.append(0.7f);
    mhost::clearPythonTexts();
  }
  void TearDown() override {
    mhost::resetPythonHandlers();
    OutputTest::TearDown();
  }
  void fire(const std::vector<std::tuple<const char*, float, float>>& words) {
    AgentSenseCache cache;
    for (const auto& w : words) cache.fired.append(std::get<0>(w), std::get<1>(w), std::get<2>(w), 0);
    AgentActionState state;
    FollowChoice follow;
    applyAgentOutputs(&context, a, 0, &cache, &state, true, false, &follow);
  }
  void word(const std::string& w, float value) { applyOutputCommand(&context, a, w, value, 0, 0, 1.0f); }
  float item(int i) { return agent(a)->skeleton().findBone("knee")->customData[static_cast<size_t>(i)]; }
  // Python text `text` answers `result`.
  static void answer(const std::string& text, double result) {
    mhost::setPythonTextHandler(text, [result](const mhost::PythonCall&, mhost::ScriptResult* r) {
      if (r != nullptr) r->setDouble(result);
      return MStatus(MS::kSuccess);
    });
  }

  size_t a = 0;
};

TEST_F(ScriptOutputs, AttributeWordsSetTheBonesItemFromAStrengthOfHalf) {
  applyAttributeOutputs(context, a, {"attr:knee.grip"}, {0.7f}, {0.4f});
  EXPECT_FLOAT_EQ(item(0), 0.0f);
  applyAttributeOutputs(context, a, {"attr:knee.grip", "attr:knee.none", "attr:"}, {0.7f, 0.9f, 0.9f},
                        {0.6f, 1.0f, 1.0f});
  EXPECT_FLOAT_EQ(item(0), 0.7f);
  EXPECT_FLOAT_EQ(item(1), 0.0f);
  // As the output phase hands them on: merged with the default 0, (0.8 x 0.5) / (0.5 + 0.5).
  fire({{"attr:knee.pull", 0.8f, 0.5f}});
  EXPECT_FLOAT_EQ(item(1), 0.4f);
}

TEST_F(ScriptOutputs, ScriptedAttributesStoreWhatPythonReturns) {
  answer("0.5+0.5", 1.0);
  answer("0.700*2", 1.4);
  fire({{"attr:knee.pull=maya.py:0.5+0.5", 0.2f, 1.0f}});
  EXPECT_FLOAT_EQ(item(1), 1.0f);  // the value of the word is not used
  fire({{"attr:knee.grip=maya.py:${bv:mood}*2", 1.0f, 1.0f}});
  EXPECT_FLOAT_EQ(item(0), 1.4f);
  // No text before "py:": nothing runs.
  fire({{"attr:knee.pull=py:1", 1.0f, 1.0f}});
  EXPECT_FLOAT_EQ(item(1), 1.0f);
  // A text that returns no number stores 0.
  fire({{"attr:knee.pull=maya.py:undefined_name", 1.0f, 1.0f}});
  EXPECT_FLOAT_EQ(item(1), 0.0f);
  EXPECT_EQ(mhost::pythonTexts(), (std::vector<std::string>{"0.5+0.5", "0.700*2", "undefined_name"}));
}

// The transform words of one agent reach the host before a script word runs, and the words after
// it move the transform as the script left it.
TEST_F(ScriptOutputs, AScriptWordSeesTheTransformWordsBeforeItAndTheWordsAfterItSeeTheScript) {
  fire({{"tx", 1.0f, 1.0f},
        {"maya.mel:setAttr walker.translateY `getAttr walker.translateX`; setAttr walker.translateZ 5", 1.0f, 1.0f},
        {"tz", 1.0f, 1.0f}});
  const MVector moved = translation(a);
  EXPECT_NE(moved.x, 0.0);
  EXPECT_EQ(moved.y, moved.x);
  EXPECT_GT(moved.z, 5.0);
}

TEST_F(ScriptOutputs, MelWordsRunAboveHalfOrChooseOneOfTwoTexts) {
  word("maya.mel:print \"once\"", 0.5f);
  EXPECT_EQ(mhost::scriptEditorText().find("once"), std::string::npos);
  word("maya.mel:print \"once\"", 0.51f);
  EXPECT_NE(mhost::scriptEditorText().find("once"), std::string::npos);
  word("maya.mel:print \"high\"??print \"low\"", 0.3f);
  EXPECT_NE(mhost::scriptEditorText().find("low"), std::string::npos);
  EXPECT_EQ(mhost::scriptEditorText().find("high"), std::string::npos);
  // A failing script is reported by the host, and the step goes on.
  word("maya.mel:noSuchProcedure", 1.0f);
  word("maya.mel:print \"after\"", 1.0f);
  EXPECT_NE(mhost::scriptEditorText().find("after"), std::string::npos);
}

TEST_F(ScriptOutputs, PythonWordsHaveTheirSensorPartsReplacedInTheOneTextForm) {
  word("maya.py:print(${bv:mood})", 0.6f);
  word("maya.py:x=${bv:mood}??x=2", 0.3f);
  word("maya.py:x=1??x=${bv:mood}", 0.3f);
  word("maya.py:never()", 0.5f);
  word("maya.other", 1.0f);
  EXPECT_EQ(mhost::pythonTexts(), (std::vector<std::string>{"print(0.700)", "x=2", "x=${bv:mood}"}));
}

}  // namespace
}  // namespace outputtest
