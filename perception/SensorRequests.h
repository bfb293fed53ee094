#pragma once
// The requests that the sensor gathering and the text sensors send to agents, each through a
// record made fresh for the request, its mailbox pointed at it for the one pull. Main thread only.

#include "agent/AgentRecords.h"

#include <maya/MObject.h>
#include <maya/MString.h>

#include <cstdint>

namespace throng {

/// Sends `record` to the agent with `_ChannelDataMsg`; the answer is in the record afterwards.
void sendChannelData(const MObject& agent, ChannelData* record);

/// The agent's current action node, asked with `_ActionChannelMsg`; null when it has none (or does
/// not answer). `agentType` is the agent's type index, the first field of the record.
MObject askCurrentAction(const MObject& agent, uint16_t agentType);

/// The kinds of collision test of `_CheckCollideMsg`.
enum CollisionTest : int16_t { kCollideWholeAgent = 1, kCollideNamedBody = 3 };

/// Asks the agent whether its rigid bodies touch something (`_CheckCollideMsg`): `ri` also records
/// the hit in the agent, `by` counts only objects that carry `name`; a kCollideNamedBody test looks
/// at the body called `name`. True on a hit.
bool checkCollision(const MObject& agent, CollisionTest kind, bool ri, bool by, const MString& name);

}  // namespace throng
