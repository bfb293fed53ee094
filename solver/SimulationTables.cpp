// The step context's making, freeing and per-type tables (agent/SimulationContext.h). They are
// defined here, beside the solver step that makes the context, because the context holds tables of
// motion (the action tables and graph) and of perception (the neighbour search) whose types the
// agent's folder only declares.

#include "agent/SimulationContext.h"
#include "motion/SceneActionTables.h"
#include "perception/NeighbourSearch.h"

namespace throng {

struct SimulationContext::LayerTables {
  NeighbourTree neighbourTree;
  NeighbourLists agentNeighbours;
  std::vector<AgentTypeActions> actionTypes;
  SceneActionGraph actionGraph;
};

SimulationContext::SimulationContext()
    : layerTables_(std::make_unique<LayerTables>()),
      neighbourTree(layerTables_->neighbourTree),
      agentNeighbours(layerTables_->agentNeighbours),
      actionTypes(layerTables_->actionTypes),
      actionGraph(layerTables_->actionGraph) {}

SimulationContext::~SimulationContext() {
  releaseTypeTables();
}

unsigned int SimulationContext::typeCount() const {
  return static_cast<unsigned int>(actionTypes.size());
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

}  // namespace throng
