#include "perception/AgentSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// One half angle of a field of view, and where a point's angle stands against it, told without
// the angle (an arc tangent) where the point lies plainly outside or plainly inside; the points
// near the edge are left to the angle itself, so the answer is always the angle's.
class FieldAngle {
 public:
  enum Side { kOutside, kInside, kUnsure };

  explicit FieldAngle(float half)
      : half_(half),
        narrow_(half > 0.0f && half < 1.5f),
        outside_(std::tan(static_cast<double>(half)) * 1.001),
        inside_(half > 1e-6f ? std::tan(std::min(static_cast<double>(half), 1.5) - 1e-6) : 0.0) {}

  float half() const { return half_; }

  // `side` and `forward`: the point's coordinates across and along the view in the agent's frame.
  Side side(float side, float forward) const {
    if (side == 0.0f && forward == 0.0f) return kUnsure;
    const double across = std::fabs(static_cast<double>(side)), along = forward;
    if (narrow_ && (forward <= 0.0f || across > along * outside_)) return kOutside;
    if (forward > 0.0f && half_ >= 0.0f && across <= along * inside_) return kInside;
    return kUnsure;
  }

 private:
  float half_;
  bool narrow_;     // narrower than about 86 degrees: whatever lies beside or behind is outside
  double outside_;  // a little over the half angle's tangent
  double inside_;   // the tangent of a little under the half angle
};

// The field of view of one agent, and the test of one other agent against it.
class SeeingAgent {
 public:
  SeeingAgent(const SimulationContext& context, size_t agent)
      : context_(context),
        agent_(agent),
        inverse_(agentInverseFloatMatrix(context, agent)),
        space_(objectAt(context.agentSpaces, agent)),
        azimuth_(entryOr(context.agentVisionX, agent, 0.0f)),
        elevation_(entryOr(context.agentVisionY, agent, 0.0f)) {}

  ViewField field() const {
    ViewField f;
    for (unsigned int r = 0; r < 4; ++r) {
      for (unsigned int c = 0; c < 4; ++c) f.inverse[r][c] = inverse_(r, c);
    }
    f.halfX = azimuth_.half();
    f.halfY = elevation_.half();
    return f;
  }

  // Writes agent i at place `seen` of the seen positions and colours (or appends it when they are
  // not that long), and counts it, when the agent sees it. Its angles are worked out only where
  // the plain tests cannot tell; the ".x" and ".y" lists work them out again from the seen
  // positions when they are asked for. `inside`: the index found i plainly inside the field, so
  // only who i is decides.
  void look(size_t i, bool inside, AgentSenseCache* cache, unsigned int* seen) const {
    if (i == agent_ || entryOr(context_.agentMuteVision, i, 0) == 1) return;
    const int colour = entryOr(context_.agentColorIndices, i, 0);
    if (colour == -1 || !sameSpace(objectAt(context_.agentSpaces, i), space_)) return;
    const MFloatPoint there = positionOf(context_, i);
    if (!inside) {
      const MFloatVector local(pointInFrame(there, inverse_));
      const FieldAngle::Side across = azimuth_.side(local.x, local.z);
      const FieldAngle::Side upward = elevation_.side(local.y, local.z);
      if (across == FieldAngle::kOutside || upward == FieldAngle::kOutside) return;
      if (across == FieldAngle::kUnsure && std::fabs(signedAzimuth(local)) > azimuth_.half()) return;
      if (upward == FieldAngle::kUnsure && std::fabs(signedElevation(local)) > elevation_.half()) return;
    }
    if (*seen < cache->seenPositions.length()) {
      cache->seenPositions[*seen] = there;
      cache->seenColorIndices[*seen] = colour;
    } else {
      cache->seenPositions.append(there);
      cache->seenColorIndices.append(colour);
    }
    ++*seen;
  }

  // The signed azimuth or elevation of a seen position.
  float angle(bool azimuth, const MFloatPoint& there) const {
    const MFloatVector local(pointInFrame(there, inverse_));
    return azimuth ? signedAzimuth(local) : signedElevation(local);
  }

  // The ".x" (azimuth) or ".y" (elevation) list of the seen agents.
  void angles(bool azimuth, AgentSenseCache* cache) const {
    MFloatArray& list = azimuth ? cache->visionX : cache->visionY;
    list.setLength(cache->seenPositions.length());
    for (unsigned int k = 0; k < cache->seenPositions.length(); ++k) list[k] = angle(azimuth, cache->seenPositions[k]);
  }

