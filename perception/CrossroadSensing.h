#pragma once
// Crossroad lane sensing: the values of "traffic.x" (offset from the lane the agent drives on),
// "traffic.ox" (angle between its facing and the lane), "traffic.green" (it waits in the crosswalk
// ring of a socket whose light is green) and "traffic.enter" (it stands in that ring facing in).
//
// An agent senses a lane only while attached to a crossroad. The attachment (crossroad, socket,
// lane) lives in the agent and is read and changed with channel code 21: an agent that enters a
// crossroad's outer circle attaches to the entry lane at its bearing (or to no lane), and one
// that has left the circle of its crossroad is detached, after its value was computed. The
// crossroads are the context's crossroad tables (five radii, socket count and driving side, four
// socket angles and the lane width, the light phase, per crossroad).

#include <cstddef>

namespace throng {

struct SimulationContext;

/// Runs the lane sensing of one gather family (kGatherTrafficX … kGatherTrafficEnter) for agent
/// `agent`: attaches or detaches it, and overwrites `*value` (which the caller set to "no value")
/// with its value when it has one. The family that attaches an agent computes nothing for it in
/// that step. An agent attached to a crossroad that is not among the context's crossroads is
/// detached and senses nothing. "traffic.x" asks the crossroad for the lane point with
/// `_TrafficMsg`. Main thread.
void senseCrossroadLane(int family, size_t agent, const SimulationContext& context, float* value);

}  // namespace throng
