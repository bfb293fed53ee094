#pragma once
/// The two position corrections of a solver step, applied on the main thread after the decision
/// outputs: zone repulsion keeps an agent at least a zone's `autoRepelDistance` away from the
/// zone's mesh (per agent, right after its outputs), and neighbour separation moves every agent
/// away from neighbours closer than its scaled sound range (once per step, after all agents).
/// Both write the agent's transform directly.

#include "perception/NeighbourSearch.h"

#include <cstddef>
#include <vector>

namespace throng {

struct SimulationContext;

/// Pushes agent `agent` out to the repel distance of every zone of its space (distance at least
/// 0.1) whose mesh it comes closer to, on the ground plane: the agent's transform takes the new x
/// and z; its height never changes. Several zones: the last in table order decides. An agent with
/// `dynamic` on, or standing within 0.005 of the mesh, is not moved.
void repelFromZones(SimulationContext* context, size_t agent);

/// Moves every agent i away from each neighbour j closer than r = its sound range x `agentScales`[i],
/// by r - |v| along v = p_j - p_i, all sums times `strength`, turned into the agent's own frame; a
/// push backwards along the agent's z axis loses that part. Every agent is pushed from the
/// positions at the start of the pass. A neighbour standing exactly on the agent gives no direction
/// and no push. With `onGround` (the crowd's neighbours were found in the ground plane) heights
/// are left out: agents of a flat crowd are pushed across the ground, never up or down, so that
/// small height differences are not blown up frame after frame. Given `run`, the pushes (arithmetic
/// on the context's arrays alone) are worked out in its tasks, runs of agents each; the transforms
/// are moved afterwards on this thread, in agent order, either way.
void pushApartNeighbours(SimulationContext* context, float strength, const std::vector<float>& agentScales,
                         bool onGround = false, const NeighbourParallelRun& run = NeighbourParallelRun());

}  // namespace throng
