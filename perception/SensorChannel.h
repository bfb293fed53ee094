#pragma once
// How the decision evaluation obtains what an agent senses: for one input term of one compiled
// decision, the sensor values the agent's sensor dispatch yields (or a hit, which stands for full
// membership). The evaluation sees sensors only through SensorChannel; the scene's dispatch,
// which reads the step's SimulationContext, the gathered per-agent data and the agent's sense
// cache, implements it, and tests hand in fixed values.
//
// Threads: during the parallel decision pass up to 16 worker tasks call one SensorChannel at the
// same time, each for its own agents (an agent is evaluated by one task only). An implementation
// may change what belongs to the agent it is asked about (its sense cache) and nothing else,
// except under the locks the context holds for it.

#include "perception/CompiledDecision.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace throng {

/// One input term of a decision, evaluated for one agent.
struct SensorTerm {
  const CompiledDecisionData* decision = nullptr;  ///< the compiled decision of the agent's type
  uint16_t input = 0;     ///< the input's index in the decision (not its place in the term order)
  size_t agent = 0;       ///< the agent's index in the step's per-agent lists
  size_t type = 0;        ///< the agent's type index in the step's per-type tables
  int16_t termPosition = 0;  ///< the term's position in its priority group, 0 for the first
  /// The `logic` of the first term of the group: how the group joins the groups before it
  /// (0 minimum, 1 maximum, other absolute difference). With termPosition it lets the sensors keep
  /// their neighbour masks across the terms of one decision.
  int16_t groupLogic = 0;
};

/// What the dispatch is handed with a term and what it hands back. The evaluation fills the
/// inputs before each call and reads the fields after it.
struct SensorReading {
  /// In: set unless the input takes the mean over its values (`inputType` 1). The dispatch may
  /// change it; the membership follows what it holds after the call.
  bool maximum = true;
  /// In: the term's breakpoints as compiled (outer lower, outer upper, inner lower, inner upper:
  /// the order the dispatch takes them in). "sound.d" and "vision.z" deliver squared distances;
  /// their breakpoints stay unsquared here (the membership squares them, squaredBreakpoint). The
  /// membership uses these four after the call.
  float k0 = 0.0f, k3 = 0.0f, k1 = 0.0f, k2 = 0.0f;
  /// Out, false on entry: the term is fully satisfied (a yes-or-no sensor said yes); the values
  /// are then not looked at.
  bool hit = false;
  /// Out, empty on entry: one value, one per heard neighbour, seen agent or other counted item,
  /// in the order met, or none when nothing was sensed (membership 0).
  std::vector<float> values;
};

/// The sensors of a step, as the decision evaluation calls them.
class SensorChannel {
 public:
  virtual ~SensorChannel() = default;

  /// Before the terms of each decision the evaluation visits (also one it then skips): the
  /// agent's per-decision neighbour masks start afresh.
  virtual void startDecision(size_t agent) const = 0;

  /// The values that `term` yields for its agent, into `reading` (its inputs set, `hit` false,
  /// `values` empty). An input it cannot serve leaves the values empty.
  virtual void read(const SensorTerm& term, SensorReading* reading) const = 0;
};

}  // namespace throng
