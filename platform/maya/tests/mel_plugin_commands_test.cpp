// Plug-in commands called from MEL: the syntax check before doIt, every flag type, results of
// every kind, commands without a syntax, failures.

#include "HostTestSupport.h"

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayahost/Mel.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PluginCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("commandProbe2014"))); }
  static void TearDownTestSuite() { mhost::unloadPlugin("commandProbe2014", true); }
  void SetUp() override { hosttest::freshScene(); }

  std::vector<std::string> parsed(const std::string& call) {
    MStringArray a;
    mhost::clearLog();
    EXPECT_TRUE(MGlobal::executeCommand(mhost::toMString(call), a)) << mhost::scriptEditorText();
    std::vector<std::string> out;
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(mhost::str(a[k]));
    return out;
  }
  int runs() {
    int n = -1;
    EXPECT_TRUE(MGlobal::executeCommand("probeRuns", n));
    return n;
  }
};

TEST_F(PluginCommands, EveryFlagTypeReachesDoIt) {
  MGlobal::executeCommand("createNode transform -n picked; createNode transform -n other -ss;");
  EXPECT_EQ(parsed("probeArgs -b on -i -3 -u 4 -d 2.5 -s \"some text\" -ds 12 -an 180 -t 6 -sel other "
                   "-v 1 2 3 -m first -multiFlag second -nf mode;"),
            (std::vector<std::string>{"arg=mode", "b=true", "i=-3", "u=4", "d=2.5", "s=some text", "ds=12",
                                      "an=3.14159", "t=6", "sel=other", "v=1,2,3", "m=first", "m=second",
                                      "nf", "object=picked"}));
}

TEST_F(PluginCommands, LongNamesFunctionSyntaxAndObjects) {
  MGlobal::executeCommand("createNode transform -n a -ss; createNode transform -n b -ss;");
  EXPECT_EQ(parsed("probeArgs(\"-boolFlag\", 0, \"-stringFlag\", 7, \"x\", \"a\", \"b\")"),
            (std::vector<std::string>{"arg=x", "b=false", "s=7", "object=a", "object=b"}));
  // Variables and substitution give flag values too.
  EXPECT_EQ(parsed("int $n = 5; string $o[] = `ls \"b\"`; probeArgs -i $n -d ($n / 2.0) y $o;"),
            (std::vector<std::string>{"arg=y", "i=5", "d=2.5", "object=b"}));
}

TEST_F(PluginCommands, QueryModeFlagsTakeNoArguments) {
  // The flags are set (that is what is queried) and have no arguments.
  EXPECT_EQ(parsed("probeArgs -q -i -s q;"), (std::vector<std::string>{"arg=q", "query", "i=0", "s="}));
}

struct BadCall {
  const char* name;
  const char* call;
  const char* error;
};

class PluginCommandErrors : public PluginCommands, public ::testing::WithParamInterface<BadCall> {};

TEST_P(PluginCommandErrors, FailBeforeDoItWithTheHostsText) {
  int before = runs();
  mhost::clearLog();
  EXPECT_FALSE(MGlobal::executeCommand(GetParam().call));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error), std::vector<std::string>{GetParam().error});
  EXPECT_EQ(runs(), before);
}

const BadCall kBadCalls[] = {
    {"UnknownFlag", "probeArgs -zz m", "line 1: Invalid flag: -zz"},
    {"NotAnInteger", "probeArgs -i abc m", "line 1: Invalid argument for flag -i: 'abc' is not an integer"},
    {"FractionForAnInteger", "probeArgs -i 2.5 m",
     "line 1: Invalid argument for flag -i: '2.5' is not an integer"},
    {"NegativeUnsigned", "probeArgs -u -1 m",
     "line 1: Invalid argument for flag -u: '-1' is not a non-negative integer"},
    {"NotANumber", "probeArgs -d x1 m", "line 1: Invalid argument for flag -d: 'x1' is not a number"},
    {"NotABoolean", "probeArgs -b maybe m", "line 1: Invalid argument for flag -b: 'maybe' is not a boolean"},
    {"TooFewArguments", "probeArgs -v 1 2 -nf m", "line 1: Flag -v needs 3 arguments"},
    {"ArgumentAtTheEnd", "probeArgs m -i", "line 1: Flag -i needs 1 argument"},
    {"MissingCommandArgument", "probeArgs -nf", "line 1: Not enough arguments: 1 needed"},
    {"QueryWithoutQueryMode", "probeResult -q int", "line 1: Invalid flag: -q"},
    {"FlagOnACommandWithoutSyntax", "probeBare -x 1", "line 1: Invalid flag: -x"},
};

INSTANTIATE_TEST_SUITE_P(Table, PluginCommandErrors, ::testing::ValuesIn(kBadCalls),
                         [](const ::testing::TestParamInfo<BadCall>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PluginCommands, ResultsOfEveryKind) {
  int i = 0;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult int", i));
  EXPECT_EQ(i, 42);
  ASSERT_TRUE(MGlobal::executeCommand("probeResult bool", i));
  EXPECT_EQ(i, 1);
  double d = 0;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult double", d));
  EXPECT_EQ(d, 2.5);
  MString s;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult string", s));
  EXPECT_EQ(s, MString("text"));
  MIntArray ia;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult intArray", ia));
  EXPECT_EQ(ia.length(), 2u);
  ASSERT_TRUE(MGlobal::executeCommand("probeResult append", ia));
  ASSERT_EQ(ia.length(), 2u);
  EXPECT_EQ(ia[0], 7);
  EXPECT_EQ(ia[1], 8);
  MDoubleArray da;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult doubleArray", da));
  ASSERT_EQ(da.length(), 2u);
  EXPECT_EQ(da[1], 1.5);
  MStringArray sa;
  ASSERT_TRUE(MGlobal::executeCommand("probeResult stringArray", sa));
  ASSERT_EQ(sa.length(), 2u);
  EXPECT_EQ(sa[1], MString("y"));
  // MEL sees the same values.
  mhost::clearLog();
  ASSERT_TRUE(MGlobal::executeCommand(
      "string $r[] = `probeResult stringArray`; print ($r[0] + (`probeResult int` + 1));"));
  EXPECT_EQ(mhost::scriptEditorText(), "x43");
  mhost::ScriptResult cleared;
  ASSERT_TRUE(mhost::runMelText("probeResult cleared", false, &cleared));
  EXPECT_EQ(cleared.kind, mhost::ScriptResult::None);
}

TEST_F(PluginCommands, CommandsWithoutSyntaxTakePositionalArguments) {
  int n = -1;
  ASSERT_TRUE(MGlobal::executeCommand("probeBare 1 \"two\" 3.5", n));
  EXPECT_EQ(n, 3);
}

TEST_F(PluginCommands, AFailingCommandStopsTheScriptWithItsOwnError) {
  mhost::clearLog();
  EXPECT_FALSE(MGlobal::executeCommand("print \"before\";\nprobeFail;\nprint \"after\";"));
  EXPECT_EQ(mhost::scriptEditorText(), "before// Error: probeFail: it went wrong //\n");
}

TEST_F(PluginCommands, UnloadingRemovesTheCommands) {
  ASSERT_TRUE(mhost::unloadPlugin("commandProbe2014"));
  mhost::clearLog();
  EXPECT_FALSE(MGlobal::executeCommand("probeRuns"));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
            std::vector<std::string>{"line 1: Cannot find procedure \"probeRuns\"."});
  ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("commandProbe2014")));
}

}  // namespace
