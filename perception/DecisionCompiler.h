#pragma once
// Compiling one decision node, once its attributes have been read: inputs ordered by priority,
// keywords compiled, fuzzy ranges turned into trapezoids, output values scaled to per-frame units.
//
// A decision input is satisfied by the range [m, M] with soft edges of widths fi below and fo
// above. Without the absolute mode the edges are centred on the bounds (the ramps run from m - fi
// to m + fi and from M - fo to M + fo); in the absolute mode [m, M] is the full-membership
// plateau and each ramp, half the entered width, lies outside it. Negative edge widths count as
// 0 in both modes.

#include "perception/CompiledDecision.h"

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

/// One input of a decision node, as its array attributes hold it at one index.
struct DecisionInput {
  bool negated = false;  ///< `not`
  std::string keyword;   ///< `input`
  float minimum = 0;     ///< `inputValueMin`; degrees for angular keywords
  bool openBelow = false;
  float maximum = 0;  ///< `inputValueMax`
  bool openAbove = false;
  float fuzzyIn = 0;  ///< width of the rising edge
  float fuzzyOut = 0;
  int16_t priority = 0;
  int16_t logic = 0;  ///< 0 minimum, 1 maximum, other: absolute difference
  int16_t type = 0;   ///< `inputType`
};

/// One output of a decision node.
struct DecisionOutput {
  std::string word;  ///< `output`
  float value = 0;   ///< `outputValue` as entered: per second for rates, degrees for rotations
  int16_t type = 0;
  int16_t filter = 0;
  int16_t defuzzType = 0;
};

/// What the compiler reads of a decision node: its switches and the leading active inputs and
/// outputs (an inactive element ends each list).
struct DecisionNodeSettings {
  bool enabled = true;
  bool absoluteMode = false;
  std::vector<DecisionInput> inputs;
  std::vector<DecisionOutput> outputs;
};

/// The four breakpoints and the widths of one input.
struct Trapezoid {
  float k[4] = {0, 0, 0, 0};
  float riseWidth = 0;
  float fallWidth = 0;
  float riseSquaredWidth = 0;
  float fallSquaredWidth = 0;
};

/// Open ends of a range: the breakpoints of an open side, and the bounds that replace an open
/// side's bound in the absolute mode.
constexpr float kOpenBreakpoint = 999999.0f;
constexpr float kOpenBound = 9999990.0f;

/// Places the trapezoid of a range [m, M] with edge widths fi and fo. m above M is read as the
/// range [M, m] with the edges exchanged. Arithmetic in single precision.
Trapezoid placeTrapezoid(float m, bool openBelow, float M, bool openAbove, float fi, float fo,
                         bool absoluteMode);

/// An output value in the units the evaluation applies: rates per second become per frame (24
/// frames a second), rotation rates in degrees become radians; other words keep their value.
float scaleOutputValue(const std::string& word, float value);

/// Fills a freshly made record from the node's settings. `*unknownTextFlag` is set to 1 when an
/// input keyword falls to no family; it is never cleared. Angular inputs have their bounds and
/// edges converted from degrees.
void compileDecisionSettings(const DecisionNodeSettings& node, CompiledDecisionData* record,
                             uint8_t* unknownTextFlag);

/// The default decision of an agent type: its outputs, read by the output phase when no other
/// decision sets a word.
struct DefaultDecisionOutputs {
  std::vector<std::string> words;
  std::vector<float> values;  ///< scaled as scaleOutputValue says
  std::vector<int32_t> types;
  std::vector<int32_t> defuzzTypes;
};

/// Appends the outputs of a default decision to `tables`.
void compileDefaultOutputs(const std::vector<DecisionOutput>& outputs, DefaultDecisionOutputs* tables);

}  // namespace throng
