#include "perception/AgentSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGeometry.h"

#include <cmath>

namespace throng {

namespace {

MFloatPoint positionOf(const SimulationContext& context, size_t agent) {
  return entryOr(context.agentPositions, agent, MFloatPoint());
}

// One value for a point seen from the agent: its signed azimuth, distance or signed elevation.
void appendSeenPoint(MasterMember member, const SimulationContext& context, size_t agent,
                     const MFloatPoint& target, SensorReading* reading) {
  if (member == MasterMember::kDistance) {
    const MFloatPoint here = positionOf(context, agent);
    const float dx = target.x - here.x, dy = target.y - here.y, dz = target.z - here.z;
    reading->values.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    return;
  }
  const MFloatVector local(pointInFrame(target, agentInverseFloatMatrix(context, agent)));
  reading->values.push_back(member == MasterMember::kAzimuth ? signedAzimuth(local) : signedElevation(local));
}

void copyInto(const MFloatArray& list, SensorReading* reading) {
  for (unsigned int i = 0; i < list.length(); ++i) reading->values.push_back(list[i]);
}

// Keeps the values inside [lower, upper] that no earlier input of the decision excluded, and
// excludes the others from the later ones.
void applyMask(MIntArray* mask, bool* ready, float lower, float upper, SensorReading* reading) {
  std::vector<float>& values = reading->values;
  if (!*ready) {
    *mask = MIntArray(static_cast<unsigned int>(values.size()), 0);
    *ready = true;
  }
  size_t kept = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const unsigned int k = static_cast<unsigned int>(i);
    if (k >= mask->length() || (*mask)[k] == 1) continue;
    if (values[i] < lower || values[i] > upper) {
      (*mask)[k] = 1;
      continue;
    }
    values[kept++] = values[i];
  }
  values.resize(kept);
}

// The mask bounds of a term: its outer breakpoints, squared for the channels of squared distances.
void maskBounds(const SensorReading& reading, bool squared, float* lower, float* upper) {
  *lower = squared ? squaredBreakpoint(reading.k0, false) : reading.k0;
  *upper = squared ? squaredBreakpoint(reading.k3, true) : reading.k3;
}

void applySoundMask(AgentSenseCache* cache, bool squared, int16_t termPosition, int16_t groupLogic,
                    SensorReading* reading) {
  // A priority group joined to the groups before it by maximum starts from every neighbour again.
  if (termPosition == 0 && groupLogic == 1) {
    cache->soundMask.clear();
    cache->soundMaskReady = false;
  }
  float lower, upper;
  maskBounds(*reading, squared, &lower, &upper);
  applyMask(&cache->soundMask, &cache->soundMaskReady, lower, upper, reading);
}

// Fills the heard lists once per step; false when the agent hears nobody. (The neighbours' inverse
// matrices, which no sensor reads, are not copied.)
bool gatherHeard(const SimulationContext& context, const SensorGatherBuffers& gathered, AgentSenseCache* cache,
                 size_t agent) {
  if (cache->nothingHeard) return false;
  if (cache->heardPositions.length() > 0) return true;
  const std::vector<int32_t> heard = heardNeighbours(context, agent);
  if (heard.empty()) {
    cache->nothingHeard = true;
    return false;
  }
  const unsigned int n = static_cast<unsigned int>(heard.size());
  const bool velocities = gathered.soundVelocities.size() >= context.agentPositions.length();
  cache->heardPositions.setLength(n);
  cache->heardFacings.setLength(n);
  cache->heardFrequencies.setLength(n);
  if (velocities) cache->heardVelocities.setLength(n);
  for (unsigned int i = 0; i < n; ++i) {
    const size_t other = static_cast<size_t>(heard[i]);
    cache->heardPositions[i] = positionOf(context, other);
    cache->heardFacings[i] = entryOr(context.agentDirections, other, MFloatVector());
    cache->heardFrequencies[i] = entryOr(context.agentSoundFreqs, other, 0);
    if (velocities) cache->heardVelocities[i] = gathered.soundVelocities[other];
  }
  return true;
}

bool hears(const SimulationContext& context, const SensorGatherBuffers& gathered, AgentSenseCache* cache,
           size_t agent) {
  if (context.firstStepFrame || entryOr(context.agentMuteSound, agent, 0) == 1) return false;
  return gatherHeard(context, gathered, cache, agent);
}

MFloatArray& soundList(SoundMember member, AgentSenseCache* cache) {
  switch (member) {
    case SoundMember::kDistance:
      return cache->soundD;
    case SoundMember::kAzimuth:
      return cache->soundX;
    case SoundMember::kElevation:
      return cache->soundY;
    case SoundMember::kFacingAzimuth:
      return cache->soundOx;
    case SoundMember::kFacingElevation:
      return cache->soundOy;
    case SoundMember::kFrequency:
      break;
  }
  return cache->soundF;
}

void computeSoundList(SoundMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent) {
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, agent);
  const MFloatPoint here = positionOf(context, agent);
  for (unsigned int k = 0; k < cache->heardPositions.length(); ++k) {
    const MFloatPoint there = cache->heardPositions[k];
    switch (member) {
      case SoundMember::kDistance: {
        const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
        cache->soundD.append(dx * dx + dy * dy + dz * dz);
        break;
      }
      case SoundMember::kAzimuth:
      case SoundMember::kElevation: {
        const MFloatVector local(pointInFrame(there, inverse));
        soundList(member, cache).append(member == SoundMember::kAzimuth ? signedAzimuth(local)
                                                                        : signedElevation(local));
        break;
      }
      case SoundMember::kFacingAzimuth:
      case SoundMember::kFacingElevation: {
        // Either facing list computes both.
        const MFloatVector local = directionInFrame(cache->heardFacings[k], inverse);
        cache->soundOx.append(signedAzimuth(local));
        cache->soundOy.append(signedElevation(local));
        break;
      }
      case SoundMember::kFrequency:
        cache->soundF.append(static_cast<float>(cache->heardFrequencies[k]));
        break;
    }
  }
}

