/*
 * Accumulates strengths and weighted values in one pass, then normalises with the default rate
 * mixed in.
 */
#include "agent/ActionRate.h"

namespace throng {

float combineRates(const float* values, const float* strengths, size_t count) {
  // With no outputs the default weight becomes 2, and 2 / 2 gives 1.
  float strongest = -1.0f;
  float strengthSum = 0.0f;
  float weightedSum = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    if (strengths[i] > strongest) strongest = strengths[i];
    strengthSum += strengths[i];
    weightedSum += strengths[i] * values[i];
  }
  // Strengths 0.5 and 0.25 on values 2 and 4 give (2 + 0.5) / 1.25 = 2.
  const float defaultWeight = 1.0f - strongest;
  const float total = strengthSum + defaultWeight;
  if (static_cast<double>(total) <= 0.01) return 0.0f;
  return (weightedSum + defaultWeight) / total;
}

}  // namespace throng
