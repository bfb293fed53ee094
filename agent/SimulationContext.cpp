/*
 * Prepares the shared state of a simulation step for decisions that may run as parallel tasks.
 * Agent arrays move between the context and a caller's kept set by swapping, so lending and
 * returning must come in pairs. Road and path curves are duplicated per task, and terrain, zone
 * and geo sensor meshes get a warm-up ray when decisions run in parallel. Dropping the task curves
 * releases the duplicates.
 */
#include "agent/SimulationContext.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MPointArray.h>

#include <utility>

namespace throng {

Mailbox<SimulationContext> currentSimulationContext;

namespace {

// One ray straight down onto each mesh, so that the host builds the mesh's accelerator here.
void castWarmUpRays(const MObjectArray& meshes, std::vector<MMeshIsectAccelParams>* accelerators) {
  for (unsigned int i = 0; i < meshes.length(); ++i) {
    MStatus status;
    MFnMesh mesh(meshes[i], &status);
    if (!status) continue;
    // Accelerators pair with meshes by index; a mesh past the end of the list is still queried,
    // with null parameters.
    MMeshIsectAccelParams* params = i < accelerators->size() ? &(*accelerators)[i] : nullptr;
    MFloatPoint hit;
    float param = 0.0f, bary1 = 0.0f, bary2 = 0.0f;
    int face = 0, triangle = 0;
    mesh.anyIntersection(MFloatPoint(0.0f, 100.0f, 0.0f), MFloatVector(0.0f, -1.0f, 0.0f), nullptr, nullptr,
                         true, MSpace::kWorld, 17500.0f, false, params, hit, &param, &face, &triangle, &bary1,
                         &bary2, 0.1f);
  }
}

// A copy of a curve as curve data in its object space; null when the curve cannot be read.
MObject copyCurveAsData(const MObject& curve) {
  MStatus status;
  MFnNurbsCurve source(curve, &status);
  if (!status) return MObject();
  MPointArray cvs;
  MDoubleArray knots;
  if (!source.getCVs(cvs, MSpace::kObject) || !source.getKnots(knots)) return MObject();
  MFnNurbsCurveData data;
  MObject owner = data.create(&status);
  if (!status) return MObject();
  MFnNurbsCurve made;
  // Creating the curve under the data owner keeps it out of the scene, so the owner is what
  // callers must hold.
  made.create(cvs, knots, static_cast<unsigned int>(source.degree()), source.form(), false, true, owner, &status);
  return status ? owner : MObject();
}

// The result is indexed by curve, then task: 2 curves and 4 tasks give 2 lists of 4 copies.
void copyCurves(const MObjectArray& curves, size_t taskCount,
                std::vector<std::vector<SimulationContext::TaskCurve>>* copies) {
  copies->clear();
  copies->resize(curves.length());
  for (unsigned int i = 0; i < curves.length(); ++i) {
    std::vector<SimulationContext::TaskCurve>& mine = (*copies)[i];
    for (size_t t = 0; t < taskCount; ++t) {
      MObject copy = copyCurveAsData(curves[i]);
      if (copy.isNull()) {
        // One failed copy empties the curve's whole list, so a list holds either taskCount copies
        // or none, and its index still matches the source curve.
        mine.clear();
        break;
      }
      // The lock sits on the heap, so its address stays the same when the vector grows.
      mine.push_back({copy, std::make_unique<MMutexLock>()});
    }
  }
}

}  // namespace

void SimulationContext::lendAgentArrays(AgentStepArrays* kept) {
  std::swap(agentSpaces, kept->spaces);
  std::swap(agentTypeIds, kept->typeIds);
  std::swap(agentMatrices, kept->matrices);
  std::swap(agentInverseMatrices, kept->inverseMatrices);
  std::swap(agentDirections, kept->directions);
  std::swap(agentPositions, kept->positions);
  std::swap(agentSoundRanges, kept->soundRanges);
  std::swap(agentSoundFreqs, kept->soundFreqs);
  std::swap(agentVisionX, kept->visionX);
  std::swap(agentVisionY, kept->visionY);
  std::swap(agentColorIndices, kept->colorIndices);
  std::swap(agentRoadProbes, kept->roadProbes);
  std::swap(agentDynamic, kept->dynamic);
  std::swap(agentMuteDynamic, kept->muteDynamic);
  std::swap(agentMuteVision, kept->muteVision);
  std::swap(agentMuteSound, kept->muteSound);
}

// A second swap undoes the first, so an array added to the lending is returned here too. Only the
// spaces are emptied afterwards; the other arrays go back with their contents.
void SimulationContext::returnAgentArrays(AgentStepArrays* kept) {
  lendAgentArrays(kept);
  kept->spaces.clear();
}

void SimulationContext::copyCurvesForTasks(size_t taskCount) {
  copyCurves(roadCurves, taskCount, &roadTaskCurves);
  copyCurves(pathCurves, taskCount, &pathTaskCurves);
}

void SimulationContext::dropTaskCurves() {
  roadTaskCurves.clear();
  pathTaskCurves.clear();
}

void SimulationContext::warmMeshAccelerators(bool parallelDecisions) {
  if (!parallelDecisions) return;
  castWarmUpRays(terrainMeshes, &terrainAccelParams);
  castWarmUpRays(zoneMeshes, &zoneAccelParams);
  castWarmUpRays(geoSensorMeshes, &geoAccelParams);
}

}  // namespace throng
