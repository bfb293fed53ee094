// The MEL interpreter: literals and escapes, flags, substitution, variables, control flow,
// procedures, and errors with their line numbers.

#include "HostTestSupport.h"

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayahost/Mel.h>

#include <gtest/gtest.h>

namespace {

// Runs short MEL texts and compares what they print, the errors they log and the results they
// give. runMel empties the log, runs one text and gathers the outcome in a MelRun, while the
// fixture starts each test with a fresh scene and a reset MEL state. Two tables hold the short
// cases: a row of kPrintCases must succeed with exactly its output, and a row of kErrorCases must
// stop with one error after the output that came before it. The remaining tests cover what lasts
// between runs, results through MGlobal::executeCommand, and the nesting limits.
struct MelRun {
  bool ok = false;
  std::string printed;
  std::vector<std::string> errors;
  mhost::ScriptResult result;
};

// Printed text comes back through the log, so the log must be cleared first or messages from an
// earlier run would be mixed in. The prints are joined in order with nothing between them: a loop
// printing 0, 1 and 2 gives "012".
MelRun runMel(const std::string& text) {
  mhost::clearLog();
  MelRun r;
  r.ok = static_cast<bool>(mhost::runMelText(text, false, &r.result));
  for (const std::string& p : mhost::loggedTexts(mhost::MessageKind::Print)) r.printed += p;
  r.errors = mhost::loggedTexts(mhost::MessageKind::Error);
  return r;
}

// Global variables and procedures outlive a run, as a test below shows. Without the reset, a
// procedure defined by one row would still exist for the next.
class MelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    mhost::resetMelState();
  }
};

// One script that must succeed, with the whole text it prints.
struct PrintCase {
  const char* name;
  const char* script;
  const char* printed;
};

class MelPrints : public MelTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(MelPrints, RunsAndPrints) {
  MelRun r = runMel(GetParam().script);
  // front() must not be called on an empty vector, so the message falls back to nothing when a
  // failed run logged no error.
  EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  EXPECT_EQ(r.printed, GetParam().printed);
}

