#pragma once
// The solver step: one simulated frame of every agent of the scene. The brain node
// (solver/BrainNode.h) runs it for a frame exactly one after the previous one. In this order it:
//   1. hands the variation groups' variables to their agents (solver/AgentBookkeeping.h);
//   2. runs the scene author's start and pre-frame hooks (solver/FrameHooks.h);
//   3. chooses the table mode (solver/StepRules.h) and reads the agent types;
//   4. copies every agent (matrices, ranges, switches) into a fresh SimulationContext, builds the
//      neighbour lists when some decision listens, loads the sensed meshes and aim targets;
//   5. sorts each type's states, shells, actions, stories, decisions and proxy out of its group,
//      compiles the decisions (or keeps them) and builds the action tables (or replays them);
//   6. gathers the environment (solver/EnvironmentGathering.h) and the agents' sensor data;
//   7. evaluates every due agent's decisions (in 16 tasks of the host's pool with `tbbEnable`);
//   8. agent by agent on the main thread: smooths the fired outputs, applies them
//      (solver/OutputApplication.h, solver/PositionCorrections.h), follows, repels from zones and adapts to the terrain;
//   9. moves the followers, asks the marked agent for its brain feedback, records the geometry
//      visibility ranges, runs the avoidance pass and the solved-frame and end hooks.
// Nothing of the context outlives the step; what the brain keeps lives in the brain node.
// The scene's scripts (the hooks, "maya." inputs and outputs) may delete any node: after each the
// step touches only agents that still live, and it ends at once when the brain is gone (the
// brain's records are the step's own while it runs).
// Main thread only: the step pulls messages.

#include "solver/StepRules.h"

#include <maya/MTime.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace throng {

class HrdBrain;

/// Runs one step of `brain` for the time `time`. The caller must not touch `brain` again when its
/// node no longer lives afterwards (a scene script deleted it).
void stepCrowdSolver(HrdBrain* brain, const MTime& time);

/// Where the last step's time went (wall seconds), for the benchmarks and for tests that ask how
/// a step ran. Reset at the start of every step.
struct SolverStepProfile {
  TableMode mode = TableMode::kBuild;
  size_t agents = 0;     ///< agents of the step
  size_t types = 0;      ///< agent types of the step
  size_t fired = 0;      ///< agents whose decisions fired some output
  size_t steered = 0;    ///< agents that went through the output phase
  bool compiled = false;  ///< the decisions were compiled in this step
  bool walked = false;          ///< the scene was walked (no walk was kept, or the host told of a change)
  bool settingsRead = false;    ///< every agent's settings were read (some agent's had changed)
  double sceneSeconds = 0;      ///< hooks, agent walk, type tables, compilation, action tables
  double environmentSeconds = 0;  ///< environment walk and its preparations
  double sensorSeconds = 0;     ///< the agents' sensor data
  double decisionSeconds = 0;   ///< the decision pass
  /// The process's CPU time over the decision pass: its tasks' work on every thread (the main
  /// thread waits for them), whatever else the machine runs.
  double decisionCpuSeconds = 0;
  double outputSeconds = 0;     ///< the output phase, poses included
  double poseSeconds = 0;       ///< of the output phase: the agents' `_SetPoseMsg`
  /// The same in profileTicks(), summed pose by pose; poseSeconds is worked out from it at the
  /// phase's end, by the phase's own length in both.
  uint64_t poseTicks = 0;
  double boneSeconds = 0;       ///< of the output phase: the bones of the queued poses, after the pulls
  size_t queuedPoses = 0;       ///< poses whose bones were set after the pulls
  double finishSeconds = 0;     ///< followers, feedback, visibility, avoidance, closing hooks
  double totalSeconds = 0;
};

/// The profile of the step under way or of the last one.
SolverStepProfile& solverStepProfile();

/// A count that moves at a constant rate, cheaper to read than the clock (the processor's time
/// stamp where it has one): what the profile times each agent's pose with.
inline uint64_t profileTicks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace throng
