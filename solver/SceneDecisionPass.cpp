#include "solver/SceneDecisionPass.h"

#include "solver/DecisionEvaluation.h"
#include "solver/DecisionPass.h"

#include <algorithm>

namespace throng {

void runSceneDecisionPass(SimulationContext* context, const CompiledDecisionTable<MObject>& records,
                          const std::vector<int32_t>& startGates, const std::vector<int32_t>& typeIds,
                          const SensorChannel& sensors, std::vector<AgentSenseCache>* senseCaches, bool parallel,
                          const std::function<void(size_t agent)>& prepare,
                          const std::function<void(size_t agent, bool near)>& ahead) {
  // Worker tasks must not build a mesh's accelerator: the main thread builds them all first.
  context->warmMeshAccelerators(parallel);
  // The tasks query curves of their own rather than the scene's one at a time.
  if (parallel) context->copyCurvesForTasks(static_cast<size_t>(kDecisionTaskCount));
  DecisionPass pass;
  pass.elapsedFrames = context->frameOffset;
  pass.startGates = startGates;
  const size_t agents = std::min<size_t>(context->agentTypeIds.length(), senseCaches->size());
  pass.agentTypeIds.resize(agents);
  for (size_t a = 0; a < agents; ++a) pass.agentTypeIds[a] = context->agentTypeIds[static_cast<unsigned>(a)];
  pass.typeIds = typeIds;
  for (size_t t = 0; t < typeIds.size(); ++t) {
    const bool decisions = t < context->typeDecisions.size() && context->typeDecisions[t].length() > 0;
    const bool defaults = t < context->defaultOutputNames.size() && context->defaultOutputNames[t].length() > 0;
    pass.typeHasWork.push_back(decisions || defaults ? 1 : 0);
  }
  const MIntArray& muteDynamics = context->agentMuteDynamic;
  pass.evaluate = [&](size_t agent, size_t type) {
    // A type with default outputs only has no records: its agents get the defaults in the
    // output phase.
    if (type >= records.size() || !records[type]) return;
    DecisionAgent who;
    who.index = agent;
    who.type = type;
    who.muteDynamics = agent < muteDynamics.length() && muteDynamics[static_cast<unsigned>(agent)] == 1;
    evaluateAgentDecisions(*records[type], who, sensors, &(*senseCaches)[agent].fired);
  };
  pass.prepare = prepare;
  pass.ahead = ahead;
  pass.spareLock = &context->spareLock;
  pass.geometryLock = &context->geometryLock;
  runDecisionPass(pass, parallel);
  context->dropTaskCurves();
}

}  // namespace throng
