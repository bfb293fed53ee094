#pragma once
/// Action playback of one agent, as its `_SetPoseMsg` runs it every solved frame: the choice of
/// what to play (the first pose, the open transition, the type's sequence or story, a final
/// action, the decisions' target, a heard teller's action, the transition search), the playback
/// step of motion/PlaybackStep.h over the agent's actions, the blend actions that the decisions
/// asked for, and the single poses that sample a clip, move the agent by the clip's root motion,
/// let the inverse kinematics adjust the frame and set or blend the bones.
///
/// Reads the step's AgentActionState (actionStateMailbox) and SimulationContext
/// (currentSimulationContext); main thread only, one agent at a time.

#include "motion/BlendWeights.h"

#include <maya/MObject.h>

namespace throng {

class HrdAgent;

/// The answer to `_SetPoseMsg`, with `agentScale` the agent's `agentScale`. Does nothing without an
/// action state and a context of the step, for an agent type the context does not hold, or while
/// the agent's ragdoll drives it.
void answerSetPose(HrdAgent* agent, float agentScale);

/// One pose of `action` on `agent`: samples the clip at the agent's frame plus the pose's offset,
/// moves the agent's transform (its first DAG parent) by the clip's root motion x rate x weight in
/// its own space (the translation also x `agentScale`; partial poses do not move it), runs the
/// action's inverse kinematics on copies of the sampled frames and sets or blends the bones. An
/// action that holds no frames poses nothing.
void applyActionPose(HrdAgent* agent, const MObject& action, const PlannedPose& pose, float agentScale);

}  // namespace throng
