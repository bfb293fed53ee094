#pragma once
// The per-frame sensor gathering: once per solver step, before the parallel decision pass, every
// piece of per-agent data that the sensors cannot compute themselves (it lives inside an agent or
// another node and is reached only through a message pull) is fetched on the main thread into a
// SensorGatherBuffers record, which the sensors then read by agent index.
//
// Only what some decision input asks for is fetched. The decision nodes below each agent type's
// group are scanned into a GatherPlan (GatherFamilies.h); then each agent of a type that raised a
// family receives that family's request, one per family (one per name for the named families),
// however many decisions use it. Nothing is kept from one call to the next.

#include "perception/GatherFamilies.h"
#include "perception/SensorGatherBuffers.h"

#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>

#include <cstdint>

namespace throng {

struct SimulationContext;

/// Scans the decision nodes below each agent type's group (`typeGroups`, in type order): every
/// HrdDecision met depth first below the group, default decisions included, whose first input is
/// active gives its leading active inputs. A type whose `textInputTypeFlags` entry is 1 (some input
/// compared with the current action's name) raises that family too. Main thread.
GatherPlan scanGatherFamilies(const MObjectArray& typeGroups, const MIntArray& textInputTypeFlags);

/// Fills `buffers` (freshly constructed) for the agents of `context`: scans the decisions
/// (scanGatherFamilies), then sends each raised family's request to each agent of a type that
/// raised it, in agent order. An agent's type is the position of its `tempTypeId` in `typeIds`; an
/// agent of no type receives nothing and carries the defaults. With `onlyAgent` not -1 only that
/// agent receives requests (but every agent's velocity is asked for when a closing-speed input
/// needs it); every per-agent list still holds one entry per agent. Collision tests skip agents
/// that mute dynamics. Main thread, with currentSimulationContext published (the agents and
/// the scripts may read it).
void gatherSensorData(const SimulationContext& context, const MObjectArray& typeGroups, const MIntArray& typeIds,
                      const MIntArray& textInputTypeFlags, SensorGatherBuffers* buffers, int32_t onlyAgent);

}  // namespace throng