MFloatArray& closingList(int axis, AgentSenseCache* cache) {
  return axis == 0 ? cache->soundSpx : axis == 1 ? cache->soundSpy : cache->soundSpz;
}

// The three closing-speed lists at once; false when the velocities were not gathered.
bool computeClosingSpeeds(const SimulationContext& context, const SensorGatherBuffers& gathered,
                          AgentSenseCache* cache, size_t agent) {
  const MFloatVector* own = gatheredEntry(gathered.soundVelocities, agent);
  if (!own || cache->heardVelocities.length() != cache->heardPositions.length()) return false;
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, agent);
  const MFloatVector mine = directionInFrame(*own, inverse);
  for (unsigned int k = 0; k < cache->heardPositions.length(); ++k) {
    const MFloatVector r = directionInFrame(cache->heardVelocities[k], inverse) - mine;
    const MFloatPoint p = pointInFrame(cache->heardPositions[k], inverse);
    const float sign = r * MFloatVector(-p.x, -p.y, -p.z) > 0.0f ? 1.0f : -1.0f;
    cache->soundSpx.append(std::fabs(r.x) * sign * kFramesPerSecond);
    cache->soundSpy.append(std::fabs(r.y) * sign * kFramesPerSecond);
    cache->soundSpz.append(std::fabs(r.z) * sign * kFramesPerSecond);
  }
  return true;
}

// Whether the angle between (side, forward) and the forward axis is plainly wider than `half`, a
// half field of view narrower than about 86 degrees whose tangent is `tangent`: tested without
// the angle, so that the agents far out of view cost no arc tangents. Agents near the edge are
// left to the angle itself, so the answer is always the angle's.
bool plainlyOutside(float side, float forward, float half, double tangent) {
  if (!(half > 0.0f && half < 1.5f)) return false;
  if (side == 0.0f && forward == 0.0f) return false;
  if (forward <= 0.0f) return true;
  return std::fabs(static_cast<double>(side)) > static_cast<double>(forward) * tangent * 1.001;
}

// The vision lists of the agents in the field of view, once per step; false when nobody is seen.
bool gatherSeen(const SimulationContext& context, AgentSenseCache* cache, size_t agent) {
  if (cache->nothingSeen) return false;
  if (cache->seenPositions.length() > 0) return true;
  const MFloatMatrix inverse = agentInverseFloatMatrix(context, agent);
  const MObject& space = objectAt(context.agentSpaces, agent);
  const float halfX = entryOr(context.agentVisionX, agent, 0.0f);
  const float halfY = entryOr(context.agentVisionY, agent, 0.0f);
  const double tangentX = std::tan(static_cast<double>(halfX)), tangentY = std::tan(static_cast<double>(halfY));
  const size_t count = context.agentPositions.length();
  for (size_t i = 0; i < count; ++i) {
    if (i == agent || entryOr(context.agentMuteVision, i, 0) == 1) continue;
    const int colour = entryOr(context.agentColorIndices, i, 0);
    if (colour == -1 || !sameSpace(objectAt(context.agentSpaces, i), space)) continue;
    const MFloatPoint there = positionOf(context, i);
    const MFloatVector local(pointInFrame(there, inverse));
    if (plainlyOutside(local.x, local.z, halfX, tangentX) || plainlyOutside(local.y, local.z, halfY, tangentY))
      continue;
    const float h = signedAzimuth(local), v = signedElevation(local);
    if (std::fabs(h) > halfX || std::fabs(v) > halfY) continue;
    cache->seenPositions.append(there);
    cache->seenColorIndices.append(colour);
    cache->visionX.append(h);
    cache->visionY.append(v);
  }
  if (cache->seenPositions.length() == 0) {
    cache->nothingSeen = true;
    return false;
  }
  return true;
}

}  // namespace

