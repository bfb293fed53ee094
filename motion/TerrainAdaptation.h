#pragma once
/// Terrain adaptation: the feet of an agent's type (bones whose joint had `autoIKLv` above 0) are
/// raised onto the terrain meshes of the agent's space when the terrain lies above them, by bending
/// the leg chain (`autoIKLv` bones from the foot upward) and swinging the bone above it with the
/// inverse kinematics' bend and swing (motion/InverseKinematics.h), the foot keeping its
/// orientation relative to the agent. Main thread: writes the bones' rotations.

#include "agent/BoneNode.h"
#include "agent/SimulationContext.h"

#include <maya/MMatrix.h>

namespace throng {

/// Adapts the feet of `skeleton` to the terrain meshes of `context` whose enclosing space is the
/// space of agent `agentIndex` (context->agentSpaces; no space when the index has none).
/// `agentMatrix` is the world matrix of the agent's transform and `agentScale` its `agentScale`.
/// Each foot casts one vertical ray through its world position per terrain mesh, in the mesh's own
/// space (so moved, turned and scaled terrain works); of the hits the one nearest in height to the
/// foot counts, its sign turned when the terrain's normal there points against the agent's up
/// axis. A foot over no terrain, at or above it, missing from the skeleton, or whose chain would
/// pass the root keeps its pose, and so does a leg that the bend and swing cannot solve.
void adaptToTerrain(AgentSkeleton* skeleton, const MMatrix& agentMatrix, float agentScale,
                    SimulationContext* context, int agentIndex);

}  // namespace throng
