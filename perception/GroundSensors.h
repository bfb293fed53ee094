#pragma once
// The sensors that measure an agent against surfaces: the terrain of its space ("ground",
// "ground.dx", "ground.dz", "ground.adx", "ground.adz" and the height of a named bone, "bone:ground")
// and single named meshes ("geo.hi:", "geo.dx:", "geo.dz:").
//
// Every query goes to the mesh in its own object space: the probe is brought there through the
// inverse of the mesh's matrix in the context, and hits and normals are brought back, so moved,
// turned or scaled meshes measure as they stand. The terrain is found with a vertical ray from
// height -8888 reaching 17500 up; without terrain (or without a hit) the plane y = 0 stands in.
// Slopes are the angle between an axis of the agent and the surface normal, minus 1.5708: 0 when
// the axis lies in the surface, positive when the surface rises along it.
//
// They run in the decision tasks on meshes whose accelerators were built before the pass, and
// write only the agent's sense cache (the "ground" trio is computed once per agent and step).
// A member given the max-mode flag raises the hit flag when the value it computed lies strictly
// inside the term's plateau.

#include "perception/SensorChannel.h"

#include <maya/MMatrix.h>

#include <cstddef>

namespace throng {

struct AgentSenseCache;
struct SimulationContext;

enum class SurfaceMember { kHeight, kSlopeX, kSlopeZ };

/// "ground", "ground.dx", "ground.dz": the height of the agent above the terrain (towards its up
/// side) and the slopes along its x and z axes; the first of the three in a step computes all
/// three ("ground" casts upward only, the slopes both ways).
void groundChannel(SurfaceMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                   SensorReading* reading);

/// "ground.adx" (false) and "ground.adz" (true): the slope along the level direction of the
/// agent's x or z axis. Computed on every call; never raises the hit flag.
void groundLevelSlopeChannel(bool alongZ, const SimulationContext& context, size_t agent, SensorReading* reading);

/// "bone:ground": the height above the terrain of a bone whose world matrix is `boneWorld`;
/// `frameInverse` brings it into the frame of the agents' recorded matrices.
void boneGroundHeightChannel(const MMatrix& boneWorld, const MMatrix& frameInverse, const SimulationContext& context,
                             size_t agent, SensorReading* reading);

/// "geo.hi:", "geo.dx:", "geo.dz:" on the context's geometry-sensor mesh `mesh`: the signed
/// distance from the agent to the mesh along its up axis (negative behind the surface; the agent's
/// height when the mesh lies beyond 8888 either way), or the slopes of the mesh along its axes.
void geoChannel(SurfaceMember member, unsigned int mesh, const SimulationContext& context, size_t agent,
                SensorReading* reading);

}  // namespace throng
