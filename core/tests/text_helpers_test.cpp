/*
 * Pins down the results of the small text and array search helpers, odd cases included, and of the
 * two that depend on the host: environment path expansion and the padded frame number. Path
 * expansion is tested twice, once against a recording runner that shows the exact Python call and
 * once against the host's own Python forms. Tests that change host or process state put it back at
 * their end.
 */
#include "core/ArraySearch.h"
#include "core/TextHelpers.h"

#include <maya/MTime.h>
#include <mayahost/Log.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Script.h>
#include <mayahost/TimeControl.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextHelpers, HostStringFormsFollowThePlainRules) {
  MStringArray pieces;
  // The old entry shows that splitString replaces what the array held, while parseParenFloats
  // below appends after the 7 already there.
  pieces.append("stale");
  // The text is cut once, at the first comma; the second comma stays in the remainder.
  throng::splitString(",", "a,,b", &pieces);
  ASSERT_EQ(pieces.length(), 2u);
  EXPECT_EQ(pieces[0], "a");
  EXPECT_EQ(pieces[1], ",b");

  MFloatArray values;
  values.append(7);
  throng::parseParenFloats("(1.5,2)", &values);
  EXPECT_EQ(mhost::itemsOf(values), (std::vector<float>{7.0f, 1.5f, 2.0f}));

  MString file = "wood.tif";
  throng::replaceExtensionWithTex(&file);
  EXPECT_EQ(file, "wood.tex");
  EXPECT_EQ(throng::stripNamespace("ns:joint1"), "joint1");
  EXPECT_EQ(throng::joinWithUnderscore("a b c", " "), "a_b_c");
  // The value wraps to signed 16 bits: 40000 - 65536 = -25536.
  EXPECT_EQ(throng::shortToString(40000), "-25536");
  EXPECT_EQ(throng::floatToFixed(1.5f, 3), "1.500");
  EXPECT_EQ(throng::parseBracketIndex("name[12]"), 12);
  EXPECT_TRUE(throng::isValidName("Walk_01"));
}

TEST(ArraySearch, FirstMatchWins) {
  const MStringArray names = mhost::arrayOf<MStringArray>({"walk", "run", "walk"});
  EXPECT_EQ(throng::indexOfString("walk", names), 0);
  EXPECT_EQ(throng::indexOfString("run", names), 1);
  EXPECT_EQ(throng::indexOfString("jump", names), -1);
  EXPECT_TRUE(throng::containsString("run", names));

  const MIntArray ids = mhost::arrayOf<MIntArray>({5, -1, 65535, 5});
  EXPECT_EQ(throng::indexOfInt(5, ids), 0);
  // The value is unsigned 16-bit: -1 becomes 65535 and finds that element, not the -1.
  EXPECT_EQ(throng::indexOfInt(static_cast<std::uint16_t>(-1), ids), 2);
  EXPECT_FALSE(throng::containsInt(7, ids));

  const MObjectArray none;
  EXPECT_EQ(throng::indexOfObject(MObject(), none), -1);
  // A null object counts as equal to a null element, so the search finds one here, while the empty
  // array above gives -1.
  const MObjectArray nulls = mhost::arrayOf<MObjectArray>({MObject(), MObject()});
  EXPECT_TRUE(throng::containsObject(MObject(), nulls));
}

// Records the Python text that reaches the host and answers like the interface script would.
class PythonRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::clearLog();
    mhost::setPythonRunner([this](const std::string& text, bool, mhost::ScriptResult* result) -> MStatus {
      // The text is stored before the failure check, so a call that is made to fail is recorded as
      // well.
      texts_.push_back(text);
      if (fail_) return MS::kFailure;
      if (result) result->setString("/abs/path");
      return MS::kSuccess;
    });
  }
  void TearDown() override { mhost::setPythonRunner(nullptr); }
  std::vector<std::string> texts_;
  bool fail_ = false;
};

TEST_F(PythonRecorder, ExpandEnvPathPassesThePathAsOneLiteral) {
  EXPECT_EQ(throng::expandEnvPath("${ROOT}/a\"); import os; (\"\\b"), "/abs/path");
  ASSERT_EQ(texts_.size(), 1u);
  // Quotes and backslashes inside the path are escaped, which keeps the whole path within the one
  // argument of the call.
  EXPECT_EQ(texts_[0], "envPath2AbsPath(\"${ROOT}/a\\\"); import os; (\\\"\\\\b\")");
}

TEST_F(PythonRecorder, ExpandEnvPathKeepsThePathWhenTheScriptFails) {
  // A failing script makes expandEnvPath return its input with the variable unexpanded, not an
  // empty string.
  fail_ = true;
  EXPECT_EQ(throng::expandEnvPath("${ROOT}/cache"), "${ROOT}/cache");
}

// The host's own Python forms: envPath2AbsPath replaces "${NAME}" with the environment variable.
TEST(HostPython, ExpandEnvPathHandsThePathOverExactly) {
  mhost::resetPythonHandlers();
  ASSERT_EQ(setenv("THRONG_HELPER_ROOT", "/data/crowd", 1), 0);
  // Quotes, an apostrophe, a backslash and a line end must all come back unchanged; only the
  // variable part may differ.
  const MString path("${THRONG_HELPER_ROOT}/say \"hi\"; it's \\raw\n");
  EXPECT_EQ(throng::expandEnvPath(path), "/data/crowd/say \"hi\"; it's \\raw\n");
  unsetenv("THRONG_HELPER_ROOT");
}

TEST(HostTime, PaddedFrameNumberOfTheCurrentFrame) {
  struct Case {
    double time;
    int offset;
    const char* text;
  };
  // The width of 4 is a minimum, so 12345 is not cut. Zeros go in front of the sign, giving
  // "00-3", and the offset is added before formatting: 7 - 1 gives "0006".
  const Case cases[] = {{7.0, 0, "0007"}, {12345.0, 0, "12345"}, {-3.0, 0, "00-3"}, {7.0, -1, "0006"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(mhost::changeTime(MTime(c.time)));
    EXPECT_EQ(throng::paddedFrameNumber(4, c.offset), c.text) << c.time;
  }
  mhost::resetTimeState();
}

}  // namespace
