/*
 * Finds scene nodes by name and hands out the step's agents by index. A name is sought first in a
 * pair of parallel arrays and only on a miss by walking the DAG. The agent getters read the
 * context's lists and answer null past their ends, so callers test the result, not the index.
 */
#include "solver/OutputTargets.h"

#include "agent/SimulationContext.h"
#include "core/ArraySearch.h"

#include <maya/MFnDagNode.h>
#include <maya/MItDag.h>

namespace throng {

MObject firstDagNodeNamed(const std::string& name) {
  for (MItDag it; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (node.hasFn(MFn::kWorld)) continue;
    if (MFnDagNode(node).name() == name.c_str()) return node;
  }
  return MObject();
}

MObject cachedDagNodeNamed(const std::string& name, MStringArray* names, MObjectArray* nodes) {
  const int cached = indexOfString(MString(name.c_str()), *names);
  if (cached >= 0 && static_cast<unsigned int>(cached) < nodes->length())
    return (*nodes)[static_cast<unsigned int>(cached)];
  const MObject node = firstDagNodeNamed(name);
  if (!node.isNull()) {
    // Appended together, since one index serves both arrays.
    names->append(name.c_str());
    nodes->append(node);
  }
  return node;
}

const MObject& stepAgentNode(const SimulationContext& context, size_t agent) {
  return agent < context.agentNodes.length() ? context.agentNodes[static_cast<unsigned int>(agent)]
                                             : MObject::kNullObj;
}

// The reference matters: moveAgent compares its address with that of the edit's transform to see
// whether the edit is for this agent.
const MObject& stepAgentTransform(const SimulationContext& context, size_t agent) {
  return agent < context.agentTransforms.length() ? context.agentTransforms[static_cast<unsigned int>(agent)]
                                                  : MObject::kNullObj;
}

HrdAgent* stepAgentObject(const SimulationContext& context, size_t agent) {
  // A changed count ends the look-up before any pointer is read from the list.
  if (context.agentObjects == nullptr || context.sceneChanges == nullptr ||
      *context.sceneChanges != context.sceneChangesSeen)
    return nullptr;
  const std::vector<HrdAgent*>& objects = *context.agentObjects;
  return agent < objects.size() && agent < context.agentTransforms.length() ? objects[agent] : nullptr;
}

}  // namespace throng
