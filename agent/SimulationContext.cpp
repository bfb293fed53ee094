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

void SimulationContext::warmMeshAccelerators(bool parallelDecisions) {
  if (!parallelDecisions) return;
  castWarmUpRays(terrainMeshes, &terrainAccelParams);
  castWarmUpRays(zoneMeshes, &zoneAccelParams);
  castWarmUpRays(geoSensorMeshes, &geoAccelParams);
}

void readActionProxies(SimulationContext* context) {
  readActionProxies(&context->actionTypes);
}

void buildActionTables(SimulationContext* context, std::vector<int>* pairCounts,
                       std::vector<int>* matchedPairCounts) {
  buildActionTables(&context->actionGraph, &context->actionTypes, pairCounts, matchedPairCounts);
}

}  // namespace throng
