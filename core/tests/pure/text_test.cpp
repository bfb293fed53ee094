#include "core/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace text = throng::text;
using Pieces = std::vector<std::string>;

TEST(SplitString, CutsOnlyAtSeparatorsAfterTheFirstCharacter) {
  struct Case {
    std::string separator, text;
    Pieces pieces;
  };
  const Case cases[] = {
      {",", "", {""}},
      {",", " ", {" "}},
      {",", "abc", {"abc"}},
      {",", "a,b,c", {"a", "b", "c"}},
      {",", "a,b,", {"a", "b"}},          // trailing separators give no empty piece
      {",", "a,,b", {"a", ",b"}},         // a separator at the start of the rest ends the cutting
      {",", ",a", {",a"}},
      {",", "a, ", {"a"}},                // a last piece of one blank is dropped
      {"::", "a::b::c", {"a", "b", "c"}},  // advances past the whole separator
      {"::", "a:b", {"a:b"}},
      {",", "\xC3\xA9,\xC3\xBC", {"\xC3\xA9", "\xC3\xBC"}},
  };
  for (const Case& c : cases) EXPECT_EQ(text::splitString(c.separator, c.text), c.pieces) << c.text;
}

TEST(JoinWithUnderscore, JoinsTheSplitPieces) {
  EXPECT_EQ(text::joinWithUnderscore("a:b:c", ":"), "a_b_c");
  EXPECT_EQ(text::joinWithUnderscore("a::b", ":"), "a_:b");
  EXPECT_EQ(text::joinWithUnderscore("abc", ":"), "abc");
}

TEST(ParseNumbers, ReadLeadingNumbers) {
  EXPECT_EQ(text::parseInt("42abc"), 42);
  EXPECT_EQ(text::parseInt(" -7"), -7);
  EXPECT_EQ(text::parseInt("x"), 0);
  EXPECT_EQ(text::parseFloat("1.5e2 rest"), 150.0f);
  EXPECT_EQ(text::parseFloat("-0.25"), -0.25f);
}

TEST(ParseBracketIndex, KeepsZeroTo999) {
  const std::pair<const char*, int> cases[] = {{"name[12]", 12}, {"name[1000]", -1}, {"name[-1]", -1},
                                               {"name[999]", 999}, {"name[0]", 0},    {"name", -1},
                                               {"name[x]", -1},    {"n]ame[3", -1}};
  for (const auto& c : cases) EXPECT_EQ(text::parseBracketIndex(c.first), c.second) << c.first;
}

TEST(ParseParenFloats, AppendsToWhatIsThere) {
  std::vector<float> values{9.0f};
  text::parseParenFloats("noise(1.5,2,3)", &values);
  EXPECT_EQ(values, (std::vector<float>{9.0f, 1.5f, 2.0f, 3.0f}));
  text::parseParenFloats("()", &values);  // one empty piece
  EXPECT_EQ(values.size(), 5u);
  text::parseParenFloats("no parentheses", &values);
  EXPECT_EQ(values.size(), 5u);
}

TEST(ReplaceExtensionWithTex, ReplacesFromTheLastDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"wood.tif", "wood.tex"}, {"wood", "wood"}, {"maps.old/wood", "maps.tex"}, {"a.b.png", "a.b.tex"}};
  for (auto c : cases) {
    text::replaceExtensionWithTex(&c.first);
    EXPECT_EQ(c.first, c.second);
  }
}

TEST(NumberText, FormatsAndCuts) {
  EXPECT_EQ(text::shortToString(40000), "-25536");
  EXPECT_EQ(text::shortToString(-5), "-5");
  EXPECT_EQ(text::intToString(40000), "40000");
  EXPECT_EQ(text::floatToFixed(1.5f, 3), "1.500");
  EXPECT_EQ(text::floatToFixed(2.0f, 0), "2.");
  EXPECT_EQ(text::doubleToFixed(2.6666666, 2), "2.66");  // cut, not rounded again
  EXPECT_EQ(text::doubleToFixed(0.9999996, 2), "1.00");   // "%f" rounds first
  EXPECT_EQ(text::doubleToFixed(-3.14159265, 5), "-3.14159");
  EXPECT_EQ(text::doubleToFixed(1.0, 6), "1.000000");
}

