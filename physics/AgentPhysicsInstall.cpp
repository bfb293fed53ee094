// The physics layer carries out the agents' physics (agent/AgentServices.h) from the moment it is
// loaded with the plug-in: ragdolls, dynamics switches, kinematic drive and contact queries, and
// the drawing's reader of the bodies the agents keep (core/GlDraw.h). The agent's cloth and its
// field forces belong to other parts of this layer, and the rig pose from a ragdoll to the cache
// layer's rig match; their entries stay as they are.

#include "agent/AgentServices.h"
#include "core/GlDraw.h"
#include "physics/AgentContacts.h"
#include "physics/AgentDynamics.h"
#include "physics/AgentRagdoll.h"

#include <PxPhysicsAPI.h>

#include <vector>

namespace throng {
namespace {

// A ragdoll body as the drawing reads it: its pose and its boxes.
bool readRagdollBody(const void* body, GlActor* out) {
  const auto& actor = *static_cast<const physx::PxRigidDynamic*>(body);
  out->globalPose = actor.getGlobalPose();
  out->shapes.clear();
  std::vector<physx::PxShape*> shapes(actor.getNbShapes());
  actor.getShapes(shapes.data(), static_cast<physx::PxU32>(shapes.size()));
  for (const physx::PxShape* shape : shapes) {
    physx::PxBoxGeometry box;
    if (shape == nullptr || !shape->getBoxGeometry(box)) continue;
    GlActorShape read;
    read.geometryType = kGlGeometryBox;
    read.halfExtents = box.halfExtents;
    read.localPose = shape->getLocalPose();
    out->shapes.push_back(read);
  }
  return true;
}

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
  setGlActorReader(readRagdollBody);
  return true;
}();

}  // namespace
}  // namespace throng
