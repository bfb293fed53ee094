#include "perception/MarkerSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "perception/SensorGeometry.h"

#include <maya/MFnMesh.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPointOnMesh.h>

#include <cfloat>
#include <cmath>

namespace throng {

namespace {

constexpr float kZoneReach = 8888.0f;
constexpr float kZoneOutside = -999.0f;

bool idMatches(int wanted, int id) {
  return wanted == kAnyMarkerId || wanted == id;
}

void copyMarkerValues(const MFloatArray& list, SensorReading* reading) {
  for (unsigned int i = 0; i < list.length(); ++i) reading->values.push_back(list[i]);
}

void appendMarkerWithPlateau(float value, SensorReading* reading) {
  reading->values.push_back(value);
  plateauHit(value, reading->maximum, reading->k1, reading->k2, &reading->hit);
}

bool insideBound(const SimulationContext& c, unsigned int b, const MFloatPoint& position) {
  const MFloatPoint u = pointInFrame(position, matrixToFloatMatrix(c.boundInverseMatrices[b]));
  if (entryOr(c.boundTypes, b, 0) == 0) return std::fabs(u.x) <= 1.0f && std::fabs(u.y) <= 1.0f && std::fabs(u.z) <= 1.0f;
  return std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z) <= 1.0f;
}

// What one zone's probe found, in world terms.
struct ZoneProbe {
  MFloatPoint closest;
  MFloatPoint hit;
  bool inside = false;
};

ZoneProbe probeZone(const SimulationContext& c, unsigned int z, const MFloatPoint& position, bool wantClosest,
                    bool wantLine) {
  ZoneProbe probe;
  const MFloatMatrix toWorld =
      z < c.zoneMatrices.length() ? matrixToFloatMatrix(c.zoneMatrices[z]) : MFloatMatrix();
  const MFloatMatrix toObject =
      z < c.zoneInverseMatrices.length() ? matrixToFloatMatrix(c.zoneInverseMatrices[z]) : MFloatMatrix();
  const MFloatPoint local = pointInFrame(position, toObject);
  if (wantClosest && z < c.zoneIntersectors.size() && c.zoneIntersectors[z]) {
    MPointOnMesh nearest;
    c.zoneIntersectors[z]->getClosestPoint(MPoint(local.x, local.y, local.z), nearest, DBL_MAX);
    probe.closest = pointInFrame(nearest.getPoint(), toWorld);
  }
  if (wantLine) {
    MStatus status;
    MFnMesh mesh(c.zoneMeshes[z], &status);
    if (status) {
      MMeshIsectAccelParams accelerator =
          z < c.zoneAccelParams.size() ? c.zoneAccelParams[z] : MFnMesh::autoUniformGridParams();
      MFloatPoint objectHit;
      float param = 0.0f, bary1 = 0.0f, bary2 = 0.0f;
      int face = -1, triangle = -1;
      probe.inside = mesh.anyIntersection(local, MFloatVector(0.0f, 1.0f, 0.0f), nullptr, nullptr, true,
                                          MSpace::kObject, kZoneReach, true, &accelerator, objectHit, &param, &face,
                                          &triangle, &bary1, &bary2, 0.1f);
      if (probe.inside) {
        objectHit.w = 1.0f;
        probe.hit = pointInFrame(objectHit, toWorld);
      }
    }
  }
  return probe;
}

// The zone values of a closest point seen from the agent.
float closestPointValue(ZoneMember member, const MFloatPoint& closest, const MFloatMatrix& agentInverse) {
  const MFloatVector l(pointInFrame(closest, agentInverse));
  switch (member) {
    case ZoneMember::kAzimuth:
      return signedAzimuth(l);
    case ZoneMember::kElevation:
      return signedElevation(l);
    case ZoneMember::kDistance2D:
      return std::sqrt(l.x * l.x + l.z * l.z);
    default:
      return std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  }
}

MFloatArray& zoneList(ZoneMember member, AgentSenseCache* cache) {
  switch (member) {
    case ZoneMember::kAzimuth:
      return cache->zoneX;
    case ZoneMember::kElevation:
      return cache->zoneY;
    case ZoneMember::kIn:
      return cache->zoneIn;
    case ZoneMember::kHeight:
      return cache->zoneHi;
    case ZoneMember::kDistance2D:
      return cache->zoneD2D;
    case ZoneMember::kDistance3D:
      break;
  }
  return cache->zoneD3D;
}

void cachedZoneChannel(ZoneMember member, const SimulationContext& c, AgentSenseCache* cache, size_t agent,
                       SensorReading* reading) {
  const MFloatPoint position = entryOr(c.agentPositions, agent, MFloatPoint());
  if (cache->zoneClosestPoints.length() == 0) {
    const MObject& space = objectAt(c.agentSpaces, agent);
    for (unsigned int z = 0; z < c.zoneMeshes.length(); ++z) {
      if (!sameSpace(objectAt(c.zoneSpaces, z), space)) continue;
      const ZoneProbe probe = probeZone(c, z, position, true, true);
      cache->zoneClosestPoints.append(probe.closest);
      cache->zoneHitPoints.append(probe.hit);
      cache->zoneHitMarks.append(probe.inside ? static_cast<int>(z) : -1);
    }
  }
  if (cache->zoneIn.length() > 0) {
    copyMarkerValues(zoneList(member, cache), reading);
    return;
  }
  const MFloatMatrix inverse = agentInverseFloatMatrix(c, agent);
  for (unsigned int k = 0; k < cache->zoneHitMarks.length(); ++k) {
    const bool inside = cache->zoneHitMarks[k] != -1;
    const MFloatPoint closest = cache->zoneClosestPoints[k];
    const float x = closestPointValue(ZoneMember::kAzimuth, closest, inverse);
    const float y = closestPointValue(ZoneMember::kElevation, closest, inverse);
    const float d2d = closestPointValue(ZoneMember::kDistance2D, closest, inverse);
    const float d3d = closestPointValue(ZoneMember::kDistance3D, closest, inverse);
    const float in = inside ? kSensorTrue : kZoneOutside;
    const float hi = pointInFrame(cache->zoneHitPoints[k], inverse).y;
    const float values[] = {x, y, in, hi, d2d, d3d};
    if (member != ZoneMember::kHeight || inside) appendMarkerWithPlateau(values[static_cast<int>(member)], reading);
    cache->zoneX.append(x);
    cache->zoneY.append(y);
    cache->zoneIn.append(in);
    cache->zoneD2D.append(d2d);
    cache->zoneD3D.append(d3d);
    if (inside) cache->zoneHi.append(hi);
  }
}

}  // namespace

