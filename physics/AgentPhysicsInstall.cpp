// The physics layer carries out the agents' physics (agent/AgentServices.h) from the moment it is
// loaded with the plug-in: ragdolls, dynamics switches, kinematic drive and contact queries, and
// the drawing's reader of the bodies the agents keep (core/GlDraw.h), and the host fields'
// forces on the agent's bodies (physics/AgentFieldForces.h) and the agent's cloth
// (physics/AgentCloth.h), and the pose read back from the ragdoll for the rig match and the agent's
// own bones (physics/RagdollRigMatch.h).

#include "agent/AgentServices.h"
#include "core/GlDraw.h"
#include "physics/AgentCloth.h"
#include "physics/AgentContacts.h"
#include "physics/AgentDynamics.h"
#include "physics/AgentFieldForces.h"
#include "physics/AgentRagdoll.h"
#include "physics/RagdollRigMatch.h"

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
  // The cloth goes with the bodies it collides with: the resets and the agent's destruction.
  services.releaseRagdoll = [](HrdAgent& agent, bool bodies, bool joints) {
    if (bodies) releaseAgentCloth(agent);
    releaseRagdoll(agent, bodies, joints);
  };
  services.releaseBoneJoints = releaseBoneJoints;
  services.buildRagdoll = buildRagdoll;
  services.resetRagdollPoses = resetRagdollPoses;
  services.collectBoneWorldMatrices = collectBoneWorldMatrices;
  services.applyFieldForces = applyAgentFieldForces;
  services.gatherCloth = gatherAgentCloth;
  services.createAgentCloth = createAgentCloth;
  services.updateClothAttachPoints = updateClothAttachPoints;
  services.updateClothColliders = updateClothColliders;
  services.fillClothInfo = fillClothInfo;
  services.poseRigFromRagdoll = poseRigFromRagdoll;
  agentCacheServices().matchOriginalAgentDynamic = matchOriginalAgentDynamic;
  setGlActorReader(readRagdollBody);
  return true;
}();

}  // namespace
}  // namespace throng
