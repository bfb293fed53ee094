#include "solver/Defuzzify.h"

#include "solver/OutputWords.h"

#include <algorithm>

namespace throng {

float defuzzifyOutput(const std::vector<float>& values, const std::vector<float>& strengths,
                      float defaultValue, int rule, float* strongest) {
  float b = -1.0f;
  size_t best = 0;
  for (size_t i = 0; i < strengths.size(); ++i) {
    if (strengths[i] > b) {
      b = strengths[i];
      best = i;
    }
  }
  if (strongest != nullptr) *strongest = b;
  const float bestValue = best < values.size() ? values[best] : 0.0f;
  if (rule == kDefuzzStrongest) return b < 0.5f ? defaultValue : bestValue;
  if (rule != kDefuzzWeighted) return bestValue * b;
  float sum = 0.0f;
  float weighted = 0.0f;
  for (size_t i = 0; i < strengths.size() && i < values.size(); ++i) {
    sum += strengths[i];
    weighted += values[i] * strengths[i];
  }
  const float d = sum + (1.0f - b);
  if (static_cast<double>(d) <= 0.01) return 0.0f;
  return (weighted + (1.0f - b) * defaultValue) / d;
}

float builtInOutputDefault(const std::string& word, float soundRange, int colorId, int soundFrequency) {
  if (word == "sound.a") return soundRange;
  if (word == "color") return static_cast<float>(colorId);
  if (word == "sound.f") return static_cast<float>(soundFrequency);
  if (wordInside(word, ":aim")) return -0.1f;
  return 0.0f;
}

ActionChoice pickWinningActions(const std::vector<int>& actionIds, const std::vector<float>& actionScores,
                                const std::vector<int>& storyIds, const std::vector<float>& storyScores,
                                const std::vector<int>& storyEntryCounts) {
  float actionScore = -1.0f;
  int action = -1;
  for (size_t i = 0; i < actionIds.size() && i < actionScores.size(); ++i) {
    if (actionScores[i] > actionScore) {
      actionScore = actionScores[i];
      action = actionIds[i];
    }
  }
  float storyScore = -1.0f;
  int story = -1;
  for (size_t i = 0; i < storyIds.size() && i < storyScores.size(); ++i) {
    const int id = storyIds[i];
    const bool hasEntries =
        id >= 0 && static_cast<size_t>(id) < storyEntryCounts.size() && storyEntryCounts[id] != 0;
    if (hasEntries && storyScores[i] > storyScore) {
      storyScore = storyScores[i];
      story = id;
    }
  }
  ActionChoice choice;
  if (actionScore > 0.5f) {
    choice.action = action;
    if (story >= 0 && storyScore > actionScore) choice.story = story;
  } else if (story >= 0 && storyScore > 0.5f) {
    choice.story = story;
  }
  return choice;
}

int pickGroupMember(const std::vector<int>& weights, float r) {
  const int n = static_cast<int>(weights.size());
  if (n == 0) return -1;
  const bool uniform = std::all_of(weights.begin(), weights.end(), [&](int w) { return w == weights[0]; });
  if (uniform) {
    if (weights[0] <= 0) return -1;
    return std::min(static_cast<int>(static_cast<float>(n) * r), n - 1);
  }
  float total = 0.0f;
  for (int w : weights) total += static_cast<float>(std::max(w, 0));
  if (total <= 0.0f) return -1;
  const float t = total * r;
  float below = 0.0f;
  int last = -1;
  for (int k = 0; k < n; ++k) {
    if (weights[static_cast<size_t>(k)] <= 0) continue;
    const float above = below + static_cast<float>(weights[static_cast<size_t>(k)]);
    if (below <= t && t <= above) return k;
    below = above;
    last = k;
  }
  return last;
}

}  // namespace throng
