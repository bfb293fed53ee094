#include "perception/GroundSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "perception/SensorGeometry.h"

#include <maya/MFnMesh.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPointOnMesh.h>

#include <cmath>

namespace throng {

namespace {

constexpr float kRightAngle = 1.5708f;
constexpr float kRayStart = -8888.0f;
constexpr float kTerrainReach = 17500.0f;
constexpr float kGeometryReach = 8888.0f;
constexpr float kRayTolerance = 0.1f;
const MFloatVector kUp(0.0f, 1.0f, 0.0f);

// A mesh of the context as the sensors ask it: through its matrix into its object space.
struct PlacedMesh {
  MObject mesh;
  MFloatMatrix toWorld;
  MFloatMatrix toObject;
  MMeshIsectAccelParams accelerator;
  const MMeshIntersector* intersector = nullptr;
};

PlacedMesh placedMesh(const MObjectArray& meshes, const MMatrixArray& matrices, const MMatrixArray& inverses,
                      const std::vector<MMeshIsectAccelParams>& accelerators,
                      const std::vector<std::unique_ptr<MMeshIntersector>>& intersectors, unsigned int i) {
  PlacedMesh placed;
  placed.mesh = meshes[i];
  if (i < matrices.length() && i < inverses.length()) {
    placed.toWorld = matrixToFloatMatrix(matrices[i]);
    placed.toObject = matrixToFloatMatrix(inverses[i]);
  }
  if (i < accelerators.size()) placed.accelerator = accelerators[i];
  if (i < intersectors.size()) placed.intersector = intersectors[i].get();
  return placed;
}

struct SurfaceHit {
  bool found = false;
  MFloatPoint point;   // world
  MFloatPoint object;  // the same point in the mesh's object space
  PlacedMesh mesh;
};

// A ray from `source` along `direction` (both world) to the mesh; `closest` asks for the nearest
// hit, otherwise any hit serves (the host answers the nearest either way).
SurfaceHit castRay(const PlacedMesh& placed, const MFloatPoint& source, const MFloatVector& direction, float reach,
                   bool bothDirections, bool closest) {
  SurfaceHit hit;
  MStatus status;
  MFnMesh fn(placed.mesh, &status);
  if (!status) return hit;
  MMeshIsectAccelParams accelerator = placed.accelerator;
  float param = 0.0f, bary1 = 0.0f, bary2 = 0.0f;
  int face = -1, triangle = -1;
  const MFloatPoint from = pointInFrame(source, placed.toObject);
  const MFloatVector along = directionInFrame(direction, placed.toObject);
  hit.found = closest ? fn.closestIntersection(from, along, nullptr, nullptr, true, MSpace::kObject, reach,
                                               bothDirections, &accelerator, hit.object, &param, &face, &triangle,
                                               &bary1, &bary2, kRayTolerance)
                      : fn.anyIntersection(from, along, nullptr, nullptr, true, MSpace::kObject, reach, bothDirections,
                                           &accelerator, hit.object, &param, &face, &triangle, &bary1, &bary2,
                                           kRayTolerance);
  if (hit.found) {
    hit.object.w = 1.0f;
    hit.point = pointInFrame(hit.object, placed.toWorld);
    hit.mesh = placed;
  }
  return hit;
}

// The surface normal (world) at the point of the hit mesh closest to the hit; up without a hit.
MFloatVector surfaceNormal(const SurfaceHit& hit) {
  if (!hit.found || !hit.mesh.intersector) return kUp;
  MPointOnMesh nearest;
  if (!hit.mesh.intersector->getClosestPoint(MPoint(hit.object.x, hit.object.y, hit.object.z), nearest)) return kUp;
  return nearest.getNormal().transformAsNormal(hit.mesh.toWorld);
}

// The vertical ray through the probe against every terrain mesh of the agent's space; the hit
// nearest the probe's height wins (the first of equals).
SurfaceHit terrainHit(const SimulationContext& c, size_t agent, const MFloatPoint& probe, bool bothDirections) {
  const MObject& space = objectAt(c.agentSpaces, agent);
  SurfaceHit best;
  float bestDifference = 999999.0f;
  for (unsigned int i = 0; i < c.terrainMeshes.length(); ++i) {
    if (!sameSpace(objectAt(c.terrainSpaces, i), space)) continue;
    const PlacedMesh placed = placedMesh(c.terrainMeshes, c.terrainMatrices, c.terrainInverseMatrices,
                                         c.terrainAccelParams, c.terrainIntersectors, i);
    const SurfaceHit hit =
        castRay(placed, MFloatPoint(probe.x, kRayStart, probe.z), kUp, kTerrainReach, bothDirections, false);
    if (!hit.found) continue;
    const float difference = std::fabs(hit.point.y - probe.y);
    if (difference < bestDifference) {
      bestDifference = difference;
      best = hit;
    }
  }
  return best;
}

MFloatVector agentAxis(const SimulationContext& c, size_t agent, int row) {
  return agent < c.agentMatrices.length() ? matrixRow(c.agentMatrices[static_cast<unsigned int>(agent)], row)
                                          : MFloatVector();
}

float slope(const MFloatVector& axis, const MFloatVector& normal) {
  return axis.angle(normal) - kRightAngle;
}

void appendWithPlateau(float value, SensorReading* reading) {
  reading->values.push_back(value);
  plateauHit(value, reading->maximum, reading->k1, reading->k2, &reading->hit);
}

}  // namespace

void groundChannel(SurfaceMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                   SensorReading* reading) {
  MFloatArray& own = member == SurfaceMember::kHeight ? cache->ground
                     : member == SurfaceMember::kSlopeX ? cache->groundDx
                                                        : cache->groundDz;
  if (own.length() > 0) {
    for (unsigned int i = 0; i < own.length(); ++i) reading->values.push_back(own[i]);
    return;
  }
  const MFloatPoint p = entryOr(context.agentPositions, agent, MFloatPoint());
  const MFloatVector up = agentAxis(context, agent, 1);
  const SurfaceHit hit = terrainHit(context, agent, p, member != SurfaceMember::kHeight);
  MFloatVector n = surfaceNormal(hit);
  float h;
  if (hit.found) {
    if (n * up < 0.0f) {
      n = -n;
      h = hit.point.y - p.y;
    } else {
      h = p.y - hit.point.y;
    }
  } else {
    h = p.y;
    if (n * up < 0.0f) {
      // Upside down over the plane y = 0.
      n = -kUp;
      h = -p.y;
    }
  }
  const float dx = slope(agentAxis(context, agent, 0), n);
  const float dz = slope(agentAxis(context, agent, 2), n);
  appendWithPlateau(member == SurfaceMember::kHeight ? h : member == SurfaceMember::kSlopeX ? dx : dz, reading);
  cache->ground.append(h);
  cache->groundDx.append(dx);
  cache->groundDz.append(dz);
}

void groundLevelSlopeChannel(bool alongZ, const SimulationContext& context, size_t agent, SensorReading* reading) {
  const MFloatPoint p = entryOr(context.agentPositions, agent, MFloatPoint());
  MFloatVector n = surfaceNormal(terrainHit(context, agent, p, true));
  if (n * agentAxis(context, agent, 1) < 0.0f) n = -n;
  MFloatVector level = agentAxis(context, agent, alongZ ? 2 : 0);
  level.y = 0.0f;
  reading->values.push_back(slope(level.normal(), n));
}

void boneGroundHeightChannel(const MMatrix& boneWorld, const MMatrix& frameInverse, const SimulationContext& context,
                             size_t agent, SensorReading* reading) {
  const MMatrix bone = boneWorld * frameInverse;
  const MFloatPoint probe(static_cast<float>(bone[3][0]), static_cast<float>(bone[3][1]),
                          static_cast<float>(bone[3][2]));
  const SurfaceHit hit = terrainHit(context, agent, probe, false);
  appendWithPlateau(hit.found ? probe.y - hit.point.y : probe.y, reading);
}

void geoChannel(SurfaceMember member, unsigned int mesh, const SimulationContext& context, size_t agent,
                SensorReading* reading) {
  if (mesh >= context.geoSensorMeshes.length()) return;
  const PlacedMesh placed = placedMesh(context.geoSensorMeshes, context.geoSensorMatrices,
                                       context.geoSensorInverseMatrices, context.geoAccelParams,
                                       context.geoIntersectors, mesh);
  const MFloatPoint p = entryOr(context.agentPositions, agent, MFloatPoint());
  const MFloatVector up = agentAxis(context, agent, 1);
  const SurfaceHit hit = castRay(placed, p, up, kGeometryReach, true, true);
  MFloatVector n = surfaceNormal(hit);
  if (member == SurfaceMember::kHeight) {
    float value;
    if (hit.found) {
      const MFloatVector toHit = hit.point - p;
      value = toHit.length();
      if (n * toHit > 0.0f) value = -value;  // the agent is behind the surface
    } else {
      value = up.y < 0.0f ? -p.y : p.y;
    }
    appendWithPlateau(value, reading);
    return;
  }
  if (n * up < 0.0f) n = -n;
  appendWithPlateau(slope(agentAxis(context, agent, member == SurfaceMember::kSlopeX ? 0 : 2), n), reading);
}

}  // namespace throng
