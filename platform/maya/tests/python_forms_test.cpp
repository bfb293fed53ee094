// Python without an interpreter: string literals, the call forms the host serves, what tests can
// replace, and the clear failure of everything else.

#include <maya/MGlobal.h>
#include <mayahost/Log.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Script.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how Python text is handled without running Python: literals and calls are parsed,
// environment references expanded, and whole commands sent through MGlobal. The PythonLiteralTest
// cases call the parsers directly and need no host state. The fixture's tests share the host's
// runner, handler table, recorded texts and log, which SetUp clears. TearDown resets just the
// handlers, so a test that installs a runner must remove it itself.
class PythonFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::setPythonRunner(nullptr);
    mhost::resetPythonHandlers();
    mhost::clearPythonTexts();
    mhost::clearLog();
  }
  void TearDown() override { mhost::resetPythonHandlers(); }
};

// One row of the literal table. The text may go on after the literal, so a row also states how
// much of it is consumed.
struct LiteralCase {
  const char* text;
  bool parses;
  // A std::string and not a char pointer, because one expected value holds a zero byte and has to
  // be built with its length of 3.
  std::string value;
  size_t end;  ///< where parsing stops (when it parses)
};

TEST(PythonLiteralTest, ParsesPythonStringLiterals) {
  const LiteralCase cases[] = {
      {"'abc'", true, "abc", 5},
      {"\"a'b\" rest", true, "a'b", 5},
      {"'it\\'s'", true, "it's", 7},
      {"'\\\\ \\n \\t \\r \\a \\b \\f \\v'", true, "\\ \n \t \r \a \b \f \v", 25},
      {"'\\x41\\101\\0'", true, std::string("AA\0", 3), 12},
      {"'\\q \\N'", true, "\\q \\N", 7},
      {"u'\\u00e9'", true, "\xc3\xa9", 9},
      {"'\\u00e9'", true, "\\u00e9", 8},
      {"r'\\n\\''", true, "\\n\\'", 7},
      {"'''a'b\"\nc'''", true, "a'b\"\nc", 12},
      {"\"\"\"x\"\"\"", true, "x", 7},
      {"'a\\\nb'", true, "ab", 6},
      {"'unclosed", false, "", 0},
      {"'line\nbreak'", false, "", 0},
      {"'\\x4'", false, "", 0},
      {"abc", false, "", 0},
      {"r'ends in \\'", false, "", 0},
  };
  for (const LiteralCase& c : cases) {
    size_t pos = 0;
    std::string value;
    EXPECT_EQ(mhost::parsePythonStringLiteral(c.text, &pos, &value), c.parses) << c.text;
    if (!c.parses) {
      // A failed parse must leave the position where it was, so that a caller can try another form
      // from the same place.
      EXPECT_EQ(pos, 0u) << c.text;
      continue;
    }
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// The whole text has to be one call with literal arguments. Spaces, a closing semicolon and a
// trailing comma are accepted; a second statement, an expression, a variable, a number or two
// adjacent literals are refused.
TEST(PythonLiteralTest, AcceptsExactlyOneCallForm) {
  struct Case {
    const char* text;
    bool parses;
    const char* name;
    // Positional arguments only: a keyword argument such as name='Cam' is accepted after them but
    // does not appear here.
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"HrdRefreshWindows()", true, "HrdRefreshWindows", {}},
      {"  HrdRefreshWindows( ) ;\n", true, "HrdRefreshWindows", {}},
      {"envPath2AbsPath(\"${A}/b\")", true, "envPath2AbsPath", {"${A}/b"}},
      {"maya.cmds.createNode('camera', name='Cam')", true, "maya.cmds.createNode", {"camera"}},
      {"print 'hi\\n'", true, "print", {"hi\n"}},
      {"print('hi')", true, "print", {"hi"}},
      {"raise Exception('no')", true, "raise Exception", {"no"}},
      {"f('a',)", true, "f", {"a"}},
      {"HrdRefreshWindows", false, "", {}},
      {"HrdRefreshWindows(); import os", false, "", {}},
      {"envPath2AbsPath(\"a\" + \"b\")", false, "", {}},
      {"envPath2AbsPath(\"a\" \"b\")", false, "", {}},
      {"envPath2AbsPath(path)", false, "", {}},
      {"envPath2AbsPath(1)", false, "", {}},
      {"f(name='a', 'b')", false, "", {}},
      {"print 'a', 'b'", false, "", {}},
      {"raise ValueError('x')", false, "", {}},
      {"import os", false, "", {}},
      {"x = 1", false, "", {}},
      {"", false, "", {}},
  };
  for (const Case& c : cases) {
    mhost::PythonCall call;
    EXPECT_EQ(mhost::parsePythonCall(c.text, &call), c.parses) << c.text;
    // A refused text says nothing about what the call structure holds, so its fields are not
    // compared.
    if (!c.parses) continue;
    EXPECT_EQ(call.name, c.name) << c.text;
    EXPECT_EQ(call.arguments, c.arguments) << c.text;
  }
}

TEST(PythonLiteralTest, ExpandsEnvironmentReferences) {
  setenv("THRONG_FORMS_ROOT", "/data/root", 1);
  unsetenv("THRONG_FORMS_UNSET");
  // The value is put in as it stands, so the slash before the second reference gives a double
  // slash.
  EXPECT_EQ(mhost::expandEnvironmentReferences("${THRONG_FORMS_ROOT}/a/${THRONG_FORMS_ROOT}"),
            "/data/root/a//data/root");
  // A reference to an unset variable stays in the text and does not become empty.
  EXPECT_EQ(mhost::expandEnvironmentReferences("${THRONG_FORMS_UNSET}/a"), "${THRONG_FORMS_UNSET}/a");
  // Only a closed pair of braces with a name inside counts as a reference; the bare dollar form,
  // empty braces and an unclosed brace are left alone.
  EXPECT_EQ(mhost::expandEnvironmentReferences("$THRONG_FORMS_ROOT/${}/${open"),
            "$THRONG_FORMS_ROOT/${}/${open");
  EXPECT_EQ(mhost::expandEnvironmentReferences("plain"), "plain");
}

TEST_F(PythonFormsTest, EnvPathGivesTheExpandedPathAsItsResult) {
  setenv("THRONG_FORMS_ROOT", "/data/root", 1);
  MString result("unchanged");
  // Two levels of escapes are at work: Python sees \" inside the literal and reads it as a plain
  // quote, and the variable is expanded after that.
  ASSERT_TRUE(MGlobal::executePythonCommand("envPath2AbsPath(\"${THRONG_FORMS_ROOT}/x\\\"y\")", result));
  EXPECT_EQ(result, MString("/data/root/x\"y"));
  // A path that tries to end the literal stays one literal and is expanded as text.
  ASSERT_TRUE(MGlobal::executePythonCommand("envPath2AbsPath(\"a\\\"); import os; (\\\"\")", result));
  EXPECT_EQ(result, MString("a\"); import os; (\""));
  // The host records the text of each command it is given; SetUp emptied that list, so the count
  // is exact.
  EXPECT_EQ(mhost::pythonTexts().size(), 2u);
}

TEST_F(PythonFormsTest, PrintsToTheScriptEditorWithPythonsLineEnd) {
  ASSERT_TRUE(MGlobal::executePythonCommand("print 'it\\'s\\n'"));
  // One line end comes from the \n in the literal and the second from print itself.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), (std::vector<std::string>{"it's\n\n"}));
}

TEST_F(PythonFormsTest, InterfaceProceduresDoNothingUntilATestReplacesThem) {
  for (const char* text : {"HrdRefreshWindows()", "HrdTryToTurnOffFeedback()", "HrdReturnClothPoints()",
                           "HrdRandomMRTexture()", "HrdPostDriveMeshAutoTex()"}) {
    EXPECT_TRUE(MGlobal::executePythonCommand(text)) << text;
  }
  EXPECT_TRUE(mhost::loggedMessages().empty());
  // These procedures take no arguments, and a call with one is refused although the name is known.
  EXPECT_FALSE(MGlobal::executePythonCommand("HrdRefreshWindows('extra')"));

  int calls = 0;
  // The handler holds a reference to the local counter, so it has to be gone before the test
  // returns; the reset below and TearDown both remove it.
  mhost::setPythonCallHandler("HrdRefreshWindows", [&calls](const mhost::PythonCall&, mhost::ScriptResult*) {
    ++calls;
    return MStatus(MS::kSuccess);
  });
  EXPECT_TRUE(MGlobal::executePythonCommand("HrdRefreshWindows()"));
  EXPECT_EQ(calls, 1);
  mhost::resetPythonHandlers();
  EXPECT_TRUE(MGlobal::executePythonCommand("HrdRefreshWindows()"));
  // The count stays at 1, so after the reset the built-in procedure answered and not the test's
  // handler.
  EXPECT_EQ(calls, 1);
}

TEST_F(PythonFormsTest, OtherTextFailsClearlyAndKeepsTheResult) {
  for (const char* text : {"import os", "HrdRefreshWindows(); import os", "unknownCall()", "1 + 2",
                           "envPath2AbsPath(\"a\" + __import__('os').getcwd())"}) {
    // Clearing for each text lets the check below demand exactly one error per command.
    mhost::clearLog();
    // A value that no command would produce by chance, so an overwritten result shows up.
    double result = 7.0;
    EXPECT_FALSE(MGlobal::executePythonCommand(text, result)) << text;
    EXPECT_EQ(result, 7.0) << text;
    EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
              (std::vector<std::string>{"Python is not available in this host"}))
        << text;
  }
}

