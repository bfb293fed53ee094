#pragma once
// The sensors of what pushes an agent: the artist's winds ("wind.ox", "wind.oy", "wind.a") and the
// host's dynamics fields and fluids ("field.ox"/".oy"/".a", "fluid.ox"/".oy"/".a").
//
// Only the items of the agent's space count. Each group is computed once per agent and step, by
// whichever of its three members comes first, and fills all three of the group's lists in the
// sense cache:
// - wind: the sum of every wind's direction (its transform's z axis) times its strength; "a" is
//   the length of the sum of the unit directions times the strengths, so a scaled wind transform
//   does not blow harder;
// - fields and fluids: the host's force on the agent's position (velocity 0, mass 1, a time step
//   of 1/24), summed over the group's nodes; "a" is the length of the sum.
// "ox" and "oy" are the azimuth and elevation of the summed vector in the agent's frame (0 for no
// push at all); only "wind.oy" raises the hit flag (max mode, value strictly inside the plateau).
//
// They run in the decision tasks. The host's force queries run under the context's geometryLock
// when the context holds one.

#include "perception/SensorChannel.h"

#include <cstddef>

namespace throng {

struct AgentSenseCache;
struct SimulationContext;

enum class ForceMember { kAzimuth, kElevation, kStrength };
enum class ForceSource { kWind, kField, kFluid };

void forceChannel(ForceSource source, ForceMember member, const SimulationContext& context, AgentSenseCache* cache,
                  size_t agent, SensorReading* reading);

}  // namespace throng
