/*
 * Samples Maya's fields and fluids at the position of each simulated agent body and adds the
 * result as an impulse. The sender gathers the nodes and gains into one request, publishes it in a
 * mailbox and pulls a message plug on each agent. The agent's side reads that mailbox and visits
 * its root and bone bodies. Outside those pulls the mailbox is empty and applyAgentFieldForces
 * does nothing.
 */
#include "physics/AgentFieldForces.h"

#include "agent/AgentNode.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "physics/ActorTag.h"
#include "physics/AgentRagdoll.h"
#include "physics/FieldSet.h"

#include <PxPhysicsAPI.h>
#include <cstdint>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnFluid.h>
#include <maya/MFnField.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MVectorArray.h>

namespace throng {

Mailbox<FieldForceRequest> fieldForceRequest;

namespace {

// Fixed, whatever the scene's frame rate is.
constexpr double kAgentFieldTimeStep = 1.0 / 24.0;

template <typename FunctionSet>
MVector summedHostForce(const MObjectArray& nodes, const MVectorArray& point) {
  // The sample is a particle of mass 1 at rest, so the body's own mass and velocity do not enter
  // the force.
  const MVectorArray velocity(1, MVector(0.0, 0.0, 0.0));
  const MDoubleArray mass(1, 1.0);
  MVector sum(0.0, 0.0, 0.0);
  for (unsigned i = 0; i < nodes.length(); ++i) {
    MStatus status;
    FunctionSet fn(nodes[i], &status);
    // A node that the function set cannot attach to is left out of the sum and does not stop it.
    if (!status) continue;
    MVectorArray force;
    if (fn.getForceAtPoint(point, velocity, mass, force, kAgentFieldTimeStep) && force.length() > 0) sum += force[0];
  }
  return sum;
}

void pushAgentBody(physx::PxRigidDynamic* body, const FieldForceRequest& request) {
  if (body == nullptr || (body->getRigidDynamicFlags() & physx::PxRigidDynamicFlag::eKINEMATIC)) return;
  const ActorTag* tag = firstShapeTag(body);
  if (tag == nullptr || tag->fieldFeel == 0) return;
  const physx::PxVec3 at = body->getGlobalPose().p;
  const MVectorArray point(1, MVector(at.x, at.y, at.z));
  // Each sum has its own gain: a field force of 30 at gain 0.5 and a fluid force of 4 at gain 1
  // along the same axis give 19.
  const MVector force = summedHostForce<MFnField>(request.fields, point) * request.fieldForce +
                        summedHostForce<MFnFluid>(request.fluids, point) * request.fluidForce;
  // Measured after the gains, and a length of exactly 10 is dropped too.
  if (force.length() <= kAgentFieldForceFloor) return;
  if (body->getLinearVelocity().magnitude() >= request.maxSpeed) return;
  // The last argument wakes a sleeping body, which would otherwise stay at rest.
  body->addForce(physx::PxVec3(static_cast<float>(force.x), static_cast<float>(force.y), static_cast<float>(force.z)),
                 physx::PxForceMode::eIMPULSE, true);
}

}  // namespace

void sendFieldForcesToAgents() {
  // A crowd's scene of tens of thousands of nodes mostly holds no field: once the walks found none,
  // they walk again only after a node was added or removed.
  static bool fieldless = false;
  static uint64_t fieldlessSince = 0;
  scenePluginNodes();  // the node index listens from here on
  const uint64_t changes = pluginNodeChanges();
  // Skips the two scene walks only if the last ones were empty and the change count still stands;
  // while fields exist, each call walks again.
  if (fieldless && fieldlessSince == changes) return;
  FieldForceRequest request;
  for (MItDependencyNodes it(MFn::kField); !it.isDone(); it.next()) request.fields.append(it.item());
  for (MItDependencyNodes it(MFn::kFluid); !it.isDone(); it.next()) request.fluids.append(it.item());
  fieldless = request.fields.length() == 0 && request.fluids.length() == 0;
  fieldlessSince = changes;
  if (fieldless) return;
  const MObject global = findGlobalNode();
  // Without a global node both gains stay 0, so the agents are still pulled but no force gets over
  // the floor.
  if (!global.isNull()) {
    request.fieldForce = plugFloat(global, "fieldForce");
    request.fluidForce = plugFloat(global, "fluidForce");
    request.maxSpeed = plugFloat(global, "maxSpeed", kDefaultFieldMaxSpeed);
  }
  MObjectArray agents;
  // Copied out first, so that no pull runs while the index is being iterated.
  for (const PluginNodeEntry& entry : scenePluginNodesOf({kHrdAgentTypeId})) agents.append(entry.node);
  // Declared after `request`, so the mailbox lets go of the pointer before the request is
  // destroyed.
  MailboxScope<FieldForceRequest> scope(fieldForceRequest, &request);
  for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_AddForceMsg");
}

void applyAgentFieldForces(HrdAgent& agent) {
  const FieldForceRequest* request = fieldForceRequest.get();
  const AgentPhysicsTables& tables = agent.physicsTables();
  if (request == nullptr || tables.rootBody == nullptr) return;
  // pushAgentBody accepts null, so slots without a body need no test in the loop below.
  pushAgentBody(static_cast<physx::PxRigidDynamic*>(tables.rootBody), *request);
  for (size_t slot = 0; slot < tables.boneBodies.size(); ++slot) {
    // A bone whose box is a shape of another bone's body is pushed with that body.
    if (slot < tables.sharedBodyFlags.size() && tables.sharedBodyFlags[slot] != 0) continue;
    pushAgentBody(static_cast<physx::PxRigidDynamic*>(tables.boneBodies[slot]), *request);
  }
}

}  // namespace throng
