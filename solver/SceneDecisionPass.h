#pragma once
// The decision pass bound to a solver step: the step's SimulationContext says which agents there
// are, of which type, which types have decisions or default outputs and which agents mute
// dynamics; each agent evaluated gets its fired outputs in its own AgentSenseCache. The pass reads
// the context and the records and writes nothing else; the locks of the parallel region live in
// the context while it runs.

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "perception/BrainDecisions.h"
#include "perception/SensorChannel.h"

#include <maya/MObject.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace throng {

/// Evaluates the decisions of every agent of `context` that is due (its `startGates` entry minus
/// the context's frameOffset is 0 or less), whose `tempTypeId` is among `typeIds` (one per agent
/// type, in the order of the context's per-type tables) and whose type has decisions or default
/// outputs; an agent of a type without compiled records evaluates nothing. Sensor values come
/// from `sensors`, the fired outputs go to `(*senseCaches)[agent].fired`. With `parallel` (the
/// brain's `tbbEnable`) in 16 tasks of the host's thread pool, after the context has built its
/// meshes' accelerators on this thread (warmMeshAccelerators), otherwise in agent order. Agents
/// beyond the sense caches or the start gates are not evaluated. Main thread; returns when every
/// agent is done. `prepare`, when set, is called for every agent (DecisionPass::prepare), and
/// `ahead` for the agents a task comes to a few turns on (DecisionPass::ahead).
void runSceneDecisionPass(SimulationContext* context, const CompiledDecisionTable<MObject>& records,
                          const std::vector<int32_t>& startGates, const std::vector<int32_t>& typeIds,
                          const SensorChannel& sensors, std::vector<AgentSenseCache>* senseCaches, bool parallel,
                          const std::function<void(size_t agent)>& prepare = {},
                          const std::function<void(size_t agent, bool near)>& ahead = {});

}  // namespace throng
