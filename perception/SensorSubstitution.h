#pragma once
// The "${...}" parts of script texts that decisions run: each complete part is replaced by the
// current value of the sensor keyword or brain variable inside it, written with three decimals,
// before the text runs. Here only the text side; what a keyword is worth for an agent is
// TextSensors.h's business.
//
// A part begins at "${" and ends at the first "}" after it; there is no nesting. Text after the
// last complete part, an unclosed "${" included, stays as it is.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace throng {

/// One complete part: the position of its "$", of its "}", and the text between "${" and "}".
struct SubstitutionPart {
  size_t dollar = 0;
  size_t close = 0;
  std::string inner;
};

/// The complete parts of `text`, in order.
std::vector<SubstitutionPart> findSubstitutionParts(const std::string& text);

/// The text with every complete part replaced by valueOf(inner) written with three decimals ("%f"
/// cut after the third decimal: 999 gives "999.000", 0.12345 "0.123", -2.5 "-2.500"). valueOf is
/// called once per part, in order; a text without parts comes back unchanged without a call.
std::string substituteParts(const std::string& text, const std::function<float(const std::string&)>& valueOf);

/// Lowest value a substituted keyword can take.
constexpr float kLowestSubstitutedValue = -100000000.0f;

/// The value a keyword's sensed values give a part: the largest of them, but not below
/// kLowestSubstitutedValue; 0 when nothing was sensed.
float substitutedValue(const std::vector<float>& values);

}  // namespace throng
