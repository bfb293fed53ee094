#include "solver/StepRules.h"

#include <algorithm>

namespace throng {

TableMode chooseTableMode(bool enableIDCM, bool recordClean) {
  if (!enableIDCM) return TableMode::kBuild;
  return recordClean ? TableMode::kReplay : TableMode::kRecord;
}

int32_t elapsedFramesAt(float time, int32_t startFrame) {
  return static_cast<int32_t>(time) - startFrame;
}

void smoothFiredStrengths(FiredOutputs* fired, std::vector<float>* memory) {
  const size_t stored = memory->size();
  size_t k = 0;
  for (size_t i = 0; i < fired->size(); ++i) {
    const int32_t filter = fired->filters[i];
    if (filter == 0) continue;
    // A filter above 100 keeps all of the memory and none of the new strength, as 100 does:
    // beyond it the mix would leave [0, 1] and grow without bound.
    const float keep = std::clamp(static_cast<float>(filter) / 100.0f, 0.0f, 1.0f);
    const float strength = fired->strengths[i];
    float smoothed;
    if (k < stored) {
      smoothed = std::clamp(keep * (*memory)[k] + (1.0f - keep) * strength, 0.0f, 1.0f);
      (*memory)[k] = smoothed;
    } else {
      // Nothing remembered for this output yet (a fresh memory, or more filtered outputs fired
      // than were stored): it starts from zero.
      smoothed = std::clamp((1.0f - keep) * strength, 0.0f, 1.0f);
      memory->push_back(smoothed);
    }
    fired->strengths[i] = smoothed;
    ++k;
  }
}

}  // namespace throng
