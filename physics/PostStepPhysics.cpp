/*
 * Fills the table of physics functions that the post step calls, and releases the actors those
 * functions keep in the scene. The table is built on the first request and handed out by
 * reference, so a replaced entry stays replaced until it is put back.
 */
#include "physics/PostStepPhysics.h"
#include "physics/RigidBodyEmitter.h"

#include "physics/AgentCloth.h"
#include "physics/AgentFieldForces.h"
#include "physics/AgentParticleEmitter.h"
#include "physics/AgentRagdoll.h"
#include "physics/FieldSet.h"
#include "physics/KinePrimSet.h"
#include "physics/RigidBodyRegistry.h"
#include "physics/TerrainActors.h"

namespace throng {
namespace {

PostStepPhysics builtServices() {
  PostStepPhysics services;
  services.rebuildTerrainActors = rebuildTerrainActors;
  services.resetGroundPlane = resetGroundPlane;
  services.rebuildKinematicPrimitives = rebuildKinematicPrimitives;
  services.updateTerrain = updateTerrain;
  services.updateKinematicPrimitives = updateKinematicPrimitives;
  services.applyFieldForces = applySceneFieldForces;
  services.sendFieldForcesToAgents = sendFieldForcesToAgents;
  services.emitAgentParticles = emitAgentParticles;
  // Captureless lambdas convert to plain function pointers, which the registry's member functions
  // cannot.
  services.interpolateKinematicBodies = [](float fraction) { rigidBodyRegistry().interpolate(fraction); };
  services.clearKinematicBodies = [] { rigidBodyRegistry().clear(); };
  return services;
}

}  // namespace

PostStepPhysics& postStepPhysics() {
  static PostStepPhysics services = builtServices();
  return services;
}

void releaseSceneActors() {
  // Cleared first, so the registry holds no kinematic actor while the releases below run.
  rigidBodyRegistry().clear();
  releaseAllAgentCloth();
  releaseAllRagdolls();
  releaseAllEmitterBodies();
  releaseKinePrimActors();
  releaseGroundActors();
}

}  // namespace throng
