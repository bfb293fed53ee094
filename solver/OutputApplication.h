#pragma once
/// The output phase of one agent in a solver step: what the agent's decisions fired (already
/// smoothed by the step's output filter) is merged into one value per word with the type's default
/// decision (defuzzification, Defuzzify.h) and applied on the main thread: action words through
/// ActionOutputs.h, aim, pin, follow, "attr:" and master words collected and handed to their
/// appliers, every other word to the output command interpreter (OutputInterpreter.h). Default
/// outputs that nothing fired are applied with their own values and the strength -1. With
/// application off (the brain feedback) only the trace is filled.
///
/// Main thread only: every applier pulls the agent's messages.

#include "agent/AgentRecords.h"

#include <maya/MString.h>

#include <cstddef>

namespace throng {

struct BrainTraceRecord;
struct SimulationContext;

/// What an agent's outputs say about following its master: the winning "master.follow" word.
struct FollowChoice {
  bool follow = false;  ///< the agent follows its master this step
  MString boneName;     ///< the master's bone to follow; empty: the master's own placement
  float offsets[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  ///< translate x, y, z, rotate x, y, z
};

/// Applies agent `agent`'s fired outputs (`cache->fired`) for its type `type`: each word once,
/// merged with its later firings and its default output, then the action choice sent with
/// `_SetPoseMsg` in `state`, the default outputs nothing used, the collected lists, and the master
/// choice into `follow` (left as given without a master word above 0.501). With `apply` off nothing
/// reaches the scene. A `trace` receives the merged values of the words isTransformOutput accepts
/// (its result lists). `muteDynamics` (the agent's `muteDynamic`) has no effect here: the decision
/// pass and the dynamics words already heed it.
void applyAgentOutputs(SimulationContext* context, size_t agent, size_t type, AgentSenseCache* cache,
                       AgentActionState* state, bool apply, bool muteDynamics, FollowChoice* follow,
                       BrainTraceRecord* trace = nullptr);

/// For a type without decisions: each default output of `type` applied to agent `agent` with its
/// own value and the strength -1 (with `apply`), and listed in the trace's output lists. The solver
/// step leaves the applying to applyAgentOutputs (leftover defaults), so that each default counts
/// once; the brain feedback calls it without `apply` for the trace.
void applyDefaultOutputs(SimulationContext* context, size_t agent, size_t type, bool apply, bool muteDynamics,
                         BrainTraceRecord* trace = nullptr);

}  // namespace throng
