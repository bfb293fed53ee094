#pragma once
// The sensor dispatch: one compiled decision input, evaluated for one agent, becomes that agent's
// sensor values. The dispatch reads the input's compiled keyword (category, subcode, bracket index,
// numbers, argument) and either computes the value itself from the context and the gathered
// buffers or hands the input to its sensor family (AgentSensors.h, GroundSensors.h,
// MarkerSensors.h, CurveSensors.h, ForceSensors.h, ContactSensors.h, SensorClocks.h).
//
// It runs in the decision tasks, up to 16 at once, each for its own agents: it reads the compiled
// records, the context and the gathered buffers, writes only the agent's sense cache and the
// term's reading, pulls no message, asks the host nothing that is not safe for concurrent readers
// (what is not, the master walk, bone matrices and the current time, was gathered on the main
// thread) and prints nothing. An input it cannot serve leaves the values empty.
//
// Conventions of the values: truth 999 (or 0 for false); distances in world units, "sound.d" and
// "vision.z" squared; the angles of the agent families in radians; "rotate.x/y/z" in degrees;
// "tx"/"ty"/"tz" per second (the gathered per-frame velocity x 24) and "rx"/"ry"/"rz" in degrees
// per second. An agent in dynamics senses only "dynamics"; on the first step frame the master,
// formation-target, sound and vision families and "sound.self.f" are silent. The curve sensors
// and the host's force queries share the context's geometryLock; nothing else takes a lock.

#include "perception/AgentSensors.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorChannel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace throng {

struct AgentSenseCache;
struct SensorGatherBuffers;
struct SimulationContext;

/// The values of input `input` of `decision` for agent `agent`, into `reading` (its max-mode flag
/// and breakpoints set, `hit` false and `values` empty on entry). `termPosition` and `groupLogic`
/// place the input in its priority group for the sound mask. `vision`, when given, is the vision
/// index of this context: it spares the vision inputs most of their tests.
void dispatchSensorChannel(const CompiledDecisionData& decision, uint16_t input, const SimulationContext& context,
                           const SensorGatherBuffers& gathered, AgentSenseCache* cache, SensorReading* reading,
                           size_t agent, int16_t termPosition, int16_t groupLogic,
                           const StepVisionIndex* vision = nullptr);

/// The sensors of one solver step as the decision evaluation reads them: the step's context, its
/// gathered buffers and one sense cache per agent (agent i's at index i), all owned by the caller
/// and alive while the channel is used. The first vision input of the pass builds the vision index
/// of the context (once, whichever task asks first), so the context must not change while the
/// channel is used. `wholeVisionLists`: every vision input reads the whole seen lists (for the
/// brain trace, which shows the values), not only what can change its membership.
class SceneSensorChannel : public SensorChannel {
 public:
  SceneSensorChannel(const SimulationContext& context, const SensorGatherBuffers& gathered,
                     std::vector<AgentSenseCache>* senseCaches, bool wholeVisionLists = false)
      : context_(context), gathered_(gathered), caches_(senseCaches), vision_(context, !wholeVisionLists) {}

  /// Clears the agent's sound and vision masks.
  void startDecision(size_t agent) const override;
  /// dispatchSensorChannel for the term; an agent without a sense cache senses nothing.
  void read(const SensorTerm& term, SensorReading* reading) const override;

 private:
  const SimulationContext& context_;
  const SensorGatherBuffers& gathered_;
  std::vector<AgentSenseCache>* caches_;
  StepVisionIndex vision_;
};

}  // namespace throng
