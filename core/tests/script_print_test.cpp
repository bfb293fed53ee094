/*
 * Checks how the print helpers turn values into interpreter commands. The fixture puts recording
 * lambdas in place of the host's MEL and Python runners, so its tests compare the exact command
 * text and see which interpreter was chosen. The plain tests at the end use the host's own
 * interpreters and read the log instead, which shows whether the escaped text survives being
 * parsed and run.
 */
#include "core/ScriptPrint.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <mayahost/Log.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/Script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the command texts that reach the host's interpreters.
class ScriptRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::clearLog();
    // The lambda holds a pointer to this fixture, so TearDown has to take both runners out again;
    // one left behind would write into a destroyed object.
    mhost::setMelRunner([this](const std::string& text, bool, mhost::ScriptResult*) -> MStatus {
      mel_.push_back(text);
      return MS::kSuccess;
    });
    mhost::setPythonRunner([this](const std::string& text, bool, mhost::ScriptResult*) -> MStatus {
      python_.push_back(text);
      return MS::kSuccess;
    });
  }
  void TearDown() override {
    mhost::setMelRunner(nullptr);
    mhost::setPythonRunner(nullptr);
  }
  std::vector<std::string> mel_, python_;
};

TEST_F(ScriptRecorder, PrintsGoThroughMelAsEscapedLiterals) {
  throng::melPrint("say \"hi\"; system(\"x\") \\", true);
  throng::printInt(-7, false);
  throng::printFloat(1.5f, true);
  throng::printDouble(2.25, false);
  // An array becomes one command per element, each with its own line end, so {1, 2} accounts for
  // two of the expected entries.
  throng::printIntArray(mhost::arrayOf<MIntArray>({1, 2}), true);
  // Without a line end printText goes through MEL, where the apostrophe needs no escape because
  // double quotes delimit the literal.
  throng::printText("a'b", false);
  EXPECT_EQ(mel_, (std::vector<std::string>{
                      "print \"say \\\"hi\\\"; system(\\\"x\\\") \\\\\\n\";",
                      "print \"-7\";",
                      "print \"1.500000\\n\";",
                      "print \"2.250000\";",
                      "print \"1\\n\";",
                      "print \"2\\n\";",
                      "print \"a'b\";",
                  }));
  EXPECT_TRUE(python_.empty());
}

TEST_F(ScriptRecorder, PythonPrintEndsWithALineEnd) {
  // With a line end the same helper goes through Python, whose literal is in single quotes, so
  // here the apostrophe is the character to escape.
  throng::printText("it's", true);
  EXPECT_EQ(python_, (std::vector<std::string>{"print 'it\\'s\\n'"}));
  EXPECT_TRUE(mel_.empty());
}

TEST_F(ScriptRecorder, PrintNodeName) {
  mhost::Scene::current().newScene();
  MFnDependencyNode fn;
  const MObject node = fn.create("transform", "probeNode");
  throng::printNodeName(node, true);
  // A null object still sends a command, with an empty literal.
  throng::printNodeName(MObject(), false);
  MDagPath path;
  // The joint is made below probeNode, so the expected text also shows that the bare node name is
  // printed and not the full path.
  ASSERT_TRUE(MDagPath::getAPathTo(MFnDagNode().create("joint", "probeJoint", node), path));
  throng::printDagPathName(path, false);
  EXPECT_EQ(mel_,
            (std::vector<std::string>{"print \"probeNode\\n\";", "print \"\";", "print \"probeJoint\";"}));
}

TEST(HostPrints, PythonPrintTextReachesTheScriptEditorWithALineEnd) {
  mhost::resetPythonHandlers();
  mhost::clearLog();
  throng::printText("it's \"quoted\"", true);
  // The literal ends with a line end and Python's print adds its own.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), (std::vector<std::string>{"it's \"quoted\"\n\n"}));
}

// The host's own MEL interpreter: a text that would end the literal and run commands if it were
// pasted in unescaped prints as it is and runs nothing.
TEST(HostPrints, MelPrintOfQuotesAndCommandsPrintsTheTextAndRunsNothing) {
  mhost::Scene::current().newScene();
  mhost::clearLog();
  const std::string text = "say \"hi\"; createNode transform -n \"injected\"; print \"\\\\\" \\ done";
  throng::melPrint(MString(text.c_str()), true);
  throng::melPrint("second", false);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), (std::vector<std::string>{text + "\n", "second"}));
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Error).empty());
  MSelectionList list;
  EXPECT_FALSE(list.add("injected"));
  // The same command outside a literal does run.
  ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n \"injected\";"));
  // Finding the node now proves that the failed lookup above meant "not created" and not a lookup
  // that can't succeed.
  EXPECT_TRUE(list.add("injected"));
}

}  // namespace
