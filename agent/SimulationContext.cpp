#include "agent/SimulationContext.h"

namespace throng {

Mailbox<SimulationContext> currentSimulationContext;

namespace {

// One ray straight down onto each mesh, so that the host builds the mesh's accelerator here.
void castWarmUpRays(const MObjectArray& meshes, std::vector<MMeshIsectAccelParams>* accelerators) {
  for (unsigned int i = 0; i < meshes.length(); ++i) {
    MStatus status;
    MFnMesh mesh(meshes[i], &status);
    if (!status) continue;
    MMeshIsectAccelParams* params = i < accelerators->size() ? &(*accelerators)[i] : nullptr;
    MFloatPoint hit;
    float param = 0.0f, bary1 = 0.0f, bary2 = 0.0f;
    int face = 0, triangle = 0;
    mesh.anyIntersection(MFloatPoint(0.0f, 100.0f, 0.0f), MFloatVector(0.0f, -1.0f, 0.0f), nullptr, nullptr,
                         true, MSpace::kWorld, 17500.0f, false, params, hit, &param, &face, &triangle, &bary1,
                         &bary2, 0.1f);
  }
}

}  // namespace

void SimulationContext::warmMeshAccelerators(bool parallelDecisions) {
  if (!parallelDecisions) return;
  castWarmUpRays(terrainMeshes, &terrainAccelParams);
  castWarmUpRays(zoneMeshes, &zoneAccelParams);
  castWarmUpRays(geoSensorMeshes, &geoAccelParams);
}

}  // namespace throng
