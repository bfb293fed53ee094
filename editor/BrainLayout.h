#pragma once
/// The brain viewer's rules on plain values: the trace lists as the agent info node holds them,
/// the decision rows taken from them, the readings converted for display, the layout of the rows
/// in columns, and the value bars. Drawing units: one unit is 0.1 world unit, x to the right and
/// y up the screen; line k lies at y = -150 k. Pure.

#include "core/Numeric.h"

#include <string>
#include <vector>

namespace throng {

/// At most this many decisions of a trace are shown.
constexpr int kBrainViewMaxDecisions = 150;
/// A column takes rows until this many lines are used; the next root row then opens a column.
constexpr int kBrainViewColumnLines = 30;
constexpr float kBrainViewLineHeight = 150.0f;
constexpr float kBrainViewColumnWidth = 2300.0f;
constexpr float kBrainViewIndent = 300.0f;
/// Names of inputs longer than this are cut and end with "...".
constexpr size_t kBrainViewNameLength = 20;

/// The trace lists of the agent info node, each as long as the node holds it.
struct BrainTraceLists {
  std::vector<std::string> decisionNames;  ///< desNdNames
  std::vector<int> depths;                 ///< desDepths (-1 after the last decision)
  std::vector<int> inputCounts;            ///< nbInEach
  std::vector<int> outputCounts;           ///< nbOutEach
  std::vector<std::string> inputNames;     ///< inNsOfNds
  std::vector<float> inputValues;          ///< inVsOfNds
  std::vector<float> inputReadings;        ///< inRsOfNds
  std::vector<std::string> outputNames;    ///< outNsOfNds
  std::vector<float> outputValues;         ///< outVsOfNds
  int resultCount = 0;                     ///< nbResult
  std::vector<std::string> resultNames;    ///< resultNames
  std::vector<float> resultValues;         ///< resultVs
};

/// One decision of the trace as the viewer shows it.
struct DecisionRow {
  std::string name;
  int depth = 0;
  std::vector<std::string> inputNames;  ///< cut to 20 characters and "..."
  std::vector<float> inputValues;
  std::vector<float> inputReadings;  ///< converted (degrees, sound speed)
  std::vector<std::string> outputNames;
  std::vector<float> outputValues;
};

struct DecisionResults {
  std::vector<std::string> names;
  std::vector<float> values;
};

/// The number of decisions shown: the leading depths that are not -1, at most 150.
int brainDecisionCount(const std::vector<int>& depths);

/// True for the sensors whose readings are angles (shown in degrees).
bool isAngleSensorName(const std::string& name);
/// A reading as shown: angles x 57.2958, then "sound.sp..." readings x 24.
float displayedReading(const std::string& name, float reading);
/// A name of more than 20 characters as its first 20 and "...".
std::string displayedInputName(const std::string& name);

/// The first `count` decisions of the lists as rows. Each decision's inputs and outputs follow
/// those of the decisions before it; a count of 0 or less takes none. Only what the lists hold is
/// taken: a decision past the end of the names or depths is not made, and an input or output whose
/// name or value lies past the end of its list is left out, so a trace cut short or edited by hand
/// shows what is there.
std::vector<DecisionRow> buildDecisionRows(const BrainTraceLists& lists, int count);
/// The first `count` results, as far as both lists reach.
DecisionResults buildDecisionResults(const BrainTraceLists& lists, int count);

/// Where one row goes: its left edge, the line of its name (its inputs follow on the next lines,
/// then one empty line, then its outputs), and the panel behind it.
struct RowPlacement {
  int column = 0;
  float left = 0.0f;  ///< L
  int line = 0;       ///< the line of the name
  float panelCentreX = 0.0f;
  float panelCentreY = 0.0f;
  float panelWidth = 0.0f;
  float panelHeight = 0.0f;
};
/// Lays the rows out top-down: a root row (depth 0) whose line is 30 or later opens a new column,
/// deeper rows never do; a row's left edge is 2300 x its column + 300 x (its depth + the greatest
/// depths of the columns before).
std::vector<RowPlacement> layoutDecisionRows(const std::vector<DecisionRow>& rows);
/// The y of line k.
inline float brainLineY(int line) {
  return -kBrainViewLineHeight * float(line);
}
/// The line of input j and of output k of a row placed at `place`.
inline int inputLine(const RowPlacement& place, int j) {
  return place.line + 1 + j;
}
inline int outputLine(const RowPlacement& place, const DecisionRow& row, int k) {
  return place.line + int(row.inputNames.size()) + 2 + k;
}

/// A value bar: red for 0 or more, blue below; its filled half width d = 200 |value| clamped to
/// [0, 200] (the field is 400 wide: full at a magnitude of 1 or more).
struct ValueBar {
  Float3 colour;
  float halfWidth = 0.0f;
};
ValueBar valueBar(float value);

}  // namespace throng
