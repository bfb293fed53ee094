#pragma once
/// "tell" and "hear": agents passing an action on to each other. A teller announces on a numbered
/// channel what it is playing now (channel code 18); a hearer listening on the same channel takes
/// the nearest teller of another agent type ahead of it and, when that teller spoke within the last
/// 1.5 time units, falls in with its action (codes 19 and 20). Used by the output command
/// interpreter. Main thread only.

#include <maya/MObject.h>

#include <cstddef>

namespace throng {

struct SimulationContext;

/// From 0.8 on: the agent tells on `channel` at the host's current time.
void sendTell(const MObject& agentNode, float value, int channel);

/// From 0.8 on, when the step has neighbour lists: the nearest neighbour of another agent type
/// within 15 degrees of the hearer's forward axis (+Z of its recorded matrix) is asked what it
/// told; when it told on `channel` no more than 1.5 time units ago, and both its told actions
/// exist, the hearer hears them. A neighbour standing on the hearer has no direction and is not
/// heard.
void hearNearestTeller(const SimulationContext& context, size_t hearer, float value, int channel);

}  // namespace throng
