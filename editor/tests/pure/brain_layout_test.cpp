// The brain viewer's rules on plain values: decision count, angle sensors, readings and names as
// shown, rows from the trace lists (also cut short), the column layout and the value bars.

#include "editor/BrainLayout.h"

#include <gtest/gtest.h>

namespace throng {
namespace {

TEST(BrainViewCount, LeadingDepthsUpToAHundredAndFifty) {
  // Counting ends at the first -1: three depths come before it, and the 0 behind it is not
  // counted.
  EXPECT_EQ(brainDecisionCount({0, 1, 1, -1, 0}), 3);
  EXPECT_EQ(brainDecisionCount({-1}), 0);
  EXPECT_EQ(brainDecisionCount({}), 0);
  EXPECT_EQ(brainDecisionCount(std::vector<int>(150, 0)), 150);
  // The limit of 150 holds for longer lists, while the line above shows that a list of exactly 150
  // is still taken whole.
  EXPECT_EQ(brainDecisionCount(std::vector<int>(400, 1)), 150);
}

TEST(BrainViewReadings, AnglesInDegreesSoundSpeedTimes24) {
  const char* angles[] = {"sound.x",   "sound.y",   "vision.x",   "vision.y",   "road.ox",   "road.flow",
                          "ground.dx", "ground.dz", "ground.adx", "ground.adz", "spot.x",    "spot.y",
                          "zone.x",    "zone.y",    "sound.ox",   "sound.oy",   "wind.ox",   "wind.oy",
                          "field.ox",  "field.oy",  "road[2].ox", "road[1]",    "master.rx", "ftp.x",
                          "spot[3].x", "zone[0].y", "any.dz"};
  for (const char* name : angles) EXPECT_TRUE(isAngleSensorName(name)) << name;
  // Near misses of the names above: road[1] alone is an angle but road[1].x is not, spot[3].x is
  // but spot[2].d is not, and .ox has no name in front of its ending.
  const char* plain[] = {"master.d", "ftp.d", "road[1].x", "sound.d", "vision.z", ".ox", "spot[2].d", "hp"};
  for (const char* name : plain) EXPECT_FALSE(isAngleSensorName(name)) << name;

  // The unit follows from the sensor's name alone. One radian is shown as 57.2958 degrees, and a
  // sound speed of 2 as 2 * 24 = 48.
  EXPECT_FLOAT_EQ(displayedReading("vision.x", 1.0f), 57.2958f);
  EXPECT_FLOAT_EQ(displayedReading("sound.sp", 2.0f), 48.0f);
  EXPECT_FLOAT_EQ(displayedReading("sound.speed", 0.5f), 12.0f);
  EXPECT_FLOAT_EQ(displayedReading("master.d", 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(displayedReading("ftp.d", 3.5f), 3.5f);
}

TEST(BrainViewReadings, NamesOverTwentyCharactersAreCut) {
  // Exactly twenty letters stay whole. With a 21st, the first twenty are kept and three dots
  // added, so the shown text is 23 characters long.
  EXPECT_EQ(displayedInputName("abcdefghijklmnopqrst"), "abcdefghijklmnopqrst");
  EXPECT_EQ(displayedInputName("abcdefghijklmnopqrstu"), "abcdefghijklmnopqrst...");
}

BrainTraceLists twoDecisions() {
  // The lists are flat, and the counts say how much belongs to each decision: root takes the first
  // two inputs and child the third, while the one output is root's. The lists close with _END_, -1
  // or -555.555, entries that must not turn up in the rows.
  BrainTraceLists l;
  l.decisionNames = {"root", "child", "_END_"};
  l.depths = {0, 1, -1};
  l.inputCounts = {2, 1, -1};
  l.outputCounts = {1, 0, -1};
  l.inputNames = {"vision.x", "sound.sp", "abcdefghijklmnopqrstu", "_END_"};
  l.inputValues = {-0.5f, 3.0f, 0.25f, -555.555f};
  l.inputReadings = {1.0f, 2.0f, 7.0f, -555.555f};
  l.outputNames = {"tx", "_END_"};
  l.outputValues = {0.5f, -555.555f};
  l.resultCount = 1;
  l.resultNames = {"tx", "_END_"};
  l.resultValues = {0.125f, -555.555f};
  return l;
}

TEST(BrainViewRows, InputsAndOutputsFollowEachOtherDecisionAfterDecision) {
  const BrainTraceLists lists = twoDecisions();
  // The depths 0, 1, -1 give two decisions, and the closing entry makes no row.
  const std::vector<DecisionRow> rows = buildDecisionRows(lists, brainDecisionCount(lists.depths));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "root");
  EXPECT_EQ(rows[0].inputNames, (std::vector<std::string>{"vision.x", "sound.sp"}));
  EXPECT_FLOAT_EQ(rows[0].inputReadings[0], 57.2958f);
  EXPECT_FLOAT_EQ(rows[0].inputReadings[1], 48.0f);
  // Only the readings are converted for display. The values beside them stay as traced, including
  // the negative one and the one above 1.
  EXPECT_EQ(rows[0].inputValues, (std::vector<float>{-0.5f, 3.0f}));
  EXPECT_EQ(rows[0].outputNames, (std::vector<std::string>{"tx"}));
  EXPECT_EQ(rows[1].depth, 1);
  // The child's input is the third in the flat list, so finding it here shows that the row started
  // after root's two.
  EXPECT_EQ(rows[1].inputNames, (std::vector<std::string>{"abcdefghijklmnopqrst..."}));
  EXPECT_FLOAT_EQ(rows[1].inputReadings[0], 7.0f);
  EXPECT_TRUE(rows[1].outputNames.empty());
  const DecisionResults results = buildDecisionResults(lists, lists.resultCount);
  EXPECT_EQ(results.names, (std::vector<std::string>{"tx"}));
  EXPECT_EQ(results.values, (std::vector<float>{0.125f}));
}

TEST(BrainViewRows, ListsCutShortOrOfUnequalLengthsGiveWhatIsThere) {
  BrainTraceLists lists = twoDecisions();
  lists.inputValues.resize(1);    // only the first input has a value
  lists.outputNames.clear();      // the outputs are gone
  lists.decisionNames.resize(1);  // the second decision has no name
  lists.inputCounts = {40};       // a count far past the lists
  const std::vector<DecisionRow> rows = buildDecisionRows(lists, 2);
  // Two rows are asked for, but only one decision still has a name, so the second is left out
  // instead of being made without one.
  ASSERT_EQ(rows.size(), 1u);
  // The count asks for 40 inputs. Names and readings go on beyond the first, but there is a single
  // value, and the shortest list decides.
  EXPECT_EQ(rows[0].inputNames, (std::vector<std::string>{"vision.x"}));
  EXPECT_TRUE(rows[0].outputNames.empty());
  lists.resultValues.resize(1);
  // The name list still holds tx and _END_, the value list one number. A count of 30 therefore
  // ends at one pair and never reaches the closing name.
  EXPECT_EQ(buildDecisionResults(lists, 30).names.size(), 1u) << "results as far as both lists reach";
  EXPECT_TRUE(buildDecisionRows(BrainTraceLists(), 5).empty());
}

// Makes rows from pairs of depth and number of inputs, without outputs, since these are what the
// layout tests vary.
std::vector<DecisionRow> rowsOf(const std::vector<std::pair<int, int>>& depthAndInputs) {
  std::vector<DecisionRow> rows;
  for (const auto& [depth, inputs] : depthAndInputs) {
    DecisionRow r;
    r.depth = depth;
    r.inputNames.assign(size_t(inputs), "in");
    rows.push_back(r);
  }
  return rows;
}

TEST(BrainViewLayout, OnlyARootRowAtLineThirtyOrLaterOpensAColumn) {
  // Each row of 7 inputs takes 10 lines: the 4th row starts at line 30.
  const auto deep = layoutDecisionRows(rowsOf({{0, 7}, {1, 7}, {2, 7}, {2, 7}, {3, 7}, {0, 0}, {1, 0}}));
  const int lines[] = {0, 10, 20, 30, 40, 0, 3};
  const int columns[] = {0, 0, 0, 0, 0, 1, 1};
  for (size_t i = 0; i < deep.size(); ++i) {
    EXPECT_EQ(deep[i].line, lines[i]) << i;
    EXPECT_EQ(deep[i].column, columns[i]) << i;
  }
  // Each depth moves a row 300 to the right, so depth 3 stands at 900.
  EXPECT_FLOAT_EQ(deep[1].left, 300.0f);
  EXPECT_FLOAT_EQ(deep[4].left, 900.0f);
  // The new column is indented by the previous column's greatest depth (3).
  EXPECT_FLOAT_EQ(deep[5].left, 2300.0f + 900.0f);
  // Column step, indent from the previous column and the row's own depth add up: 2300 + 900 + 300
  // = 3500.
  EXPECT_FLOAT_EQ(deep[6].left, 2300.0f + 1200.0f);

  // The panel of the first row: from line 1 to line 10.
  EXPECT_FLOAT_EQ(deep[0].panelCentreX, 1130.0f);
  EXPECT_FLOAT_EQ(deep[0].panelCentreY, (-150.0f - 1500.0f) / 2.0f + 150.0f);
  EXPECT_FLOAT_EQ(deep[0].panelWidth, 2266.0f);
  // Nine lines of 150 make 1350, and the factor leaves a small gap between panels: 1282.5.
  EXPECT_FLOAT_EQ(deep[0].panelHeight, 0.95f * 1350.0f);
  DecisionRow row;
  row.inputNames = {"a", "b"};
  EXPECT_EQ(inputLine(deep[0], 1), 2);
  EXPECT_EQ(outputLine(deep[0], row, 0), 4) << "one empty line after the inputs";
}

TEST(BrainViewBars, ColourAndLength) {
  // The sign chooses the colour, blue below zero, and the size sets the length: 0.5 * 200 = 100 to
  // each side of the centre.
  const ValueBar half = valueBar(-0.5f);
  EXPECT_EQ(half.colour, (Float3{0.0f, 0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(half.halfWidth, 100.0f) << "half of the 400-wide field";
  // Values beyond 1 are cut to the full bar, so 3.0 is drawn no longer than 1.0 would be.
  const ValueBar full = valueBar(3.0f);
  EXPECT_EQ(full.colour, (Float3{1.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(full.halfWidth, 200.0f);
  // Zero counts as positive and gets the red colour, though its bar has no length.
  EXPECT_EQ(valueBar(0.0f).colour, (Float3{1.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(valueBar(0.0f).halfWidth, 0.0f);
}

}  // namespace
}  // namespace throng
