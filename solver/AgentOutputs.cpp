#include "solver/AgentOutputs.h"

#include "agent/AgentNode.h"
#include "core/ArraySearch.h"
#include "core/Messages.h"
#include "solver/SolverStep.h"

#include <algorithm>
#include <chrono>

namespace throng {
namespace {

// The type may be sent an action request: its default action leads into one of its states, or
// its action proxy plays a sequence.
bool typeTakesActionChoice(const SimulationContext& context, size_t type) {
  if (type >= context.actionTypes.size()) return false;
  const AgentTypeActions& actions = context.actionTypes[type];
  if (actions.proxyEnabled == 1) return true;
  const unsigned int t = static_cast<unsigned int>(type);
  if (t >= context.typeHasDefaultAction.length() || context.typeHasDefaultAction[t] != 1) return false;
  const int index = indexOfObject(context.typeDefaultAction[t], actions.actions);
  const std::vector<int>& linked = actions.tables.linkedActions;
  return index >= 0 && std::find(linked.begin(), linked.end(), index) != linked.end();
}

}  // namespace

void applyAgentOutputs(SimulationContext* context, size_t agent, size_t type, AgentSenseCache* cache,
                       AgentActionState* state, bool apply, bool muteDynamics, FollowChoice* follow) {
  (void)cache;
  (void)muteDynamics;
  (void)follow;
  if (!apply) return;
  MObjectArray rateActions;
  MFloatArray rateValues, rateStrengths;
  state->computeActionRate(rateActions, rateValues, rateStrengths);
  if (!typeTakesActionChoice(*context, type)) return;
  state->agentType = static_cast<uint16_t>(type);
  state->targetAction = context->typeDefaultAction[static_cast<unsigned int>(type)];
  sendActionState(*context, agent, state);
}

void applyDefaultOutputs(SimulationContext* context, size_t agent, size_t type, bool apply, bool muteDynamics) {
  (void)context;
  (void)agent;
  (void)type;
  (void)apply;
  (void)muteDynamics;
}

void repelFromZones(SimulationContext* context, size_t agent) {
  (void)context;
  (void)agent;
}

void pushApartNeighbours(SimulationContext* context, float strength, const std::vector<float>& agentScales) {
  (void)context;
  (void)strength;
  (void)agentScales;
}

void sendActionState(const SimulationContext& context, size_t agent, AgentActionState* state) {
  if (agent >= context.agentNodes.length()) return;
  const auto began = std::chrono::steady_clock::now();
  {
    MailboxScope<AgentActionState> request(actionStateMailbox, state);
    pullPlug(context.agentNodes[static_cast<unsigned int>(agent)], HrdAgent::attribute(AgentMessage::kSetPose));
  }
  solverStepProfile().poseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace throng
