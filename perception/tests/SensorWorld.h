#pragma once
// Filling a SimulationContext as the solver step would, for the sensor tests and benchmarks:
// agents with their per-agent values, terrain and zone meshes with their placement and
// intersectors, neighbour lists, compiled records, and one input sensed for one agent.

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "perception/NeighbourSearch.h"
#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorKeyword.h"
#include "solver/tests/pure/DecisionTrees.h"

#include <maya/MFnMesh.h>
#include <maya/MMeshIntersector.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <memory>
#include <string>
#include <vector>

namespace sensorfixture {

/// Appends an agent to the context's per-agent arrays: its recorded matrix (and what follows from
/// it), no space, range 10, frequency 0, colour 0, a field of view of 100 by 50 degrees, every
/// flag 0.
inline void appendAgent(throng::SimulationContext* c, const MObject& shape, const MObject& transform, int typeId,
                        const MMatrix& m) {
  c->agentNodes.append(shape);
  c->agentTransforms.append(transform);
  c->agentTypeIds.append(typeId);
  c->agentSpaces.append(MObject());
  c->agentMatrices.append(m);
  c->agentInverseMatrices.append(m.inverse());
  c->agentPositions.append(
      MFloatPoint(static_cast<float>(m[3][0]), static_cast<float>(m[3][1]), static_cast<float>(m[3][2])));
  c->agentDirections.append(
      MFloatVector(static_cast<float>(m[2][0]), static_cast<float>(m[2][1]), static_cast<float>(m[2][2])));
  c->agentSoundRanges.append(10.0f);
  c->agentSoundFreqs.append(0);
  c->agentColorIndices.append(0);
  c->agentVisionX.append(50.0f * 0.01745f);
  c->agentVisionY.append(25.0f * 0.01745f);
  c->agentDynamic.append(0);
  c->agentMuteDynamic.append(0);
  c->agentMuteSound.append(0);
  c->agentMuteVision.append(0);
}

/// The neighbour lists of every agent with range `range` for all.
inline bool buildNeighbourLists(throng::SimulationContext* c, float range,
                                throng::NeighbourAxes axes = throng::NeighbourAxes::kGroundPlane) {
  std::vector<throng::AgentPosition> positions;
  for (unsigned int i = 0; i < c->agentPositions.length(); ++i) {
    positions.push_back({c->agentPositions[i].x, c->agentPositions[i].y, c->agentPositions[i].z});
  }
  const std::vector<float> ranges(positions.size(), range);
  if (!c->neighbourTree.build(positions, ranges, axes)) return false;
  c->neighbourTree.fillLists(positions, ranges, &c->agentNeighbours);
  return true;
}

/// A closest-point intersector on the mesh in its object space.
inline std::unique_ptr<MMeshIntersector> intersectorOf(const MObject& shape) {
  auto intersector = std::make_unique<MMeshIntersector>();
  MObject mesh = shape;
  intersector->create(mesh, MMatrix::identity);
  return intersector;
}

/// A terrain mesh of `space`, placed by its world matrix.
inline void appendTerrain(throng::SimulationContext* c, const MObject& shape, const MObject& space = MObject()) {
  MMatrix m;
  throng::worldMatrixOf(shape, &m);
  c->terrainMeshes.append(shape);
  c->terrainSpaces.append(space);
  c->terrainMatrices.append(m);
  c->terrainInverseMatrices.append(m.inverse());
  c->terrainAccelParams.push_back(MFnMesh::autoUniformGridParams());
  c->terrainIntersectors.push_back(intersectorOf(shape));
}

/// A zone mesh of `space` with id `id`, placed by its transform's local matrix.
inline void appendZone(throng::SimulationContext* c, const MObject& shape, int id, const MObject& space = MObject()) {
  const MMatrix m = throng::localMatrixOf(shape, true);
  c->zoneMeshes.append(shape);
  c->zoneMatrices.append(m);
  c->zoneInverseMatrices.append(m.inverse());
  c->zoneSpaces.append(space);
  c->zoneIds.append(id);
  c->zoneAccelParams.push_back(MFnMesh::autoUniformGridParams());
  c->zoneIntersectors.push_back(intersectorOf(shape));
}

/// A spot of `space` with id `id` at `at`.
inline void appendSpot(throng::SimulationContext* c, const MFloatPoint& at, int id, const MObject& space = MObject()) {
  c->spotPositions.append(at);
  c->spotSpaces.append(space);
  c->spotIds.append(id);
}

/// A bound of `type` (0 box, 1 sphere) and id `id` whose unit frame stands at `at`, scaled by
/// `size` per axis.
inline void appendBound(throng::SimulationContext* c, int type, int id, const MVector& at, const MVector& size,
                        const MObject& space = MObject()) {
  MTransformationMatrix m;
  m.setTranslation(at, MSpace::kTransform);
  const double scale[3] = {size.x, size.y, size.z};
  m.setScale(scale, MSpace::kTransform);
  c->boundInverseMatrices.append(m.asMatrix().inverse());
  c->boundSpaces.append(space);
  c->boundTypes.append(type);
  c->boundIds.append(id);
}

/// One agent type's compiled decisions as the scene's pass takes them.
inline throng::CompiledDecisionTable<MObject> sceneRecords(const throng::testing_trees::Records& compiled) {
  throng::CompiledDecisionTable<MObject> table;
  table.push_back(std::make_unique<throng::CompiledDecisionArray<MObject>>(compiled.size()));
  for (size_t i = 0; i < compiled.size(); ++i) {
    static_cast<throng::CompiledDecisionData&>((*table[0])[i]) = compiled[i];
  }
  return table;
}

/// The breakpoints and mode of one sensed input.
struct Term {
  float k0 = -1e6f, k3 = 1e6f, k1 = -1e6f, k2 = 1e6f;  ///< open unless set
  bool maximum = false;                                ///< the mean: no hit flags
  int16_t termPosition = 1;
  int16_t groupLogic = 0;
};

/// `keyword` compiled and sensed for `agent`, with the agent's sense cache as it stands.
inline throng::SensorReading senseKeyword(const std::string& keyword, const throng::SimulationContext& context,
                                          const throng::SensorGatherBuffers& gathered,
                                          throng::AgentSenseCache* cache, size_t agent, const Term& term = Term()) {
  throng::CompiledDecisionData record;
  uint8_t unknownText = 0;
  throng::compileInputKeyword(keyword, &record, &unknownText);
  throng::SensorReading reading;
  reading.maximum = term.maximum;
  reading.k0 = term.k0;
  reading.k3 = term.k3;
  reading.k1 = term.k1;
  reading.k2 = term.k2;
  throng::dispatchSensorChannel(record, 0, context, gathered, cache, &reading, agent, term.termPosition,
                                term.groupLogic);
  return reading;
}

}  // namespace sensorfixture
