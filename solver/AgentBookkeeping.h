#pragma once
// The per-frame bookkeeping around the decision pass of a solver step, on the main thread: the
// variation groups' variables handed to the agents they select (before anything else of the
// step), the followers moved onto their masters (after the output phase), and the frame ranges in
// which each agent plays a geometry-visibility node's action range. They ask agents for data and
// hand values to them only through `_ChannelDataMsg` (motion/ChannelInterface.h).

#include "agent/SimulationContext.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>

#include <vector>

namespace throng {

/// Walks the scene: for each HrdVarGroup with user variables (its local dynamic attributes, each
/// read as a float) and a selection (the agent groups' `tid` and place nodes' `plid` downstream of
/// it, and its ranges: `placeId`, `placeAgentIdStart`, `placeAgentIdEnd` for elements 0, 1 …
/// while `active` is on), every HrdAgent it selects (variationSelects) gets channel code 37 with the
/// names and values, in agent order. A range whose place or bounds element does not exist selects
/// nothing. Nothing happens without agents or groups.
void applyVariationGroups();
/// The same for the scene's agents and variation groups as a caller already found them (in the
/// scene's node order).
void applyVariationGroups(const MObjectArray& agents, const MObjectArray& groups);

/// One agent that follows its master this step.
struct FollowRequest {
  MObject agent;   ///< the HrdAgent shape
  MObject master;  ///< the node it follows
  MString boneName;  ///< the master's bone; empty: the master itself
  float offsets[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  ///< translate x, y, z, rotate x, y, z (degrees)
};

/// For each request in order: the target is the world matrix of the master's bone (channel code
/// 10; a master that answers no matrix leaves the agent alone) or of the master itself; the
/// agent's parent transform takes it (in its own parent's space: translation and rotation in the
/// target's rotation order), is turned by the rotate offsets about its own axes and moved by the
/// translate offsets along them.
void applyFollowRequests(const std::vector<FollowRequest>& requests);

/// Records, for the step at the current time, the frames at which each agent of `context` plays
/// the action range of each of `nodes` (HrdGeoVisInfo): on the first step after the start every
/// `rangeCount` element goes back to 0; on the other steps each agent is asked its current action
/// and frame once (code 22), and an agent in a node's `actionName` between its `startFrame` and
/// `endFrame` extends its ranges (recordVisibleFrame) in `startFrameMaster` / `endFrameMaster`.
/// An agent without a current action is passed over.
void updateGeoVisibility(const MObjectArray& nodes, const SimulationContext& context);

}  // namespace throng
