/*
 * Turns the flat trace lists of an agent into rows, places and bars that can be drawn, without
 * touching the host or OpenGL. The decision count limits buildDecisionRows, which cuts the shared
 * input and output lists into one row per decision and converts readings on the way.
 * layoutDecisionRows then gives each row a place, in the same order as the rows. List lengths are
 * checked at each access, because the lists may disagree in length.
 */
#include "editor/BrainLayout.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// These names are matched whole. "ground.adx" has to be listed because the ".dx" pattern in
// isAngleSensorName doesn't occur in it.
const char* const kBrainAngleSensorNames[] = {
    "sound.x",   "sound.y",    "vision.x",   "vision.y", "road.ox",  "road.flow", "ground.dx",
    "ground.dz", "ground.adx", "ground.adz", "spot.x",   "spot.y",   "zone.x",    "zone.y",
    "sound.ox",  "sound.oy",   "wind.ox",    "wind.oy",  "field.ox", "field.oy",
};

bool brainNameStartsWith(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can match at the start alone, so the rest of the text is
  // not scanned.
  return text.rfind(prefix, 0) == 0;
}

// Whether `part` occurs at a position after the first character.
bool holdsAfterFirst(const std::string& text, const char* part) {
  return text.find(part, 1) != std::string::npos;
}

// The index is signed so that a negative one is refused before the conversion to size_t would turn
// it into a huge value.
template <typename T>
bool brainListHolds(const std::vector<T>& list, long index) {
  return index >= 0 && size_t(index) < list.size();
}

}  // namespace

// Counting stops at the first -1 even if more depths follow: {0, 1, -1, 0} gives 2.
int brainDecisionCount(const std::vector<int>& depths) {
  int count = 0;
  while (count < kBrainViewMaxDecisions && size_t(count) < depths.size() && depths[count] != -1) ++count;
  return count;
}

bool isAngleSensorName(const std::string& name) {
  for (const char* angle : kBrainAngleSensorNames)
    if (name == angle) return true;
  for (const char* part : {".ox", ".oy", ".dx", ".dz"})
    if (holdsAfterFirst(name, part)) return true;
  // Indexed road sensors are angles unless the name holds ".x": "road[2].flow" is one, "road[2].x"
  // is not.
  if (brainNameStartsWith(name, "road[") && name.find(".x") == std::string::npos) return true;
  if (brainNameStartsWith(name, "master.") && name != "master.d") return true;
  if (brainNameStartsWith(name, "ftp.") && name != "ftp.d") return true;
  if ((brainNameStartsWith(name, "spot[") || brainNameStartsWith(name, "zone[")) &&
      (holdsAfterFirst(name, ".x") || holdsAfterFirst(name, ".y")))
    return true;
  return false;
}

// The factor 57.2958 turns radians into degrees, so an angle reading of 0.5 is shown as about
// 28.65.
float displayedReading(const std::string& name, float reading) {
  if (isAngleSensorName(name)) reading *= 57.2958f;
  if (brainNameStartsWith(name, "sound.sp")) reading *= 24.0f;
  return reading;
}

// The limit applies to the kept part: 20 characters pass unchanged, while 21 become 20 plus the
// dots, 23 in all.
std::string displayedInputName(const std::string& name) {
  if (name.size() <= kBrainViewNameLength) return name;
  return name.substr(0, kBrainViewNameLength) + "...";
}

std::vector<DecisionRow> buildDecisionRows(const BrainTraceLists& lists, int count) {
  std::vector<DecisionRow> rows;
  // Running offsets into the flat lists. With input counts {2, 3} the first decision takes entries
  // 0 and 1, the second 2 to 4.
  long sumIn = 0, sumOut = 0;
  for (int i = 0; i < count && brainListHolds(lists.decisionNames, i) && brainListHolds(lists.depths, i);
       ++i) {
    DecisionRow row;
    row.name = lists.decisionNames[i];
    row.depth = lists.depths[i];
    const int inputs = brainListHolds(lists.inputCounts, i) ? lists.inputCounts[i] : 0;
    for (long k = sumIn; k < sumIn + inputs; ++k) {
      // An entry missing from one list is dropped from all three, so the row's input vectors keep
      // equal lengths; drawDecisionRows indexes them together.
      if (!brainListHolds(lists.inputNames, k) || !brainListHolds(lists.inputValues, k) ||
          !brainListHolds(lists.inputReadings, k))
        continue;
      const std::string& name = lists.inputNames[k];
      row.inputNames.push_back(displayedInputName(name));
      row.inputValues.push_back(lists.inputValues[k]);
      // The conversion looks at the full name, since the shortened one may have lost the suffix
      // that marks an angle.
      row.inputReadings.push_back(displayedReading(name, lists.inputReadings[k]));
    }
    // A negative count must not move the offset back into entries of earlier decisions.
    if (inputs > 0) sumIn += inputs;
    const int outputs = brainListHolds(lists.outputCounts, i) ? lists.outputCounts[i] : 0;
    for (long k = sumOut; k < sumOut + outputs; ++k) {
      if (!brainListHolds(lists.outputNames, k) || !brainListHolds(lists.outputValues, k)) continue;
      row.outputNames.push_back(lists.outputNames[k]);
      row.outputValues.push_back(lists.outputValues[k]);
    }
    if (outputs > 0) sumOut += outputs;
    rows.push_back(std::move(row));
  }
  return rows;
}

DecisionResults buildDecisionResults(const BrainTraceLists& lists, int count) {
  DecisionResults results;
  for (int i = 0; i < count && brainListHolds(lists.resultNames, i) && brainListHolds(lists.resultValues, i);
       ++i) {
    results.names.push_back(lists.resultNames[i]);
    results.values.push_back(lists.resultValues[i]);
  }
  return results;
}

std::vector<RowPlacement> layoutDecisionRows(const std::vector<DecisionRow>& rows) {
  std::vector<RowPlacement> out;
  out.reserve(rows.size());
  int line = 0, column = 0, columnDepth = 0, depthSum = 0;
  for (const DecisionRow& row : rows) {
    columnDepth = std::max(columnDepth, row.depth);
    if (line >= kBrainViewColumnLines && row.depth == 0) {
      // Deeper columns push later ones right: if column 0 reaches depth 2, the first root row of
      // column 1 starts at 2300 + 300 x 2 = 2900.
      depthSum += columnDepth;
      ++column;
      line = 0;
      columnDepth = 0;
    }
    RowPlacement p;
    p.column = column;
    p.left = kBrainViewColumnWidth * float(column) + kBrainViewIndent * float(row.depth + depthSum);
    p.line = line;
    const float u = brainLineY(line + 1);
    line += int(row.inputNames.size() + row.outputNames.size()) + 3;
    const float v = brainLineY(line);
    p.panelCentreX = p.left + 1130.0f;
    // For that row u = -150 and v = -900, so the centre is -525 + 150 = -375 and the height 0.95 x
    // 750 = 712.5. The shift by one line makes the panel cover the name line too.
    p.panelCentreY = (u + v) / 2.0f + 150.0f;
    p.panelWidth = 2200.0f * 1.03f;
    p.panelHeight = 0.95f * std::fabs(v - u);
    out.push_back(p);
  }
  return out;
}

ValueBar valueBar(float value) {
  ValueBar bar;
  bar.colour = value >= 0.0f ? Float3{1.0f, 0.0f, 0.0f} : Float3{0.0f, 0.0f, 1.0f};
  // A value of -0.25 gives 50, and 3 is held at 200.
  bar.halfWidth = std::clamp(200.0f * std::fabs(value), 0.0f, 200.0f);
  return bar;
}

}  // namespace throng
