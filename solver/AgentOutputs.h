#pragma once
// The output phase of a solver step: what each due agent's decisions fired, already smoothed by
// the step's output filter, applied to the agent on the main thread through its messages, and the
// position corrections that follow. The solver step (solver/SolverStep.h) calls these, agent by
// agent in index order, after the decision pass.
//
// What is built so far is the part of the phase that needs no output word: after the words (none
// are read yet), the agent's action request goes out with the type's default action as its
// target, so every due agent of a type with a default action keeps playing. The merging of fired
// words with the default decision (defuzzification), the action, aim, pin, follow, master and
// "attr:" words, the command interpreter, the default outputs and the two position corrections are
// the next work on this file; their entry points and arguments are fixed here.

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"

#include <maya/MString.h>

#include <cstddef>
#include <vector>

namespace throng {

/// What an agent's outputs say about following its master: the winning "master.follow" word.
struct FollowChoice {
  bool follow = false;  ///< the agent follows its master this step
  MString boneName;     ///< the master's bone to follow; empty: the master's own placement
  float offsets[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  ///< translate x, y, z, rotate x, y, z (degrees)
};

/// Applies agent `agent`'s fired outputs (`cache->fired`, strengths already filtered) for its type
/// `type`: words merged with the type's default outputs and applied, then the action choice sent
/// with `_SetPoseMsg` in `state`. With `apply` off nothing reaches the scene (the brain feedback).
/// `muteDynamics` is the agent's `muteDynamic`. A winning master word fills `follow`.
/// Built so far: the action choice without candidates (see the header).
void applyAgentOutputs(SimulationContext* context, size_t agent, size_t type, AgentSenseCache* cache,
                       AgentActionState* state, bool apply, bool muteDynamics, FollowChoice* follow);

/// For a type without decisions but with default outputs: each default output of `type` applied
/// to agent `agent` with its own value and the strength -1. Not built yet: applies nothing.
void applyDefaultOutputs(SimulationContext* context, size_t agent, size_t type, bool apply, bool muteDynamics);

/// Keeps agent `agent` the repel distance away from the zones of its space. Not built yet.
void repelFromZones(SimulationContext* context, size_t agent);

/// Moves every agent away from the neighbours closer than its scaled sound range, with strength
/// `strength` (`avdSpd`); `agentScales` holds each agent's `agentScale`. Not built yet.
void pushApartNeighbours(SimulationContext* context, float strength, const std::vector<float>& agentScales);

/// Sends `state` to agent `agent` of the context with `_SetPoseMsg` (the agent plays and poses its
/// actions at once). The time it takes counts as the step's pose time.
void sendActionState(const SimulationContext& context, size_t agent, AgentActionState* state);

}  // namespace throng
