#pragma once
// What a solver step reads of the scene before it gathers and evaluates, for a pass that
// evaluates agents the same way without acting on them (the brain feedback, BrainFeedback.h).
// Defined in SolverStep.cpp beside the step, which reads the scene with the same functions, so
// both see the same agents, types and nodes in the same order. Main thread only.

#include <maya/MObjectArray.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace throng {

struct SimulationContext;
class HrdBrain;

/// The agent types and nodes a step found.
struct StepWorld {
  MObjectArray typeGroups;          ///< one agent group per agent type, in type order
  std::vector<int32_t> typeIds;     ///< each group's `tid`
  std::vector<int32_t> startGates;  ///< each agent's `startGate`
  MObjectArray decisions;           ///< every HrdDecision of the DAG
  MObjectArray environment;         ///< the nodes the environment gathering may take
  std::unordered_map<int32_t, int32_t> typeIndexById;

  /// The type index of an agent's `tempTypeId`; -1 when no type has it.
  int32_t typeIndexOf(int32_t typeId) const {
    const auto found = typeIndexById.find(typeId);
    return found == typeIndexById.end() ? -1 : found->second;
  }
};

/// Reads the scene into `context` as a step does: the agent types with their colour and sound
/// tables, every agent (node, transform, space, matrices, ranges, switches), the type tables, and
/// each type's states, shells, actions, stories, decision roots, default decision and action proxy
/// sorted out of its group. Answers false, having read no further, when the scene has no agent
/// type or no agent.
bool readStepWorld(SimulationContext* context, StepWorld* world);

/// The agents and lists of readStepWorld as the brain's next step takes them: from the walk it
/// kept (walked again when the host told of a change since), with each agent's matrices of this
/// moment. Gives what readStepWorld gives, for the tests of that keeping; fills only `decisions`,
/// `environment` and `startGates` of `world`, and of `context` the per-agent arrays.
void readKeptStepAgents(HrdBrain* brain, SimulationContext* context, StepWorld* world);

/// Each agent's inverse matrix, direction and position from the context's `agentMatrices` (the
/// arrays sized to them), spread over the host's pool when `parallel` and the crowd is large
/// enough; the same values either way.
void deriveMatrixRows(SimulationContext* context, bool parallel);

/// The context's neighbour lists over its agents' positions and sound ranges (3-D with
/// `inSpace`).
void buildStepNeighbourLists(SimulationContext* context, bool inSpace);

}  // namespace throng
