#pragma once
/// The output words that hand an agent, or one of its bones, to rigid-body dynamics, and those
/// that hang an agent's transform under another node of the scene or back under the world. Used by
/// the output command interpreter (OutputInterpreter.h). Main thread only.

#include "solver/OutputWords.h"

#include <cstddef>
#include <string>

namespace throng {

struct SimulationContext;

/// A dynamics word (kDynamics, kDynamicsForce, kBodyDynamics, kBoneDynamics, kBoneDetach) with value
/// `value`: sends the agent's `_DynOnMsg`, `_BodyDynOnMsg` or `_PartialDynOnMsg` when the value is
/// above 0.1, unless the agent mutes dynamics (`muteDynamic`). Other kinds do nothing.
void applyDynamicsOutput(SimulationContext* context, size_t agent, const OutputCommand& command, float value);

/// "parent:0": above 0.95, the agent's transform goes under the world keeping its world place and
/// heading (scale and shear are not carried over). A transform in the underworld stays.
void unparentAgent(SimulationContext* context, size_t agent, float value);

/// "parent:" + name: looks the target up (the step's parent cache, then the DAG) whatever the
/// value; above 0.95 the agent's transform goes under it keeping its world place and heading. When
/// the host refuses the move (the target is the agent's own descendant, or no transform) the agent
/// stays where it was, untouched.
void reparentAgent(SimulationContext* context, size_t agent, const std::string& targetName, float value);

}  // namespace throng
