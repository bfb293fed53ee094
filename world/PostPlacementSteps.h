#pragma once
/// The two steps that finish a placement run's agents through their channel requests
/// (`_ChannelDataMsg`, codes of motion/ChannelInterface.h): variables from the variable hosts, and
/// the custom-data names of the agents' bones, shared by all agents of a type. Both walk every
/// agent of the scene. Main thread only.

#include "agent/AgentRecords.h"

#include <maya/MObject.h>

#include <functional>

namespace throng {

/// Hands one request to one agent. The default pulls `_ChannelDataMsg` with the request in
/// channelDataMailbox.
using ChannelSender = std::function<void(const MObject& agent, ChannelData& request)>;
ChannelSender channelDataSender();

/// For each HrdVarHost with variables (active entries up to the first name shorter than two
/// characters): every agent whose type's group or whose place node lies downstream of the host gets
/// the host's variables (code 36), each drawn with seed (the agent's position among the scene's
/// agents + the variable's index), so the same scene gets the same values on every run.
void applyVariableHosts(const ChannelSender& send);

/// With the settings node's `hookCustomData` on: the first agent of each type names its bones'
/// custom-data slots from the group's `cdNames` (codes 38, 39); every other agent of a named type
/// shares them (code 40 to the first agent, then 41 to itself). Nothing without the settings node.
void markCustomDataBones(const ChannelSender& send);

}  // namespace throng