TEST(PaddedFrameNumber, PadsTheSixteenBitFrame) {
  struct Case {
    double time;
    int offset;
    const char* text;
  };
  const Case cases[] = {{7.0, 0, "0007"},     {12345.0, 0, "12345"}, {-3.0, 0, "00-3"}, {7.9, -1, "0006"},
                        {1.0, -1, "0000"},    {40000.0, 0, "-25536"}, {-0.5, 0, "0000"}};
  for (const Case& c : cases) EXPECT_EQ(text::paddedFrameNumber(c.time, 4, c.offset), c.text) << c.time;
}

TEST(StripNamespace, KeepsTheLastPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"ns:joint1", "joint1"}, {"a:b:c", "c"}, {":joint1", ":joint1"}, {"joint1", "joint1"}, {"a::b", ":b"}};
  for (const auto& c : cases) EXPECT_EQ(text::stripNamespace(c.first), c.second) << c.first;
}

TEST(IsValidName, LettersDigitsAndUnderscores) {
  for (const char* good : {"Walk_01", "a[b", "`x", "Z", "_a"}) EXPECT_TRUE(text::isValidName(good)) << good;
  for (const char* bad : {"", "1walk", "walk-2", "a b", "{a", "\xC3\xA9t\xC3\xA9", "ab\xC3\xA9"}) {
    EXPECT_FALSE(text::isValidName(bad)) << bad;
  }
}

TEST(NodeBaseName, CutsAtTheSeparatorAndTheFirstNamespace) {
  const std::pair<const char*, const char*> cases[] = {
      {"ns:walk_action_3", "walk"},
      {"walk_action_3", "walk"},
      {"a:walk_action_3", "a:walk_action_3"},  // colon at position 1
      {"x_action_", "x_action_"},              // separator at position 1
      {"ns:sub:walk_action_1", "sub:walk"},    // only the first level goes
      {"walk_action_ns:3", "walk_action_ns:3"},  // the colon lies after the separator
      {"ns:_action_2", "ns:_action_2"},        // the colon right before the separator
      {":walk_action_3", ":walk"},
      {"\xC3\xA9_action_", "\xC3\xA9_action_"},  // one character before the separator
  };
  for (const auto& c : cases) EXPECT_EQ(text::nodeBaseName(c.first, "_action_"), c.second) << c.first;
  EXPECT_EQ(text::nodeBaseName("ns:run_actionShell_1", "_actionShell_"), "run");
}

TEST(ScriptLiterals, EscapeEverythingThatCouldEndTheString) {
  EXPECT_EQ(text::melStringLiteral("say \"hi\"; \\ end"), "\"say \\\"hi\\\"; \\\\ end\"");
  EXPECT_EQ(text::melStringLiteral("a\nb\r\tc'"), "\"a\\nb\\r\\tc'\"");
  EXPECT_EQ(text::melPrintCommand("x\"", true), "print \"x\\\"\\n\";");
  EXPECT_EQ(text::melPrintCommand("x", false), "print \"x\";");
  EXPECT_EQ(text::pythonStringLiteral("it's \"q\" \\", '\''), "'it\\'s \\\"q\\\" \\\\'");
  EXPECT_EQ(text::pythonPrintCommand("it's"), "print 'it\\'s\\n'");
}

TEST(EnvPaths, ExpandOnlyWithABraceAfterTheStart) {
  EXPECT_TRUE(text::needsEnvPathExpansion("${PROJ}/cache"));
  EXPECT_TRUE(text::needsEnvPathExpansion("/x/${A}"));
  EXPECT_FALSE(text::needsEnvPathExpansion("}${A}"));
  EXPECT_FALSE(text::needsEnvPathExpansion("/x/y"));
  EXPECT_FALSE(text::needsEnvPathExpansion("${A"));
  EXPECT_FALSE(text::needsEnvPathExpansion("{A}"));
  EXPECT_EQ(text::envPathExpansionCommand("C:\\d\"x\")\n${A}"),
            "envPath2AbsPath(\"C:\\\\d\\\"x\\\")\\n${A}\")");
}

}  // namespace
