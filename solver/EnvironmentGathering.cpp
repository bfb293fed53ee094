#include "solver/EnvironmentGathering.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "solver/EnvironmentValues.h"
#include "world/CrossroadNode.h"
#include "world/EnvironmentScene.h"
#include "world/FormationNode.h"

#include <maya/MAnimControl.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

namespace throng {
namespace {

constexpr float kRadiansPerDegree = static_cast<float>(kDegreesToRadians);

float currentTimeValue() {
  return static_cast<float>(MAnimControl::currentTime().as(MTime::uiUnit()));
}

// The first node of `kind` behind the node's plug `attribute`; null when the node has no such
// attribute or nothing of that kind is connected.
MObject geometryBehind(const MObject& node, const char* attribute, MFn::Type kind) {
  MStatus status;
  const MFnDependencyNode fn(node, &status);
  if (!status) return MObject();
  const MObject attr = fn.attribute(attribute, &status);
  if (!status || attr.isNull()) return MObject();
  return firstUpstreamOfKind(node, attr, kind);
}

MFloatPoint asFloatPoint(const MFloatPoint& p) {
  return MFloatPoint(p.x, p.y, p.z, 1.0f);
}

// One intersector and accelerator setting per mesh, built on the main thread.
void prepareIntersectors(const MObjectArray& meshes, std::vector<MMeshIsectAccelParams>* params,
                         std::vector<std::unique_ptr<MMeshIntersector>>* intersectors) {
  if (meshes.length() == 0) return;
  params->assign(meshes.length(), MMeshIsectAccelParams());
  intersectors->clear();
  for (unsigned int i = 0; i < meshes.length(); ++i) {
    (*params)[i] = MFnMesh::autoUniformGridParams();
    auto intersector = std::make_unique<MMeshIntersector>();
    MObject mesh = meshes[i];
    intersector->create(mesh, MMatrix::identity);
    intersectors->push_back(std::move(intersector));
  }
}

}  // namespace

void gatherRoad(SimulationContext* c, const MObject& road) {
  const MObject curve = geometryBehind(road, "outCurve", MFn::kNurbsCurve);
  if (curve.isNull()) return;
  c->roadCurves.append(curve);
  // As for paths: the sensors carry agents into the curve's object space by its transform.
  c->roadInverseMatrices.append(inverseLocalMatrixOf(curve, true));
  c->roadFlowVisible.append(plugBool(road, "flowVis") ? 1 : 0);
  c->roadVisible.append(plugBool(road, "roadVis") ? 1 : 0);
  c->roadFlowWidths.append(plugFloat(road, "flowWidth"));
  c->roadFlowOrients.append(plugFloat(road, "flowOrient") * kRadiansPerDegree);
  c->roadFlowEdges.append(plugFloat(road, "flowEdge"));
  c->roadWidths.append(plugFloat(road, "roadWidth"));
  c->roadIds.append(plugShort(road, "roadID"));
  c->roadSpaces.append(findEnclosingSpace(curve));
}

void gatherPath(SimulationContext* c, const MObject& path) {
  const MObject curve = geometryBehind(path, "inCurve", MFn::kNurbsCurve);
  if (curve.isNull()) return;
  c->pathCurves.append(curve);
  c->pathFlowWidths.append(plugFloat(path, "flowWidth"));
  c->pathFlowOrients.append(plugFloat(path, "flowOrient") * kRadiansPerDegree);
  c->pathFlowEdges.append(plugFloat(path, "flowEdge"));
  c->pathIds.append(plugShort(path, "roadID"));
  c->pathInverseMatrices.append(inverseLocalMatrixOf(curve, true));
  c->pathSpaces.append(findEnclosingSpace(curve));
}

void gatherTerrain(SimulationContext* c, const MObject& terrain) {
  const MObject mesh = geometryBehind(terrain, "terrain", MFn::kMesh);
  if (mesh.isNull()) return;
  c->terrainMeshes.append(mesh);
  c->terrainSpaces.append(findEnclosingSpace(mesh));
}

void gatherBound(SimulationContext* c, const MObject& bound) {
  c->boundIds.append(plugShort(bound, "boundID"));
  c->boundTypes.append(plugShort(bound, "boundType"));
  c->boundInverseMatrices.append(inverseLocalMatrixOf(bound, true));
  c->boundSpaces.append(findEnclosingSpace(bound));
}

void gatherSpot(SimulationContext* c, const MObject& spot) {
  c->spotIds.append(plugShort(spot, "spotID"));
  c->spotPositions.append(asFloatPoint(translationOf(spot, true)));
  c->spotSpaces.append(findEnclosingSpace(spot));
}

void gatherWind(SimulationContext* c, const MObject& wind) {
  c->windStrengths.append(windStrength(plugFloat(wind, "windMag"), plugFloat(wind, "windNoise"),
                                       plugFloat(wind, "windFreq"), currentTimeValue()));
  const MMatrix local = localMatrixOf(wind, true);
  c->windDirections.append(MFloatVector(static_cast<float>(local[2][0]), static_cast<float>(local[2][1]),
                                        static_cast<float>(local[2][2])));
  c->windSpaces.append(findEnclosingSpace(wind));
}

void gatherZone(SimulationContext* c, const MObject& zone) {
  const MObject mesh = geometryBehind(zone, "zoneGeo", MFn::kMesh);
  if (mesh.isNull()) return;
  const MMatrix local = localMatrixOf(mesh, true);
  c->zoneMeshes.append(mesh);
  c->zoneIds.append(static_cast<int>(plugFloat(zone, "zoneID")));
  c->zoneMatrices.append(local);
  c->zoneInverseMatrices.append(local.inverse());
  c->zoneSpaces.append(findEnclosingSpace(parentOf(mesh)));
  c->zoneRepelDistances.append(plugFloat(zone, "autoRepelDistance"));
}

void gatherField(SimulationContext* c, const MObject& field) {
  c->fieldNodes.append(field);
  c->fieldSpaces.append(findEnclosingSpace(field));
}

void gatherFluid(SimulationContext* c, const MObject& fluid) {
  c->fluidNodes.append(fluid);
  c->fluidSpaces.append(findEnclosingSpace(fluid));
}

void gatherFormation(SimulationContext* c, const MObject& formation) {
  c->formationNodes.append(formation);
  c->formationSpaces.append(findEnclosingSpace(formation));
}

void gatherParticleShape(SimulationContext* c, const MObject& particles) {
  MObjectArray downstream;
  collectDownstreamNodes(particles, &downstream);
  for (unsigned int i = 0; i < downstream.length(); ++i) {
    if (!hasTypeId(downstream[i], kHrdPlaceTypeId)) continue;
    c->particleShapes.append(particles);
    c->particleSpaces.append(findEnclosingSpace(particles));
    return;
  }
}

void gatherCrossroad(SimulationContext* c, const MObject& crossroad) {
  c->crossroadNodes.append(crossroad);
  c->crossroadPositions.append(asFloatPoint(translationOf(crossroad, true)));
  c->crossroadSpaces.append(findEnclosingSpace(crossroad));
  c->crossroadInverseMatrices.append(inverseLocalMatrixOf(crossroad, true));
  c->crossroadIds.append(plugShort(crossroad, "trafficID"));
  CrossroadSettings settings;
  if (const auto* node = dynamic_cast<const HrdCrossroad*>(MFnDependencyNode(crossroad).userNode()))
    settings = node->settings();
  const CrossroadGatherValues values =
      crossroadGatherValues(settings, plugShort(crossroad, "lightChangeFrame"),
                            plugShort(crossroad, "lightChangeOffset"), currentTimeValue());
  for (float r : values.radii) c->crossroadRadii.append(r);
  for (int32_t l : values.layout) c->crossroadSocketModes.append(l);
  for (float a : values.angles) c->crossroadSockets.append(a);
  c->crossroadLightPhases.append(values.oddLightPhase);
}

void gatherRBDEmitter(SimulationContext* c, const MObject& emitter) {
  MDoubleArray bombs;
  {
    MailboxScope<MDoubleArray> scope(emitterDoubleArray, &bombs);
    pullPlug(emitter, "_GetBombInfo");
  }
  for (unsigned int i = 0; i + 3 < bombs.length(); i += 4) {
    c->bombPositions.append(MFloatPoint(static_cast<float>(bombs[i]), static_cast<float>(bombs[i + 1]),
                                        static_cast<float>(bombs[i + 2]), 1.0f));
    c->bombValues.append(static_cast<float>(bombs[i + 3]));
  }
}

void loadAimTargets(SimulationContext* c, const MStringArray& names) {
  if (names.length() == 0) return;
  std::vector<MDagPath> meshes;
  for (MItDependencyNodes it(MFn::kMesh); !it.isDone(); it.next()) {
    MDagPath path;
    if (MDagPath::getAPathTo(it.item(), path)) meshes.push_back(path);
  }
  for (unsigned int n = 0; n < names.length(); ++n) {
    for (const MDagPath& path : meshes) {
      if (path.partialPathName() != names[n]) continue;
      c->aimTargetNames.append(names[n]);
      c->aimTargetNodes.append(path.node());
      c->aimTargetMatrices.append(path.inclusiveMatrix());
    }
  }
}

void prepareTerrainIntersectors(SimulationContext* c) {
  prepareIntersectors(c->terrainMeshes, &c->terrainAccelParams, &c->terrainIntersectors);
  // The sensors ask each mesh in its object space: they carry agents there by these matrices.
  c->terrainMatrices.clear();
  c->terrainInverseMatrices.clear();
  for (unsigned int i = 0; i < c->terrainMeshes.length(); ++i) {
    MMatrix world;
    worldMatrixOf(c->terrainMeshes[i], &world);
    c->terrainMatrices.append(world);
    c->terrainInverseMatrices.append(world.inverse());
  }
}

void prepareZoneIntersectors(SimulationContext* c) {
  prepareIntersectors(c->zoneMeshes, &c->zoneAccelParams, &c->zoneIntersectors);
}

void fetchFormationTargets(SimulationContext* c) {
  if (!c->formationTargets.empty() || c->formationNodes.length() == 0) return;
  c->formationTargets.assign(c->formationNodes.length(), MFloatPointArray());
  for (unsigned int i = 0; i < c->formationNodes.length(); ++i)
    readFormationTargets(c->formationNodes[i], &c->formationTargets[i]);
}

void readParticlePositions(SimulationContext* c) {
  if (!c->particlePositions.empty() || c->particleShapes.length() == 0) return;
  c->particlePositions.assign(c->particleShapes.length(), MVectorArray());
  for (unsigned int i = 0; i < c->particleShapes.length(); ++i) {
    MStatus status;
    MFnParticleSystem particles(c->particleShapes[i], &status);
    if (status) particles.position(c->particlePositions[i]);
  }
}

EnvironmentWalk gatherEnvironment(SimulationContext* c, const MObjectArray& nodes) {
  EnvironmentWalk walk;
  for (unsigned int i = 0; i < nodes.length(); ++i) {
    const MObject node = nodes[i];
    switch (MFnDependencyNode(node).typeId().id()) {
      case kHrdRoadTypeId:
        gatherRoad(c, node);
        continue;
      case kHrdPathTypeId:
        gatherPath(c, node);
        continue;
      case kHrdTerrainTypeId:
        gatherTerrain(c, node);
        continue;
      case kHrdBoundTypeId:
        gatherBound(c, node);
        continue;
      case kHrdSpotTypeId:
        // A spot that acts only as a force field is not sensed.
        if (plugShort(node, "feelMode") != 2) gatherSpot(c, node);
        continue;
      case kHrdWindTypeId:
        gatherWind(c, node);
        continue;
      case kHrdZoneTypeId: {
        const unsigned int before = c->zoneRepelDistances.length();
        gatherZone(c, node);
        if (c->zoneRepelDistances.length() > before && c->zoneRepelDistances[before] > 0.1f) walk.zoneRepel = true;
        continue;
      }
      default:
        break;
    }
    if (node.hasFn(MFn::kField)) {
      gatherField(c, node);
    } else if (node.hasFn(MFn::kFluid)) {
      gatherFluid(c, node);
    } else if (hasTypeId(node, kHrdFormationTypeId)) {
      gatherFormation(c, node);
    } else if (hasTypeId(node, kHrdCrossroadTypeId)) {
      gatherCrossroad(c, node);
    } else if (hasTypeId(node, kHrdGeoVisInfoTypeId)) {
      walk.geoVisInfoNodes.append(node);
    } else if (node.hasFn(MFn::kParticle)) {
      gatherParticleShape(c, node);
    } else if (hasTypeId(node, kHrdRBDEmitterTypeId)) {
      gatherRBDEmitter(c, node);
    }
  }
  prepareTerrainIntersectors(c);
  prepareZoneIntersectors(c);
  fetchFormationTargets(c);
  readParticlePositions(c);
  return walk;
}

}  // namespace throng
