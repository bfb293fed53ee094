#pragma once
/// What the output appliers share: the scene nodes that output words name (found by name once per
/// step and kept in the step's name caches) and the agents of the step. Main thread.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include <cstddef>
#include <string>

namespace throng {

class HrdAgent;
struct SimulationContext;

/// The first DAG node of the scene, in the host's DAG order, whose name is `name`; null when none.
MObject firstDagNodeNamed(const std::string& name);

/// The node called `name`: from the cache (`names` with the parallel `nodes`) when it is there,
/// else from the DAG, and then cached. A name that no node has is not cached, so it is looked for
/// again at its next use.
MObject cachedDagNodeNamed(const std::string& name, MStringArray* names, MObjectArray* nodes);

/// Agent `agent` of the step: its node and its transform (null beyond the agent lists).
const MObject& stepAgentNode(const SimulationContext& context, size_t agent);
const MObject& stepAgentTransform(const SimulationContext& context, size_t agent);

/// Agent `agent` of the step as its plug-in object while the scene holds the walk's nodes and
/// parents (SimulationContext::sceneChanges): its node then lives and its transform is
/// stepAgentTransform(). Null otherwise, and for a node of another type.
HrdAgent* stepAgentObject(const SimulationContext& context, size_t agent);

}  // namespace throng
