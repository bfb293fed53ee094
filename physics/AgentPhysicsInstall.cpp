// The physics layer carries out the agents' physics (agent/AgentServices.h) from the moment it is
// loaded with the plug-in: ragdolls, dynamics switches, kinematic drive and contact queries. The
// agent's cloth and its field forces belong to other parts of this layer, and the rig pose from a
// ragdoll to the cache layer's rig match; their entries stay as they are.

#include "agent/AgentServices.h"
#include "physics/AgentContacts.h"
#include "physics/AgentDynamics.h"
#include "physics/AgentRagdoll.h"

namespace throng {
namespace {

[[maybe_unused]] const bool kAgentPhysicsServicesInstalled = [] {
  AgentPhysicsServices& services = agentPhysicsServices();
  services.checkTerrainContact = checkBodyContact;
  services.turnDynamicsOn = turnDynamicsOn;
  services.turnBodyDynamicsOn = turnBodyDynamicsOn;
  services.turnPartialDynamicsOn = turnPartialDynamicsOn;
  services.followRagdollRoot = followRagdollRoot;
  services.driveKinematicActors = driveKinematicActors;
  services.syncPartialKinematicActors = syncPartialKinematicActors;
  services.releaseRagdoll = releaseRagdoll;
  services.releaseBoneJoints = releaseBoneJoints;
  services.buildRagdoll = buildRagdoll;
  services.resetRagdollPoses = resetRagdollPoses;
  services.collectBoneWorldMatrices = collectBoneWorldMatrices;
  return true;
}();

}  // namespace
}  // namespace throng
