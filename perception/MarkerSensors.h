#pragma once
// The sensors of the markers an artist places: bound volumes ("bound.in", "bound[n].in"), spot
// locators ("spot.x", "spot.y", "spot.d" and their "spot[n]" forms) and zone meshes ("zone.x",
// "zone.y", "zone.in", "zone.hi", "zone.d2d"/"zone.d", "zone.d3d" and their "zone[n]" forms). An
// agent senses only the markers of its own space; the indexed forms only those whose id is n.
// Angles, distances and heights are measured in the agent's own frame (an agent scaled by s
// measures distances divided by s).
//
// - A bound is a box (|x|, |y|, |z| <= 1) or a sphere (length <= 1) in its unit frame; the first
//   bound holding the agent gives one 999, none gives nothing.
// - A spot gives its azimuth, elevation and distance, one value per spot.
// - A zone is probed once per agent and step for the plain forms (every zone of the space: the
//   closest point of its mesh and the vertical line along the zone's own up axis through the
//   agent, which meets the mesh when the agent is inside within 8888 units), and at every
//   evaluation for the indexed forms. "zone.in" is 999 inside and -999 outside, per zone;
//   "zone[n].in" gives 999 per zone the agent is inside and nothing for the others; "hi" is the
//   height of the zone surface above the agent, per zone the agent is inside.
//
// They run in the decision tasks, read the context, and write only the agent's sense cache. The
// forms computed afresh raise the hit flag when max mode is on and a value lies strictly inside
// the term's plateau (the bound and "in" forms never do).

#include "perception/SensorChannel.h"

#include <cstddef>

namespace throng {

struct AgentSenseCache;
struct SimulationContext;

/// Any id (the plain forms).
constexpr int kAnyMarkerId = -1;

/// "bound.in" (id kAnyMarkerId, cached) and "bound[n].in".
void boundInChannel(int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                    SensorReading* reading);

enum class SpotMember { kAzimuth, kElevation, kDistance };
/// "spot.x", "spot.y", "spot.d" (id kAnyMarkerId, cached) and "spot[n].x", "spot[n].y", "spot[n].d".
void spotChannel(SpotMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading);

enum class ZoneMember { kAzimuth, kElevation, kIn, kHeight, kDistance2D, kDistance3D };
/// The "zone." forms (id kAnyMarkerId, cached) and the "zone[n]" forms.
void zoneChannel(ZoneMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading);

}  // namespace throng
