#pragma once
// The small rules of a solver step that need no scene: which tables a step builds or reuses, when
// an agent is due, and the smoothing of its filtered decision outputs. Host-free.

#include "agent/FiredOutputs.h"

#include <cstdint>
#include <vector>

namespace throng {

/// How a step comes by its compiled decisions and action tables.
enum class TableMode : int {
  kRecord = 0,  ///< compile and build, and keep the action tables in the brain
  kReplay = 1,  ///< the brain's recorded action tables; decisions kept unless marked for recompiling
  kBuild = 2,   ///< compile and build, keep nothing
};

/// Build while the host does not play back (`enableIDCM` off); while it plays, Record on the first
/// step of the run (`recordClean` off) and Replay after.
TableMode chooseTableMode(bool enableIDCM, bool recordClean);

/// Whole frames since the brain's start: int(time) - startFrame.
int32_t elapsedFramesAt(float time, int32_t startFrame);

/// An agent is due once at least `startGate` whole frames have passed since the start.
inline bool isAgentDue(int32_t startGate, int32_t elapsedFrames) {
  return startGate - elapsedFrames <= 0;
}

/// The output filter of one agent's step: each fired output whose filter f (a percentage) is not 0
/// has its strength s smoothed with the agent's memory M, the k-th filtered output (k counting only
/// those) with M[k]. When M was empty at the start the new strength is (1 - f/100) s and is
/// appended to M; otherwise f/100 M[k] + (1 - f/100) s, which replaces M[k]. A filtered output
/// beyond what M held at the start takes the first rule and is appended. Single precision. A
/// filter above 100 counts as 100, below 0 as 0, and a smoothed strength is held in [0, 1].
void smoothFiredStrengths(FiredOutputs* fired, std::vector<float>* memory);

}  // namespace throng