 private:
  const SimulationContext& context_;
  size_t agent_;
  MFloatMatrix inverse_;
  const MObject& space_;
  FieldAngle azimuth_, elevation_;
};

// The vision lists of the agents in the field of view, once per step; false when nobody is seen.
// With an index only the agents it does not rule out are tested, in the same (index) order.
bool gatherSeen(const SimulationContext& context, const VisionIndex* index, AgentSenseCache* cache, size_t agent) {
  if (cache->nothingSeen) return false;
  if (cache->seenPositions.length() > 0) return true;
  const SeeingAgent seeing(context, agent);
  const size_t count = context.agentPositions.length();
  unsigned int seen = 0;
  // With an index the lists get room for the candidates (most are seen; a few thousand at most, as
  // a field that culls nothing would ask room for the whole crowd), and are cut to those seen.
  const auto room = [cache](size_t n) {
    cache->seenPositions.setLength(static_cast<unsigned int>(n));
    cache->seenColorIndices.setLength(static_cast<unsigned int>(n));
  };
  if (index && index->agentCount() == count) {
    thread_local VisionScratch scratch;
    thread_local std::vector<int32_t> candidates;
    thread_local std::vector<uint8_t> inside;
    index->candidates(seeing.field(), &scratch, &candidates, &inside);
    room(std::min<size_t>(candidates.size(), 4096));
    for (size_t k = 0; k < candidates.size(); ++k) {
      seeing.look(static_cast<size_t>(candidates[k]), inside[k] != 0, cache, &seen);
    }
  } else {
    for (size_t i = 0; i < count; ++i) seeing.look(i, false, cache, &seen);
  }
  room(seen);
  if (seen == 0) {
    cache->nothingSeen = true;
    return false;
  }
  return true;
}

// The angles of the seen agents that no earlier input of the decision excluded, through the vision
// mask: what copying the whole list and masking it gives, without working out the angles the mask
// drops anyway (after a "vision.z" input, most of them). The list itself is left for an input that
// needs all of it.
void maskedAngles(bool azimuth, const SeeingAgent& seeing, AgentSenseCache* cache, SensorReading* reading) {
  float lower, upper;
  maskBounds(*reading, false, &lower, &upper);
  MIntArray& mask = cache->visionMask;
  for (unsigned int k = 0; k < cache->seenPositions.length() && k < mask.length(); ++k) {
    if (mask[k] == 1) continue;
    const float value = seeing.angle(azimuth, cache->seenPositions[k]);
    if (value < lower || value > upper) {
      mask[k] = 1;
      continue;
    }
    reading->values.push_back(value);
  }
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

const VisionIndex& StepVisionIndex::get() const {
  std::call_once(built_, [this] {
    const SimulationContext& context = context_;
    const size_t count = context.agentPositions.length();
    std::vector<AgentPosition> positions(count);
    std::vector<uint8_t> seeable(count);
    constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 0; i < count; ++i) {
      const MFloatPoint& p = context.agentPositions[static_cast<unsigned int>(i)];
      // The frame change multiplies w too: a point whose w is not 1 is kept out of the culling, as
      // one that is not a number is.
      positions[i] = p.w == 1.0f ? AgentPosition{p.x, p.y, p.z} : AgentPosition{kNotANumber, kNotANumber, kNotANumber};
      seeable[i] = entryOr(context.agentMuteVision, i, 0) != 1 && entryOr(context.agentColorIndices, i, 0) != -1;
    }
    index_.build(positions, seeable);
  });
  return index_;
}

void visionChannel(VisionMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                   SensorReading* reading, const StepVisionIndex* index) {
  if (context.firstStepFrame || entryOr(context.agentMuteVision, agent, 0) == 1) return;
  if (!gatherSeen(context, index ? &index->get() : nullptr, cache, agent)) return;
  switch (member) {
    case VisionMember::kAzimuth:
    case VisionMember::kElevation: {
      const bool azimuth = member == VisionMember::kAzimuth;
      MFloatArray& list = azimuth ? cache->visionX : cache->visionY;
      if (list.length() == 0 && cache->visionMaskReady) {
        maskedAngles(azimuth, SeeingAgent(context, agent), cache, reading);
        return;
      }
      if (list.length() == 0) SeeingAgent(context, agent).angles(azimuth, cache);
      copyInto(list, reading);
      break;
    }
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
