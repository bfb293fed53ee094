#pragma once
// The sensors that measure an agent against the curves an artist draws: roads ("road.flow",
// "road.x", "road.ox" and their "road[n]" forms), the same roads taken against their curve's
// direction ("rroad." and "rroad[n]") and flow paths ("path.ox", "path.oy" and "path[n]").
//
// Every road or path of the agent's space is asked for the closest point of its curve and the
// tangent there. The agent's position is brought into the curve's object space through the
// context's inverse matrix of that curve, and point and tangent are brought back, so a curve
// under a moved, turned or scaled transform measures where it stands.
//
// - Roads (flat, height ignored in the reach test) are read in a frame at the closest point whose
//   z axis runs along the road: a road whose tangent rises by less than 30 degrees turns about +Y
//   only (the heading of the tangent's horizontal part), a steeper one leans with its tangent.
//   "x" is the agent's offset towards the frame's +x side (the left of the road direction, +Y
//   up) as a fraction of `roadWidth`, measured `roadProbe` units ahead of the agent when the probe
//   exceeds 0.01; "ox" is minus the agent's heading from the road direction (positive when the
//   agent faces to the right of it); "flow" is the turn that follows the flow, with an extra push
//   of up to `flowOrient` in the outer `flowEdge` fraction of `flowWidth`.
// - Reverse roads are the same with the tangent negated.
// - Paths reach in three dimensions (`flowWidth`) and build their frame from the agent's own up
//   axis ("ox", the heading) or side axis ("oy", the elevation), so that a pitched or rolled
//   agent measures along its own axes.
//
// Angles are radians folded into [-3.14159, 3.1416). The plain forms compute once per agent and
// step and keep their lists in the sense cache ("x" and "ox" of one direction fill each other's
// lists; "road.flow" keeps the first road in reach only); when none of their roads (paths) is in
// reach they set the agent's no-road (no-path) flag, which the other direction shares and, for
// paths, the indexed forms read too. The indexed forms give one value per road (path) with id n
// and query the curves at every call. A road or path whose frame has no direction (a tangent of no
// length, or one along the agent's reference axis) gives no value.
//
// They run in the decision tasks. The host's curve queries are the only shared work: each curve's
// two queries (closest point, then tangent) go to the agent's task's own copy of the curve under
// that copy's lock when the parallel pass made copies (SimulationContext::copyCurvesForTasks),
// otherwise to the scene's curve under the context's geometryLock when the context holds one;
// nothing else takes a lock. Values computed afresh raise the hit flag when max mode is on
// and the value lies strictly inside the term's plateau.

#include "perception/SensorChannel.h"

#include <cstddef>

namespace throng {

struct AgentSenseCache;
struct SimulationContext;

/// Any road or path id (the plain forms).
constexpr int kAnyCurveId = -1;

enum class RoadMember { kFlow, kX, kOx };
enum class RoadDirection { kAlong, kReverse };

/// "road.flow"/"road.x"/"road.ox" (id kAnyCurveId) and "road[n]." forms; with kReverse the
/// "rroad" forms.
void roadChannel(RoadMember member, RoadDirection direction, int id, const SimulationContext& context,
                 AgentSenseCache* cache, size_t agent, SensorReading* reading);

enum class PathMember { kHeading, kElevation };

/// "path.ox"/"path.oy" (id kAnyCurveId) and "path[n].ox"/"path[n].oy".
void pathChannel(PathMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading);

/// An angle folded as the curve sensors fold it: 6.28319 taken off while above 3.14159, then added
/// while below -3.14159.
float foldCurveAngle(float angle);

}  // namespace throng
