#pragma once
/// The outputs a decision evaluation fired for one agent in one solver step, in firing order:
/// per fired output its word, its compiled value, the firing strength and its smoothing filter.
/// The output phase of the same step reads them (and rewrites the strengths it smooths). Plain
/// record, no host type, so the host-free evaluation fills it directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace throng {

struct FiredOutputs {
  std::vector<std::string> words;
  std::vector<float> values;     ///< compiled: per frame for rates, radians for rotations
  std::vector<float> strengths;  ///< in [0, 1]; an output fires even with strength 0
  std::vector<int32_t> filters;  ///< the output's smoothing percentage (`outputFilter`)

  size_t size() const { return words.size(); }
  bool empty() const { return words.empty(); }
  void append(const std::string& word, float value, float strength, int32_t filter) {
    words.push_back(word);
    values.push_back(value);
    strengths.push_back(strength);
    filters.push_back(filter);
  }
  void clear() {
    words.clear();
    values.clear();
    strengths.clear();
    filters.clear();
  }
};

}  // namespace throng