// Precedence is 1 + 6 - 1 = 6. TypedConversion divides two ints first, so 3 / 2 is 1 before it
// becomes a float. Tokenize drops the empty piece between the two bars, giving 3 pieces with "c"
// at index 2. In ElementIndexEvaluatedOnce, $n is 2 after two stores, and --$n makes it 1, so 6 +
// 4 = 10 lands in element 1. The last store puts 7 there and leaves $n at 2. Evaluating an index
// twice would move $n further and change these numbers.
const PrintCase kPrintCases[] = {
    // Literals and escapes.
    {"Escapes", R"(print "a\tb\n";)", "a\tb\n"},
    {"QuoteAndBackslash", R"(print "q\"x\\y";)", "q\"x\\y"},
    {"UnknownEscapeKeepsTheCharacter", R"(print "\q";)", "q"},
    {"FloatLiteral", "print 1.5;", "1.5"},
    {"FloatWithoutFraction", "print 2.0;", "2"},
    {"Exponent", "print 1e3;", "1000"},
    {"Hexadecimal", "print 0x10;", "16"},
    {"BoolWords", "print (on + yes + true + off);", "3"},
    {"CommentsAreSkipped", "// one\nprint /* two */ \"x\"; // three", "x"},
    // Expressions.
    {"Precedence", "print (1 + 2 * 3 - 4 % 3);", "6"},
    {"IntegerDivision", "print (7 / 2);", "3"},
    {"FloatDivision", "print (7.0 / 2);", "3.5"},
    {"StringConcatenation", R"(print ("n=" + 3 + "," + 0.25);)", "n=3,0.25"},
    {"StringComparison", R"(print ("abc" < "abd");)", "1"},
    {"NumberEquality", "print (2 == 2.0);", "1"},
    {"Logic", "print ((1 && 0) || !0);", "1"},
    {"Ternary", R"(print (3 > 2 ? "yes" : "no");)", "yes"},
    {"UnaryMinus", "int $a = 4; print (-$a * 2);", "-8"},
    {"CompoundAssignment", "int $a = 4; $a += 3; $a *= 2; print $a;", "14"},
    {"StringPlusAssign", R"(string $s = "a"; $s += "b"; print $s;)", "ab"},
    {"PrefixAndPostfix", "int $i = 1; int $j = $i++; int $k = ++$i; print ($i + \" \" + $j + \" \" + $k);",
     "3 1 3"},
    // Variables and arrays.
    {"TypedConversion", "int $a = 3; float $b = $a / 2; print $b;", "1"},
    {"IntTruncates", "int $a = 3.9; print $a;", "3"},
    {"StringFromNumber", "string $s = 2.5; print ($s + \"!\");", "2.5!"},
    {"ArrayGrows", R"(string $s[] = {"x", "y"}; $s[3] = "z"; print (size($s)); print $s[2];)", "4"},
    {"ElementIndexEvaluatedOnce", "int $n = 0; int $a[]; $a[$n++] = 5; $a[$n++] = 6; $a[--$n] += 4; "
     "print ($n + \" \" + size($a) + \" \" + $a[0] + \" \" + $a[1] + \" \" + ($a[$n++] = 7) + \" \" + $n);",
     "1 2 5 10 7 2"},
    {"ArrayPrintsOneElementALine", "int $a[] = {1, 2}; print $a;", "1\n2\n"},
    {"ArrayLiteralTakesWidestType", "float $a[] = {1, 2.5}; print ($a[0] + $a[1]);", "3.5"},
    {"ImplicitDeclaration", "$x = \"free\"; print $x;", "free"},
    {"BlockScope", "int $a = 1; { int $a = 2; print $a; } print $a;", "21"},
    {"SizeOfVariablesAndValues", R"(string $s = "four"; float $f[] = {1, 2}; print (size($s) + size($f) + size("ab") + size({1, 2, 3}));)", "11"},
    {"ClearEmptiesAnArray", "int $a[] = {1, 2, 3}; clear($a); print (size($a));", "0"},
    {"Tokenize", R"(string $p[]; int $n = tokenize("a|b||c", "|", $p); print ($n + $p[2]);)", "3c"},
    // Control flow.
    {"ForLoop", "int $i; for ($i = 0; $i < 3; $i++) print $i;", "012"},
    {"ForIn", R"(string $names[] = {"a", "b"}; for ($n in $names) print ($n + ",");)", "a,b,"},
    {"WhileBreakContinue",
     "int $i = 0; while (1) { $i++; if ($i == 2) continue; if ($i > 4) break; print $i; }", "134"},
    {"DoWhile", "int $i = 5; do { print $i; $i++; } while ($i < 3);", "5"},
    {"IfElseChain",
     "int $v = 2; if ($v == 1) print \"one\"; else if ($v == 2) print \"two\"; else print \"many\";", "two"},
    {"SwitchFallsThroughToBreak",
     "switch (2) { case 1: print \"a\"; case 2: print \"b\"; case 3: print \"c\"; break; default: print "
     "\"d\"; }",
     "bc"},
    {"SwitchDefault", R"(switch ("x") { case "y": print 1; break; default: print 2; })", "2"},
    // Procedures.
    {"ProcedureWithReturn", "global proc int twice(int $x) { return $x * 2; } print (twice(21));", "42"},
    {"ProcedureCalledBeforeItsDefinition", "print (later()); global proc string later() { return \"ok\"; }",
     "ok"},
    {"Recursion",
     "proc int fact(int $n) { if ($n <= 1) return 1; return $n * fact($n - 1); } print (fact(5));", "120"},
    {"ArrayParameterAndResult",
     R"(proc string[] pair(string $a[]) { string $r[] = {$a[1], $a[0]}; return $r; }
        string $in[] = {"x", "y"}; string $out[] = pair($in); print ($out[0] + $out[1]);)",
     "yx"},
    {"CommandSyntaxCallOfAProcedure", R"(proc say(string $a, int $b) { print ($a + $b); } say "hi" 3;)",
     "hi3"},
    {"ProcedureLocalsAreHidden", "int $outer = 1; proc p() { int $outer = 5; } p(); print $outer;", "1"},
    // Substitution and eval.
    {"Backquotes", "string $n = `createNode transform -n foo`; print $n;", "foo"},
    {"ParenthesizedCommand",
     "createNode transform -n foo; setAttr foo.ty 4; float $y = (getAttr foo.ty); print $y;", "4"},
    {"FunctionSyntaxCommandWithFlags", R"(string $n = createNode("transform", "-n", "bar"); print $n;)",
     "bar"},
    {"LongFlagNames", "createNode transform -name \"longOne\" -skipSelect; print (objExists(\"longOne\"));",
     "1"},
    {"Eval", R"(print (eval("size \"abcd\"")); eval "print 5";)", "45"},
    {"CatchReturnsOne", R"(print (catchQuiet(error("x")));)", "1"},
    {"Exists", R"(proc mine() {} print (exists("mine") + exists("createNode") + exists("none")))", "2"},
    {"LastStatementNeedsNoSemicolon", "print 1", "1"},
};