void masterChannel(MasterMember member, const SimulationContext& context, const SensorGatherBuffers& gathered,
                   size_t agent, SensorReading* reading) {
  const MMatrix* master = gatheredEntry(gathered.masterMatrices, agent);
  if (context.firstStepFrame || !master) return;
  const MFloatPoint place(static_cast<float>((*master)[3][0]), static_cast<float>((*master)[3][1]),
                          static_cast<float>((*master)[3][2]));
  appendSeenPoint(member, context, agent, place, reading);
}

void formationTargetChannel(MasterMember member, const SimulationContext& context,
                            const SensorGatherBuffers& gathered, size_t agent, SensorReading* reading) {
  const int32_t* has = gatheredEntry(gathered.ftpHasTarget, agent);
  if (context.firstStepFrame || !has || *has != 1 || agent >= gathered.ftpFormations.size() ||
      agent >= gathered.ftpPointIndices.size()) {
    return;
  }
  const MObject& formation = gathered.ftpFormations[agent];
  for (unsigned int f = 0; f < context.formationNodes.length() && f < context.formationTargets.size(); ++f) {
    if (!(context.formationNodes[f] == formation)) continue;
    const int32_t point = gathered.ftpPointIndices[agent];
    const MFloatPointArray& targets = context.formationTargets[f];
    if (point < 0 || static_cast<unsigned int>(point) >= targets.length()) return;
    appendSeenPoint(member, context, agent, targets[static_cast<unsigned int>(point)], reading);
    return;
  }
}

void soundChannel(SoundMember member, const SimulationContext& context, const SensorGatherBuffers& gathered,
                  AgentSenseCache* cache, size_t agent, int16_t termPosition, int16_t groupLogic,
                  SensorReading* reading) {
  if (!hears(context, gathered, cache, agent)) return;
  MFloatArray& list = soundList(member, cache);
  if (list.length() == 0) computeSoundList(member, context, cache, agent);
  copyInto(list, reading);
  applySoundMask(cache, member == SoundMember::kDistance, termPosition, groupLogic, reading);
}

void soundClosingSpeedChannel(int axis, const SimulationContext& context, const SensorGatherBuffers& gathered,
                              AgentSenseCache* cache, size_t agent, int16_t termPosition, int16_t groupLogic,
                              SensorReading* reading) {
  if (axis < 0 || axis > 2 || !hears(context, gathered, cache, agent)) return;
  MFloatArray& list = closingList(axis, cache);
  if (list.length() == 0 && !computeClosingSpeeds(context, gathered, cache, agent)) return;
  copyInto(list, reading);
  applySoundMask(cache, false, termPosition, groupLogic, reading);
}

void visionChannel(VisionMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                   SensorReading* reading) {
  if (context.firstStepFrame || entryOr(context.agentMuteVision, agent, 0) == 1) return;
  if (!gatherSeen(context, cache, agent)) return;
  switch (member) {
    case VisionMember::kAzimuth:
      copyInto(cache->visionX, reading);
      break;
    case VisionMember::kElevation:
      copyInto(cache->visionY, reading);
      break;
    case VisionMember::kDistance:
      if (cache->visionZ.length() == 0) {
        const MFloatPoint here = positionOf(context, agent);
        for (unsigned int k = 0; k < cache->seenPositions.length(); ++k) {
          const MFloatPoint there = cache->seenPositions[k];
          const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
          cache->visionZ.append(dx * dx + dy * dy + dz * dz);
        }
      }
      copyInto(cache->visionZ, reading);
      break;
    case VisionMember::kColour:
      if (cache->visionH.length() == 0) {
        for (unsigned int k = 0; k < cache->seenColorIndices.length(); ++k) {
          cache->visionH.append(static_cast<float>(cache->seenColorIndices[k]));
        }
      }
      copyInto(cache->visionH, reading);
      break;
  }
  float lower, upper;
  maskBounds(*reading, member == VisionMember::kDistance, &lower, &upper);
  applyMask(&cache->visionMask, &cache->visionMaskReady, lower, upper, reading);
}

}  // namespace throng
