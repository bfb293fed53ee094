#include "solver/DynamicsOutputs.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "solver/OutputTargets.h"

#include <maya/MDagModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

namespace throng {
namespace {

bool mutesDynamics(const SimulationContext& context, size_t agent) {
  return agent < context.agentMuteDynamic.length() &&
         context.agentMuteDynamic[static_cast<unsigned int>(agent)] == 1;
}

void sendDynamics(const MObject& agent, AgentMessage message, DynamicsMessage* request) {
  MailboxScope<DynamicsMessage> scope(dynamicsMailbox, request);
  pullPlug(agent, HrdAgent::messageName(message));
}

// Writes the translation and the XYZ rotation of `local` into the transform's plugs.
void writeTranslateRotate(const MObject& transform, const MMatrix& local) {
  const MTransformationMatrix decomposed(local);
  const MVector t = decomposed.getTranslation(MSpace::kTransform);
  MEulerRotation r = decomposed.eulerRotation();
  r.reorderIt(MEulerRotation::kXYZ);
  const MFnDependencyNode fn(transform);
  const char* const names[6] = {"tx", "ty", "tz", "rx", "ry", "rz"};
  const double values[6] = {t.x, t.y, t.z, r.x, r.y, r.z};
  for (int i = 0; i < 6; ++i) fn.findPlug(names[i], false).setValue(values[i]);
}

// Moves the transform under `parent` (the world when null) and, when the host made the move, puts
// it back where it stood in the world. A refused move changes nothing.
void moveKeepingWorldPlace(const MObject& transform, const MObject& parent) {
  MMatrix world;
  worldMatrixOf(transform, &world);
  MDagModifier modifier;
  if (!modifier.reparentNode(transform, parent) || !modifier.doIt()) return;
  MMatrix parentWorld;
  if (!parent.isNull()) worldMatrixOf(parent, &parentWorld);
  writeTranslateRotate(transform, world * parentWorld.inverse());
}

}  // namespace

void applyDynamicsOutput(SimulationContext* context, size_t agent, const OutputCommand& command,
                         float value) {
  // Compared as the value is stored, so that a value written as 0.1 stays at the threshold.
  if (mutesDynamics(*context, agent) || !(value > 0.1f)) return;
  const MObject node = stepAgentNode(*context, agent);
  DynamicsMessage request;
  switch (command.kind) {
    case OutputCommandKind::kDynamics:
      sendDynamics(node, AgentMessage::kDynOn, &request);
      break;
    case OutputCommandKind::kDynamicsForce:
      request.useForce = 1;
      request.force = value;
      sendDynamics(node, AgentMessage::kDynOn, &request);
      break;
    case OutputCommandKind::kBodyDynamics:
      sendDynamics(node, AgentMessage::kBodyDynOn, &request);
      break;
    case OutputCommandKind::kBoneDynamics:
    case OutputCommandKind::kBoneDetach:
      request.detach = command.kind == OutputCommandKind::kBoneDetach ? 1 : 0;
      request.dynamicBoneName = command.name.c_str();
      sendDynamics(node, AgentMessage::kPartialDynOn, &request);
      break;
    default:
      break;
  }
}

void unparentAgent(SimulationContext* context, size_t agent, float value) {
  if (!(value > 0.95f)) return;
  const MObject transform = stepAgentTransform(*context, agent);
  if (transform.isNull() || MFnDagNode(transform).inUnderWorld()) return;
  moveKeepingWorldPlace(transform, MObject());
}

void reparentAgent(SimulationContext* context, size_t agent, const std::string& targetName, float value) {
  const MObject target =
      cachedDagNodeNamed(targetName, &context->parentTargetNames, &context->parentTargetNodes);
  if (target.isNull() || !(value > 0.95f)) return;
  const MObject transform = stepAgentTransform(*context, agent);
  if (transform.isNull()) return;
  moveKeepingWorldPlace(transform, target);
}

}  // namespace throng