// Makes one test for each row, with names such as Table/MelPrints.RunsAndPrints/Escapes, so a
// single row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Table, MelPrints, ::testing::ValuesIn(kPrintCases),
                         [](const ::testing::TestParamInfo<PrintCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and the
                           // names within a table must differ, so a new row needs a unique name of
                           // that form.
                           return std::string(info.param.name);
                         });

struct ErrorCase {
  const char* name;
  const char* script;
  const char* error;    ///< the script editor's error text
  const char* printed;  ///< what ran before the error
};

class MelErrors : public MelTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MelErrors, StopAtTheErrorWithItsLine) {
  MelRun r = runMel(GetParam().script);
  EXPECT_FALSE(r.ok);
  // Exactly one error also shows that the script did not go on after it. The check asserts because
  // element 0 is read next.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], GetParam().error);
  EXPECT_EQ(r.printed, GetParam().printed);
}

const ErrorCase kErrorCases[] = {
    {"UndeclaredVariable", "print 1;\nprint $nope;\nprint 2;", "line 2: \"$nope\" is an undeclared variable.",
     "1"},
    {"SyntaxErrorRunsNothing", "print 1;\nprint 2;\nprint (3;", "line 3: Syntax error: ')' expected", ""},
    {"UnterminatedString", "print 1;\nprint \"abc;\n", "line 3: Syntax error: unterminated string", ""},
    {"UnknownProcedure", "print 1;\n\nnoSuchThing -x 1;", "line 3: Cannot find procedure \"noSuchThing\".",
     "1"},
    {"UnknownFlag", "createNode transform -zz 1;", "line 1: Invalid flag: -zz", ""},
    {"BadFlagArgument", "createNode transform -n a;\nsetAttr -k maybe a.tx 1;",
     "line 2: Invalid argument for flag -k: 'maybe' is not a boolean", ""},
    {"MissingFlagArgument", "createNode transform -n", "line 1: Flag -n needs 1 argument", ""},
    {"ErrorInsideAProcedureHasItsLine", "proc f() {\n  print \"in\";\n  error \"boom\";\n}\nf();",
     "line 3: boom", "in"},
    {"WrongArgumentCount", "proc f(int $a) {}\nf(1, 2);", "line 2: Wrong number of arguments on call to f.",
     ""},
    {"DivisionByZero", "int $a = 0;\nprint (1 / $a);", "line 2: Division by zero.", ""},
    {"ScalarToArray", "int $a[] = 3;", "line 1: Cannot convert data of type int to type int[].", ""},
    {"CommandErrorText", "print 0;\n\n  getAttr nowhere.tx;", "line 3: No object matches name: nowhere.tx",
     "0"},
};

// The prefix Table can be used again because the suite's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Table, MelErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MelTest, CatchShowsTheErrorAndTheScriptGoesOnUntilTheNextOne) {
  // catch gives 1 for the failed command, which is printed, and its error is still logged. The
  // second error is not caught and ends the run, so both appear in order.
  MelRun r = runMel("print (catch(`getAttr nowhere.tx`));\nprint $x;");
  EXPECT_EQ(r.errors, (std::vector<std::string>{"line 1: No object matches name: nowhere.tx",
                                                "line 2: \"$x\" is an undeclared variable."}));
  EXPECT_EQ(r.printed, "1");
}