void boundInChannel(int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                    SensorReading* reading) {
  const bool cached = id == kAnyMarkerId;
  if (cached && cache->boundIn.length() > 0) {
    copyMarkerValues(cache->boundIn, reading);
    return;
  }
  const MObject& space = objectAt(context.agentSpaces, agent);
  const MFloatPoint position = entryOr(context.agentPositions, agent, MFloatPoint());
  for (unsigned int b = 0; b < context.boundInverseMatrices.length(); ++b) {
    if (!sameSpace(objectAt(context.boundSpaces, b), space)) continue;
    if (!idMatches(id, entryOr(context.boundIds, b, -1)) || !insideBound(context, b, position)) continue;
    reading->values.push_back(kSensorTrue);
    if (cached) cache->boundIn.append(kSensorTrue);
    return;
  }
}

void spotChannel(SpotMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading) {
  const bool cached = id == kAnyMarkerId;
  MFloatArray& own = member == SpotMember::kAzimuth     ? cache->spotX
                     : member == SpotMember::kElevation ? cache->spotY
                                                        : cache->spotD;
  if (cached && own.length() > 0) {
    copyMarkerValues(own, reading);
    return;
  }
  const MObject& space = objectAt(context.agentSpaces, agent);
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, agent);
  for (unsigned int s = 0; s < context.spotPositions.length(); ++s) {
    if (!sameSpace(objectAt(context.spotSpaces, s), space)) continue;
    if (!idMatches(id, entryOr(context.spotIds, s, -1))) continue;
    const MFloatVector l(pointInFrame(context.spotPositions[s], inverse));
    const float x = signedAzimuth(l), y = signedElevation(l), d = l.length();
    appendMarkerWithPlateau(member == SpotMember::kAzimuth ? x : member == SpotMember::kElevation ? y : d, reading);
    if (cached) {
      cache->spotX.append(x);
      cache->spotY.append(y);
      cache->spotD.append(d);
    }
  }
}

void zoneChannel(ZoneMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading) {
  if (id == kAnyMarkerId) {
    cachedZoneChannel(member, context, cache, agent, reading);
    return;
  }
  const MObject& space = objectAt(context.agentSpaces, agent);
  const MFloatPoint position = entryOr(context.agentPositions, agent, MFloatPoint());
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, agent);
  const bool line = member == ZoneMember::kIn || member == ZoneMember::kHeight;
  for (unsigned int z = 0; z < context.zoneMeshes.length(); ++z) {
    if (!sameSpace(objectAt(context.zoneSpaces, z), space)) continue;
    if (entryOr(context.zoneIds, z, -1) != id) continue;
    const ZoneProbe probe = probeZone(context, z, position, !line, line);
    if (!line) {
      appendMarkerWithPlateau(closestPointValue(member, probe.closest, inverse), reading);
    } else if (probe.inside && member == ZoneMember::kIn) {
      reading->values.push_back(kSensorTrue);
    } else if (probe.inside) {
      appendMarkerWithPlateau(pointInFrame(probe.hit, inverse).y, reading);
    }
  }
}

}  // namespace throng
