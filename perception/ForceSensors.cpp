#include "perception/ForceSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "perception/SensorGeometry.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnField.h>
#include <maya/MFnFluid.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

namespace throng {

namespace {

/// The time step the force queries are asked for (one frame at 24 frames a second).
constexpr double kForceTimeStep = 1.0 / 24.0;

struct ForceLists {
  MFloatArray* azimuth;
  MFloatArray* elevation;
  MFloatArray* strength;
};

ForceLists listsOf(ForceSource source, AgentSenseCache* cache) {
  switch (source) {
    case ForceSource::kWind:
      return {&cache->windOx, &cache->windOy, &cache->windA};
    case ForceSource::kField:
      return {&cache->fieldOx, &cache->fieldOy, &cache->fieldA};
    default:
      return {&cache->fluidOx, &cache->fluidOy, &cache->fluidA};
  }
}

MFloatArray* ownList(const ForceLists& lists, ForceMember member) {
  switch (member) {
    case ForceMember::kAzimuth:
      return lists.azimuth;
    case ForceMember::kElevation:
      return lists.elevation;
    default:
      return lists.strength;
  }
}

// The total wind of the agent's space: its direction vector and its strength.
void sumWinds(const SimulationContext& c, const MObject& space, MFloatVector* blowing, float* strength) {
  MFloatVector unitSum, sum;
  for (unsigned int w = 0; w < c.windDirections.length(); ++w) {
    if (!sameSpace(objectAt(c.windSpaces, w), space)) continue;
    const float s = entryOr(c.windStrengths, w, 0.0f);
    const MFloatVector& direction = c.windDirections[w];
    sum += direction * s;
    if (direction.length() > 0.0f) unitSum += direction.normal() * s;
  }
  *blowing = sum;
  *strength = unitSum.length();
}

template <class ForceSet>
MFloatVector sumForces(const SimulationContext& c, const MObjectArray& nodes, const MObjectArray& spaces,
                       const MObject& space, const MFloatPoint& position) {
  MPointArray points;
  points.append(MPoint(position.x, position.y, position.z));
  MVectorArray velocities;
  velocities.append(MVector::zero);
  MDoubleArray masses;
  masses.append(1.0);
  MVector total;
  for (unsigned int i = 0; i < nodes.length(); ++i) {
    if (!sameSpace(objectAt(spaces, i), space)) continue;
    MVectorArray forces;
    forces.append(MVector::zero);
    {
      const GeometryLockScope locked(c);
      ForceSet fn;
      if (!fn.setObject(nodes[i])) continue;
      if (!fn.getForceAtPoint(points, velocities, masses, forces, kForceTimeStep) || forces.length() == 0) continue;
    }
    total += forces[0];
  }
  return MFloatVector(static_cast<float>(total.x), static_cast<float>(total.y), static_cast<float>(total.z));
}

}  // namespace

void forceChannel(ForceSource source, ForceMember member, const SimulationContext& context, AgentSenseCache* cache,
                  size_t agent, SensorReading* reading) {
  if (!cache) return;
  const ForceLists lists = listsOf(source, cache);
  const MFloatArray& own = *ownList(lists, member);
  if (own.length() > 0) {
    for (unsigned int i = 0; i < own.length(); ++i) reading->values.push_back(own[i]);
    return;
  }
  const MObject& space = objectAt(context.agentSpaces, agent);
  MFloatVector push;
  float strength = 0.0f;
  if (source == ForceSource::kWind) {
    sumWinds(context, space, &push, &strength);
  } else {
    const MFloatPoint position = entryOr(context.agentPositions, agent, MFloatPoint());
    push = source == ForceSource::kField
               ? sumForces<MFnField>(context, context.fieldNodes, context.fieldSpaces, space, position)
               : sumForces<MFnFluid>(context, context.fluidNodes, context.fluidSpaces, space, position);
    strength = push.length();
  }
  const MFloatVector local = directionInFrame(push, agentInverseFloatMatrix(context, agent));
  const float azimuth = signedAzimuth(local);
  const float elevation = signedElevation(local);
  lists.azimuth->append(azimuth);
  lists.elevation->append(elevation);
  lists.strength->append(strength);
  switch (member) {
    case ForceMember::kAzimuth:
      reading->values.push_back(azimuth);
      break;
    case ForceMember::kElevation:
      reading->values.push_back(elevation);
      if (source == ForceSource::kWind) plateauHit(elevation, reading->maximum, reading->k1, reading->k2, &reading->hit);
      break;
    default:
      reading->values.push_back(strength);
      break;
  }
}

}  // namespace throng