TEST_F(MelTest, GlobalsAndGlobalProceduresOutliveARun) {
  // Inside bump the variable is declared global again, which brings the existing one into the
  // procedure without resetting it. Starting at 10, the two calls in the second run give the 12
  // read by the third.
  ASSERT_TRUE(runMel("global int $counter = 10; global proc bump() { global int $counter; $counter++; }").ok);
  ASSERT_TRUE(runMel("bump(); bump();").ok);
  EXPECT_EQ(runMel("global int $counter; print $counter;").printed, "12");
  // Plain variables do not outlive their run.
  ASSERT_TRUE(runMel("int $local = 1;").ok);
  EXPECT_FALSE(runMel("print $local;").ok);
  EXPECT_TRUE(mhost::melProcedureExists("bump"));
}

TEST_F(MelTest, ExecuteCommandGivesResultsOfEveryKind) {
  // The type of the result variable picks the overload of executeCommand, so there is one variable
  // for each kind of result.
  int i = 0;
  double d = 0;
  MString s;
  MIntArray ia;
  MDoubleArray da;
  MStringArray sa;
  ASSERT_TRUE(MGlobal::executeCommand("3 + 4", i));
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(MGlobal::executeCommand("1.0 / 4", d));
  EXPECT_DOUBLE_EQ(d, 0.25);
  ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n \"res\"", s));
  EXPECT_EQ(s, MString("res"));
  // The result is the value of the last statement, here $a with both its elements, and it needs no
  // semicolon.
  ASSERT_TRUE(MGlobal::executeCommand("int $a[] = {4, 5}; $a", ia));
  EXPECT_EQ(ia.length(), 2u);
  EXPECT_EQ(ia[1], 5);
  ASSERT_TRUE(MGlobal::executeCommand("getAttr res.s", da));
  // s is the short name of scale, a compound of three, so a single getAttr fills three elements,
  // each 1 on a new transform.
  ASSERT_EQ(da.length(), 3u);
  EXPECT_DOUBLE_EQ(da[0], 1.0);
  ASSERT_TRUE(MGlobal::executeCommand("ls -type transform \"res*\"", sa));
  EXPECT_EQ(sa.length(), 1u);
  // A failed command leaves the result as it was.
  i = 99;
  EXPECT_FALSE(MGlobal::executeCommand("getAttr nowhere.tx", i));
  EXPECT_EQ(i, 99);
}

TEST_F(MelTest, DisplayEchoesTheCommand) {
  mhost::clearLog();
  ASSERT_TRUE(MGlobal::executeCommand("print \"x\";", true));
  // With display on, the command's own text comes first on a line of its own, followed by what it
  // prints.
  EXPECT_EQ(mhost::scriptEditorText(), "print \"x\";\nx");
}

TEST_F(MelTest, TextNestedWithoutEndFailsCleanly) {
  // A parser that recursed once for each of the 100000 brackets could run out of stack. A depth
  // limit has to turn this into an ordinary syntax error.
  MelRun r = runMel("print " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors, std::vector<std::string>{"line 1: Syntax error: nesting too deep"});
  // Modest nesting still works, also right after the failed run: three minus signs on 1 give -1.
  r = runMel("print (-(-(-(1))));");
  EXPECT_EQ(r.printed, "-1");
}

TEST_F(MelTest, RunawayRecursionFailsCleanly) {
  // f calls itself with no end condition, so only the interpreter's limit on nested calls can stop
  // it. A single error is expected even though many calls are unwound, so it must not be logged
  // again at each level.
  MelRun r = runMel("proc f() { f(); }\nf();");
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 1u);
  // Only part of the message is compared, which leaves open the line it names.
  EXPECT_NE(r.errors[0].find("Too many nested procedure calls."), std::string::npos);
}

}  // namespace
