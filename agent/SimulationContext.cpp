#include "agent/SimulationContext.h"

namespace throng {

Mailbox<SimulationContext> currentSimulationContext;

SimulationContext::SimulationContext() = default;

SimulationContext::~SimulationContext() {
  releaseTypeTables();
}

void SimulationContext::allocateTypeTables(unsigned int count) {
  releaseTypeTables();
  typeDecisions.assign(count, MObjectArray());
  defaultOutputNames.assign(count, MStringArray());
  defaultOutputValues.assign(count, MFloatArray());
  defaultOutputTypes.assign(count, MIntArray());
  defaultDefuzzTypes.assign(count, MIntArray());
  typeDefaultDecision = MObjectArray(count);
  typeDefaultAction = MObjectArray(count);
  typeHasDefaultAction = MIntArray(count, 0);
  actionTypes.resize(count);
}

void SimulationContext::releaseTypeTables() {
  // Swapping with empty containers hands their storage back at once.
  std::vector<MObjectArray>().swap(typeDecisions);
  std::vector<MStringArray>().swap(defaultOutputNames);
  std::vector<MFloatArray>().swap(defaultOutputValues);
  std::vector<MIntArray>().swap(defaultOutputTypes);
  std::vector<MIntArray>().swap(defaultDefuzzTypes);
  typeDefaultDecision.clear();
  typeDefaultAction.clear();
  typeHasDefaultAction.clear();
  std::vector<AgentTypeActions>().swap(actionTypes);
}

void readActionProxies(SimulationContext* context) {
  readActionProxies(&context->actionTypes);
}

void buildActionTables(SimulationContext* context, std::vector<int>* pairCounts,
                       std::vector<int>* matchedPairCounts) {
  buildActionTables(&context->actionGraph, &context->actionTypes, pairCounts, matchedPairCounts);
}

}  // namespace throng