TEST_F(PythonFormsTest, RaiseFailsWithItsText) {
  EXPECT_FALSE(MGlobal::executePythonCommand("raise Exception('From Plugin: duplicate not correct')"));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
            (std::vector<std::string>{"From Plugin: duplicate not correct"}));
}

TEST_F(PythonFormsTest, TestsServeSceneHeldHooksByTheirText) {
  // This text is not a call that the parser accepts, so the handler is found by the complete text
  // and not by a procedure name.
  const char* hook = "attr:speed.py:computeSpeed()";
  mhost::setPythonTextHandler(hook, [](const mhost::PythonCall& call, mhost::ScriptResult* result) {
    EXPECT_EQ(call.text, "attr:speed.py:computeSpeed()");
    // The handler allows for a caller that wants no result.
    if (result) result->setDouble(2.5);
    return MStatus(MS::kSuccess);
  });
  double value = 0.0;
  ASSERT_TRUE(MGlobal::executePythonCommand(hook, value));
  EXPECT_EQ(value, 2.5);
  // A null handler removes the entry, after which the same text fails like any other unknown text.
  mhost::setPythonTextHandler(hook, nullptr);
  EXPECT_FALSE(MGlobal::executePythonCommand(hook, value));
}

TEST_F(PythonFormsTest, AnInstalledRunnerTakesOverAndNullGivesTheTableBack) {
  std::vector<std::string> seen;
  // With a runner installed, text that the table would refuse reaches it unchanged and succeeds.
  mhost::setPythonRunner([&seen](const std::string& text, bool, mhost::ScriptResult*) {
    seen.push_back(text);
    return MStatus(MS::kSuccess);
  });
  EXPECT_TRUE(MGlobal::executePythonCommand("import os"));
  mhost::setPythonRunner(nullptr);
  EXPECT_FALSE(MGlobal::executePythonCommand("import os"));
  // A single entry shows that the second command no longer went to the runner.
  EXPECT_EQ(seen, (std::vector<std::string>{"import os"}));
}

}  // namespace
