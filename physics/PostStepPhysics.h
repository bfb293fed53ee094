#pragma once
/// What the post step (solver/PostStep.h) asks of the physics layer beyond the world itself: the
/// scene's terrains and default ground plane, its kinematic primitives, its force fields, the
/// particles emitted from agents, and the moves of the kinematic bodies within one step. Each
/// part of the physics layer installs its functions when it is built; an entry left null does
/// nothing (a gather finds nothing), which is what the post step does while that part is absent.
/// Tests may replace entries and put the table back.
///
/// Every function runs inside the post step's compute, on the main thread, and gathers what it
/// needs from the scene itself: nothing survives from one call to the next but the actors.

#include <maya/MObjectArray.h>

namespace throng {

struct PostStepPhysics {
  /// Start frame: gathers the scene's HrdTerrain nodes and, when there are any, cooks each into a
  /// static actor. Answers how many it found.
  int (*rebuildTerrainActors)() = nullptr;
  /// Start frame without terrains: releases the terrain actors and makes the default ground plane
  /// unless the settings node's `noTerrain` is on.
  void (*resetGroundPlane)() = nullptr;
  /// Start frame: gathers the scene's HrdKinePrim nodes and, when there are any, releases and
  /// recreates their actors.
  void (*rebuildKinematicPrimitives)() = nullptr;

  /// Every frame: gathers the terrains; rebuilds their actors when the list changed since the last
  /// build, else cooks the animated ones again.
  void (*updateTerrain)() = nullptr;
  /// Every frame: gathers the winds, spots and bombs and adds their force to every dynamic body
  /// below the settings node's `maxSpeed`, jittering cloth particles.
  void (*applyFieldForces)() = nullptr;
  /// Every frame: gathers the kinematic primitives; rebuilds their actors when `forceRebuild` or
  /// when their number or kinds changed, else registers each actor's new pose for the step.
  void (*updateKinematicPrimitives)(bool forceRebuild) = nullptr;
  /// Every frame: when the scene holds host fields or fluids, pulls `_AddForceMsg` on every agent.
  void (*sendFieldForcesToAgents)() = nullptr;
  /// Every frame, after the physics step: particles from agent bones for every emitter listed.
  void (*emitAgentParticles)(const MObjectArray& agents, const MObjectArray& emitters) = nullptr;

  /// Within the physics step: every registered kinematic actor's target at `fraction` (0 to 1) of
  /// the way from its start to its end pose.
  void (*interpolateKinematicBodies)(float fraction) = nullptr;
  /// After the physics step: forgets the registered kinematic actors.
  void (*clearKinematicBodies)() = nullptr;
};

/// The installed functions: the physics layer's own for every entry (terrain and ground plane,
/// kinematic primitives, force fields and host fields, particles from agents, the kinematic
/// bodies' moves).
PostStepPhysics& postStepPhysics();

/// Releases the actors that the post-step functions keep from frame to frame (terrain, ground
/// plane, kinematic primitives) and every agent's cloth and ragdoll, and forgets the registered
/// kinematic bodies. Run before the physics world goes.
void releaseSceneActors();

}  // namespace throng
