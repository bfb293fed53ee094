#include "solver/StepRules.h"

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
    const float keep = static_cast<float>(filter) / 100.0f;
    const float strength = fired->strengths[i];
    float smoothed;
    if (k < stored) {
      smoothed = keep * (*memory)[k] + (1.0f - keep) * strength;
      (*memory)[k] = smoothed;
    } else {
      // Nothing remembered for this output yet (a fresh memory, or more filtered outputs fired
      // than were stored): it starts from zero.
      smoothed = (1.0f - keep) * strength;
      memory->push_back(smoothed);
    }
    fired->strengths[i] = smoothed;
    ++k;
  }
}

}  // namespace throng
