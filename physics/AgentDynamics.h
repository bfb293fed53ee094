#pragma once
/// The agent side of handing a ragdoll (physics/AgentRagdoll.h) to the simulation and back: the
/// dynamics switches of the agent's messages, the per-frame drive that keeps kinematic bodies on
/// the animation (through the kinematic body registry, physics/RigidBodyRegistry.h) or the agent
/// on its simulated root body, the resets' re-posing, and the bones' world matrices.
///
/// States (AgentPhysicsTables): kinematic (no flag), partial (`partialDynamic`), body dynamic
/// (`bodyDynamic`: all but the root simulated), dynamic (`wholeBodyDynamic`); the agent's
/// dispatcher (agent/AgentMessages.cpp) checks which switch may run. Main thread, inside the
/// agent's message pulls.

#include <maya/MMatrixArray.h>

namespace throng {

class HrdAgent;
struct DynamicsMessage;

/// `_DynOnMsg`: every enabled bone gets its body, all bodies are simulated (with the agent's last
/// motion as their start velocity), jointed, detached limbs left loose; with the request's force
/// switch, the body that last recorded a contact is pushed away from what it touched.
void turnDynamicsOn(HrdAgent& agent, DynamicsMessage& request);
/// `_BodyDynOnMsg`: the same without the push, then the root body follows the animation again.
void turnBodyDynamicsOn(HrdAgent& agent);
/// `_PartialDynOnMsg`: the subtree of the request's bone is simulated and jointed inside, or, with
/// `detach`, also loosed from its parent.
void turnPartialDynamicsOn(HrdAgent& agent, DynamicsMessage& request);

/// The start velocity of the bodies, from the agent's motion over the last step; false when none
/// is given (the inertia factor is 0.1 or less, or no motion was measured yet).
bool ragdollStartVelocity(const HrdAgent& agent, float velocity[3]);

/// `_KinematicDynMsg` of a dynamic agent: its transform follows the root body, less the root
/// bone's height.
void followRagdollRoot(HrdAgent& agent);
/// `_KinematicDynMsg` of a body-dynamic agent: the root body's target for the step.
void driveKinematicActors(HrdAgent& agent);
/// `_KinematicDynMsg` otherwise: the root's and every slot's target for the step (only kinematic
/// bodies are moved).
void syncPartialKinematicActors(HrdAgent& agent);
/// The resets with cloth: every body (or compound box) put where its bone is now.
void resetRagdollPoses(HrdAgent& agent);
/// Appends the frame of the root and of every bone, leaves included, depth first.
void collectBoneWorldMatrices(HrdAgent& agent, MMatrixArray* matrices);

}  // namespace throng
