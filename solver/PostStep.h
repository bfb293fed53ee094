#pragma once
// The follow-up work of a frame, run by the HrdBrainPost node (solver/BrainPostNode.h) after the
// brain has stepped the crowd. Everything reaches the agents, emitters and other nodes through
// their message attributes, and the physics layer through the world (physics/PhysicsManager.h)
// and its post-step functions (physics/PostStepPhysics.h). Every pass walks the scene anew in the
// host's node order, but the frame step's own visit of its nodes, which takes them from the index of
// the plug-in's nodes (core/PluginNodeIndex.h) as one walk would meet them. Main thread only.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

namespace throng {

/// The reset of the start frame, in this order: the agent types' settings (colour, sound), the
/// reset mode (solver/StartFrameReset.h); per agent its type's values, `startGate` := `startDelay`,
/// `muteVision` and `muteSound` off and `_ResetMsg` or `_ResetWithDynMsg`; the IK lock tables of
/// every action (solver/SceneIkLocks.h); the terrain actors (or the default ground plane); the
/// kinematic primitives; every HrdWind's `noiseResult` to 0 and `_ResetMsg` on every HrdRBDEmitter.
void runStartFrameReset();

/// One frame after the start, in this order: `_KinematicDynMsg` on every agent, `_EmitMsg` on every
/// rigid-body emitter (unless the settings node's `enableCache`); terrain, force fields, kinematic
/// primitives and the fields' forces on the agents; the physics step; particles from agents;
/// `_FillClothInfo` on every agent when the scene has cloth; the texture pins; and, with the
/// settings node's `enableMeshDrv`, the mesh drive and the restore of the original agents.
void runPostFrameStep();

/// The physics step: the scene's gravity set to the settings node's `gravityX`/`Y`/`Z` when it
/// differs, then `substep` steps of `stepTime` / `substep` seconds, the kinematic bodies moved to
/// the fraction (i + 1) / `substep` of their way before step i. With `substep` 0 or less, or
/// without a physics scene, nothing steps. The kinematic bodies are forgotten in every case.
/// Without a settings node: gravity (0, -9.81, 0), one step of 0.1.
void stepPhysicsWorld(const MObject& global);

/// The mesh drive of `agents` (the frame's agents in scene order): `_MeshDriveMsg` with a drive
/// request on agents `startAgent` to `endAgent` of the list, with the host's progress window
/// (title and status "Updating:") while `meshDrvFB` is on, stopping early when the user cancels;
/// then restoreOriginalAgents(). Nothing at all when `startAgent` is not below the number of
/// agents; with `meshDrvFB` on and the progress window held elsewhere, the error "Progress window
/// already in use." and nothing else. The request is withdrawn on every way out.
void driveAgentMeshes(const MObject& global, const MObjectArray& agents);

/// Puts the original agents back into their rest pose after the mesh drive posed them: every
/// joint with `orgTranslateX` takes its `orgTranslate` and `orgScale` and a zero rotation, and
/// the tweaks (`pnts`) of the meshes feeding the HrdCloth nodes are zeroed.
void restoreOriginalAgents();

}  // namespace throng
