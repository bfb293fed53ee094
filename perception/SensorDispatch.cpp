#include "perception/SensorDispatch.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/Random.h"
#include "perception/AgentSensors.h"
#include "perception/ContactSensors.h"
#include "perception/CurveSensors.h"
#include "perception/ForceSensors.h"
#include "perception/GroundSensors.h"
#include "perception/MarkerSensors.h"
#include "perception/SensorClocks.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGeometry.h"
#include "perception/SensorKeyword.h"
#include "core/Numeric.h"

#include <maya/MEulerRotation.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace throng {

namespace {

using Category = SensorCategory;

constexpr double kSecondsPerFrame = 0.04167;
constexpr double kHalfTurn = 3.14159;
/// Gathered crossroad values at or below this mean "none".
constexpr float kNoTrafficBelow = -9000.0f;

// The compiled keyword of one input.
struct Keyword {
  Category category = Category::kText;
  int32_t subcode = -1;
  int32_t index = -1;
  float a = 0.0f;
  float b = 0.0f;
  const std::string* argument = nullptr;
};

bool readKeyword(const CompiledDecisionData& d, uint16_t i, Keyword* k) {
  if (i >= d.inputCategory.size() || i >= d.inputSubcode.size() || i >= d.inputIndex.size() ||
      i >= d.inputNumberA.size() || i >= d.inputNumberB.size() || i >= d.inputArgument.size()) {
    return false;
  }
  k->category = static_cast<Category>(d.inputCategory[i]);
  k->subcode = d.inputSubcode[i];
  k->index = d.inputIndex[i];
  k->a = d.inputNumberA[i];
  k->b = d.inputNumberB[i];
  k->argument = &d.inputArgument[i];
  return true;
}

bool isIndexedFamily(Category c) {
  switch (c) {
    case Category::kRoadIndexed:
    case Category::kTrafficIndexed:
    case Category::kBoundIndexed:
    case Category::kSpotIndexed:
    case Category::kZoneIndexed:
    case Category::kReverseRoadIndexed:
    case Category::kPathIndexed:
      return true;
    default:
      return false;
  }
}

// Everything a channel of the dispatch reads.
struct Call {
  const SimulationContext& context;
  const SensorGatherBuffers& gathered;
  AgentSenseCache* cache;
  SensorReading* reading;
  size_t agent;
  int16_t termPosition;
  int16_t groupLogic;
  const StepVisionIndex* vision;
  Keyword keyword;
  const CompiledDecisionData* decision;
  uint16_t input;

  void push(float value) const { reading->values.push_back(value); }
  template <class T>
  void pushGathered(const std::vector<T>& list, float scale = 1.0f) const {
    if (const T* entry = gatheredEntry(list, agent)) push(static_cast<float>(*entry) * scale);
  }
  MMatrix agentMatrix() const {
    return agent < context.agentMatrices.length() ? context.agentMatrices[static_cast<unsigned int>(agent)]
                                                  : MMatrix::identity;
  }
};

// The value at the position of the input's argument in the agent's gathered names.
template <class T>
void pushNamed(const Call& c, const PerAgentLists<std::string>& names, const PerAgentLists<T>& values) {
  const std::vector<std::string>* n = gatheredList(names, c.agent);
  const std::vector<T>* v = gatheredList(values, c.agent);
  if (!n || !v) return;
  const auto found = std::find(n->begin(), n->end(), *c.keyword.argument);
  const size_t at = static_cast<size_t>(found - n->begin());
  if (found != n->end() && at < v->size()) c.push(static_cast<float>((*v)[at]));
}

void velocityChannel(const Call& c, const std::vector<MFloatVector>& list, unsigned int axis, float scale) {
  if (const MFloatVector* v = gatheredEntry(list, c.agent)) c.push((*v)[axis] * scale);
}

void trafficChannel(const Call& c) {
  const std::vector<float>* lists[] = {&c.gathered.trafficX, &c.gathered.trafficOX, &c.gathered.trafficGreen,
                                       &c.gathered.trafficEnter};
  if (c.keyword.subcode < 1 || c.keyword.subcode > 4) return;
  const float* value = gatheredEntry(*lists[c.keyword.subcode - 1], c.agent);
  if (value && *value > kNoTrafficBelow) c.push(*value);
}

void sineChannel(const Call& c) {
  const double t = static_cast<double>(static_cast<float>(c.context.currentTime)) * kSecondsPerFrame;
  const double tf = static_cast<float>(t);
  const double a = c.keyword.a;
  const double r = seededRandom(static_cast<uint32_t>(c.agent), 17.17f, false);
  double x;
  switch (c.keyword.subcode) {
    case 1:
      x = tf;
      break;
    case 2:
      x = tf * a;
      break;
    case 3:
      x = r * kHalfTurn + tf;
      break;
    case 4:
      x = tf * a + r * kHalfTurn;
      break;
    default:
      return;
  }
  c.push(std::sin(static_cast<float>(x)));
}

void matrixChannel(const Call& c, int channel) {
  const MTransformationMatrix m(c.agentMatrix());
  if (channel < 3) {
    c.push(static_cast<float>(m.getTranslation(MSpace::kTransform)[static_cast<unsigned int>(channel)]));
    return;
  }
  const MEulerRotation r = m.eulerRotation();
  const double angles[] = {r.x, r.y, r.z};
  c.push(static_cast<float>(angles[channel - 3]) * kRadiansToDegreesF);
}

bool hasMaster(const Call& c) {
  const int32_t* found = gatheredEntry(c.gathered.masterFound, c.agent);
  return found && *found == 1 && gatheredEntry(c.gathered.masterMatrices, c.agent);
}

// The agent families' subcodes 1, 2, 3 name azimuth, distance, elevation.
bool masterMember(int32_t subcode, MasterMember* member) {
  switch (subcode) {
    case 1:
      *member = MasterMember::kAzimuth;
      return true;
    case 2:
      *member = MasterMember::kDistance;
      return true;
    case 3:
      *member = MasterMember::kElevation;
      return true;
    default:
      return false;
  }
}

void soundFamily(const Call& c) {
  const int32_t s = c.keyword.subcode;
  if (s == 7) {
    if (!c.context.firstStepFrame) c.push(static_cast<float>(entryOr(c.context.agentSoundFreqs, c.agent, 0)));
  } else if (s >= 1 && s <= 6) {
    soundChannel(static_cast<SoundMember>(s - 1), c.context, c.gathered, c.cache, c.agent, c.termPosition,
                 c.groupLogic, c.reading);
  } else if (s >= 8 && s <= 10) {
    soundClosingSpeedChannel(s - 8, c.context, c.gathered, c.cache, c.agent, c.termPosition, c.groupLogic,
                             c.reading);
  }
}

void groundFamily(const Call& c) {
  switch (c.keyword.subcode) {
    case 1:
      groundChannel(SurfaceMember::kHeight, c.context, c.cache, c.agent, c.reading);
      break;
    case 2:
      groundChannel(SurfaceMember::kSlopeX, c.context, c.cache, c.agent, c.reading);
      break;
    case 3:
      groundChannel(SurfaceMember::kSlopeZ, c.context, c.cache, c.agent, c.reading);
      break;
    case 4: {
      const std::vector<std::string>* names = gatheredList(c.gathered.groundBoneNames, c.agent);
      const std::vector<MMatrix>* matrices = gatheredList(c.gathered.groundBoneMatrices, c.agent);
      if (!names || !matrices) return;
      const size_t at = static_cast<size_t>(std::find(names->begin(), names->end(), *c.keyword.argument) -
                                            names->begin());
      if (at >= names->size() || at >= matrices->size()) return;
      const MMatrix* frame = gatheredEntry(c.gathered.groundFrameInverses, c.agent);
      boneGroundHeightChannel((*matrices)[at], frame ? *frame : MMatrix::identity, c.context, c.agent, c.reading);
      break;
    }
    case 5:
      groundLevelSlopeChannel(false, c.context, c.agent, c.reading);
      break;
    case 6:
      groundLevelSlopeChannel(true, c.context, c.agent, c.reading);
      break;
    default:
      break;
  }
}

void geometryFamily(const Call& c) {
  if (c.keyword.subcode < 1 || c.keyword.subcode > 3) return;
  const MStringArray& names = c.context.geoSensorNames;
  for (unsigned int m = 0; m < names.length(); ++m) {
    if (*c.keyword.argument != names[m].asChar()) continue;
    geoChannel(static_cast<SurfaceMember>(c.keyword.subcode - 1), m, c.context, c.agent, c.reading);
    return;
  }
}

// The zone subcodes: 5 and 6 are d2d and d3d for "zone.", d3d and d2d for "zone[n]".
bool zoneMember(int32_t subcode, bool indexed, ZoneMember* member) {
  static const ZoneMember kPlain[] = {ZoneMember::kAzimuth, ZoneMember::kElevation, ZoneMember::kIn,
                                      ZoneMember::kHeight, ZoneMember::kDistance2D, ZoneMember::kDistance3D};
  static const ZoneMember kIndexed[] = {ZoneMember::kAzimuth, ZoneMember::kElevation, ZoneMember::kIn,
                                        ZoneMember::kHeight, ZoneMember::kDistance3D, ZoneMember::kDistance2D};
  if (subcode < 1 || subcode > 6) return false;
  *member = (indexed ? kIndexed : kPlain)[subcode - 1];
  return true;
}

void markerFamilies(const Call& c) {
  const Keyword& k = c.keyword;
  ZoneMember zone;
  switch (k.category) {
    case Category::kBoundIndexed:
      if (k.subcode == 1) boundInChannel(k.index, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kBound:
      boundInChannel(kAnyMarkerId, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kSpotIndexed:
      if (k.subcode >= 1 && k.subcode <= 3) {
        spotChannel(static_cast<SpotMember>(k.subcode - 1), k.index, c.context, c.cache, c.agent, c.reading);
      }
      break;
    case Category::kSpotX:
      spotChannel(SpotMember::kAzimuth, kAnyMarkerId, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kSpotY:
      spotChannel(SpotMember::kElevation, kAnyMarkerId, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kSpotD:
      spotChannel(SpotMember::kDistance, kAnyMarkerId, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kZoneIndexed:
      if (zoneMember(k.subcode, true, &zone)) zoneChannel(zone, k.index, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kZone:
      if (zoneMember(k.subcode, false, &zone)) {
        zoneChannel(zone, kAnyMarkerId, c.context, c.cache, c.agent, c.reading);
      }
      break;
    default:
      break;
  }
}

// The road subcodes: "road." names flow, x, ox; "road[n]." x, ox, flow.
bool roadMember(int32_t subcode, bool indexed, RoadMember* member) {
  static const RoadMember kPlain[] = {RoadMember::kFlow, RoadMember::kX, RoadMember::kOx};
  static const RoadMember kIndexed[] = {RoadMember::kX, RoadMember::kOx, RoadMember::kFlow};
  if (subcode < 1 || subcode > 3) return false;
  *member = (indexed ? kIndexed : kPlain)[subcode - 1];
  return true;
}

void curveFamilies(const Call& c) {
  const Keyword& k = c.keyword;
  const bool indexed = k.category == Category::kRoadIndexed || k.category == Category::kReverseRoadIndexed ||
                       k.category == Category::kPathIndexed;
  const int id = indexed ? k.index : kAnyCurveId;
  switch (k.category) {
    case Category::kRoad:
    case Category::kRoadIndexed:
    case Category::kReverseRoad:
    case Category::kReverseRoadIndexed: {
      const bool reverse = k.category == Category::kReverseRoad || k.category == Category::kReverseRoadIndexed;
      RoadMember member;
      if (roadMember(k.subcode, indexed, &member)) {
        roadChannel(member, reverse ? RoadDirection::kReverse : RoadDirection::kAlong, id, c.context, c.cache, c.agent,
                    c.reading);
      }
      break;
    }
    case Category::kPath:
    case Category::kPathIndexed:
      if (k.subcode == 1 || k.subcode == 2) {
        pathChannel(k.subcode == 1 ? PathMember::kHeading : PathMember::kElevation, id, c.context, c.cache, c.agent,
                    c.reading);
      }
      break;
    default:
      break;
  }
}

void forceFamilies(const Call& c) {
  const Keyword& k = c.keyword;
  static const ForceMember kMembers[] = {ForceMember::kAzimuth, ForceMember::kElevation, ForceMember::kStrength};
  switch (k.category) {
    case Category::kWindOx:
      forceChannel(ForceSource::kWind, ForceMember::kAzimuth, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kWindOy:
      forceChannel(ForceSource::kWind, ForceMember::kElevation, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kWindA:
      forceChannel(ForceSource::kWind, ForceMember::kStrength, c.context, c.cache, c.agent, c.reading);
      break;
    case Category::kField:
    case Category::kFluid:
      if (k.subcode >= 1 && k.subcode <= 3) {
        forceChannel(k.category == Category::kField ? ForceSource::kField : ForceSource::kFluid,
                     kMembers[k.subcode - 1], c.context, c.cache, c.agent, c.reading);
      }
      break;
    default:
      break;
  }
}

void contactFamilies(const Call& c) {
  const Keyword& k = c.keyword;
  switch (k.category) {
    case Category::kRiCollide:
    case Category::kRiCollideAny:
    case Category::kCollide:
    case Category::kCollideAny:
      collisionChannel(ContactKind::kAny, *k.argument, c.context, c.gathered, c.agent, c.reading);
      break;
    case Category::kRiCollideAt:
    case Category::kCollideAt:
      if (k.subcode == 1) collisionChannel(ContactKind::kAt, *k.argument, c.context, c.gathered, c.agent, c.reading);
      break;
    case Category::kRiCollideBy:
    case Category::kCollideBy:
      if (k.subcode == 1) collisionChannel(ContactKind::kBy, *k.argument, c.context, c.gathered, c.agent, c.reading);
      break;
    case Category::kRbdCollide:
      emitterHitChannel(c.context, c.gathered, c.agent, c.reading);
      break;
    case Category::kBombIn:
      bombChannel(c.context, c.agent, c.reading);
      break;
    default:
      break;
  }
}

// "noise.": subcodes 1, 2 by agent; 3, 4 gathered; 5 to 10 by time (numbers: none, a and b, a).
void noiseFamily(const Call& c) {
  const Keyword& k = c.keyword;
  const float t = c.context.currentTime;
  switch (k.subcode) {
    case 1:
      c.push(noiseIdValue(c.agent, 0.0f));
      break;
    case 2:
      c.push(noiseIdValue(c.agent, k.a));
      break;
    case 3:
    case 4:
      c.pushGathered(c.gathered.noiseValues);
      break;
    case 5:
      c.push(noiseTimeValue(t, 0.0f, 1.0f));
      break;
    case 6:
      c.push(noiseTimeValue(t, k.a, k.b));
      break;
    case 7:
      c.push(noiseTimeValue(t, k.a, 1.0f));
      break;
    case 8:
      c.push(noiseAgentTimeValue(t, c.agent, 0.0f, 1.0f));
      break;
    case 9:
      c.push(noiseAgentTimeValue(t, c.agent, k.a, k.b));
      break;
    case 10:
      c.push(noiseAgentTimeValue(t, c.agent, k.a, 1.0f));
      break;
    default:
      break;
  }
}

// "timer": subcodes 1 to 6 per agent, 7 to 12 shared; in each run of six the first three ping-pong,
// and within three the numbers are none, (offset, rate), (offset).
void timerFamily(const Call& c) {
  const Keyword& k = c.keyword;
  if (k.subcode < 1 || k.subcode > 12) return;
  const int form = (k.subcode - 1) % 3;
  const float offset = form == 0 ? 0.0f : k.a;
  const float rate = form == 1 ? k.b : 1.0f;
  const bool pingPong = (k.subcode - 1) % 6 < 3;
  const float t = c.context.currentTime;
  c.push(k.subcode <= 6 ? agentTimerValue(t, c.agent, pingPong, offset, rate) : timerValue(t, pingPong, offset, rate));
}

void dispatch(const Call& c) {
  const Keyword& k = c.keyword;
  const SensorGatherBuffers& g = c.gathered;
  MasterMember member;
  switch (k.category) {
    case Category::kSound:
      soundFamily(c);
      break;
    case Category::kVision:
      if (k.subcode >= 1 && k.subcode <= 4) {
        visionChannel(static_cast<VisionMember>(k.subcode - 1), c.context, c.cache, c.agent, c.reading, c.vision,
                      c.decision, c.input);
      }
      break;
    case Category::kMaster:
      if (masterMember(k.subcode, &member) && hasMaster(c)) {
        masterChannel(member, c.context, g, c.agent, c.reading);
      }
      break;
    case Category::kFormationTarget:
      if (masterMember(k.subcode, &member)) formationTargetChannel(member, c.context, g, c.agent, c.reading);
      break;
    case Category::kLean:
      // The height component of the agent's x, y or z axis.
      if (k.subcode >= 1 && k.subcode <= 3) c.push(static_cast<float>(c.agentMatrix()[k.subcode - 1][1]));
      break;
    case Category::kTx:
      velocityChannel(c, g.agentVelocities, 0, kFramesPerSecond);
      break;
    case Category::kTy:
      velocityChannel(c, g.agentVelocities, 1, kFramesPerSecond);
      break;
    case Category::kTz:
      velocityChannel(c, g.agentVelocities, 2, kFramesPerSecond);
      break;
    case Category::kRx:
      velocityChannel(c, g.rotationRates, 0, kRadiansToDegreesF * kFramesPerSecond);
      break;
    case Category::kRy:
      velocityChannel(c, g.rotationRates, 1, kRadiansToDegreesF * kFramesPerSecond);
      break;
    case Category::kRz:
      velocityChannel(c, g.rotationRates, 2, kRadiansToDegreesF * kFramesPerSecond);
      break;
    case Category::kActionGroup:
      // A group input without a name has nothing to compare.
      if (k.subcode == 0 && !k.argument->empty()) {
        if (const std::string* group = gatheredEntry(g.actionGroupNames, c.agent)) {
          c.push(*group == *k.argument ? kSensorTrue : 0.0f);
        }
      }
      break;
    case Category::kTraffic:
    case Category::kTrafficIndexed:
      trafficChannel(c);
      break;
    case Category::kGround:
      groundFamily(c);
      break;
    case Category::kGeometry:
      geometryFamily(c);
      break;
    case Category::kScript:
      if (k.subcode == 1 || k.subcode == 2) pushNamed(c, g.scriptTexts, g.scriptResults);
      break;
    case Category::kNoise:
      noiseFamily(c);
      break;
    case Category::kTimer:
      timerFamily(c);
      break;
    case Category::kSine:
      sineChannel(c);
      break;
    case Category::kId: {
      const std::vector<int32_t>* ids[] = {&g.agentIds, &g.typeIds, &g.placeIds, &g.placeAgentIds};
      if (k.subcode >= 1 && k.subcode <= 4) c.pushGathered(*ids[k.subcode - 1]);
      break;
    }
    case Category::kHp:
      c.pushGathered(g.hpValues);
      break;
    case Category::kMp:
      c.pushGathered(g.mpValues);
      break;
    case Category::kFrame:
      c.push(c.context.currentTime);
      break;
    case Category::kGoFrame:
      c.push(static_cast<float>(c.context.frameOffset));
      break;
    case Category::kSpeed:
      c.pushGathered(g.speeds);
      break;
    case Category::kPhase:
      c.pushGathered(g.phases);
      break;
    case Category::kTranslateX:
    case Category::kTranslateY:
    case Category::kTranslateZ:
      matrixChannel(c, static_cast<int>(k.category) - static_cast<int>(Category::kTranslateX));
      break;
    case Category::kRotateX:
    case Category::kRotateY:
    case Category::kRotateZ:
      matrixChannel(c, 3 + static_cast<int>(k.category) - static_cast<int>(Category::kRotateX));
      break;
    case Category::kBrainVariable:
      pushNamed(c, g.brainVarNames, g.brainVarValues);
      break;
    case Category::kAgentVariable:
      pushNamed(c, g.agentVarNames, g.agentVarValues);
      break;
    case Category::kAttribute:
      pushNamed(c, g.boneAttrNames, g.boneAttrValues);
      break;
    case Category::kText:
      if (const std::string* action = gatheredEntry(g.currentActionNames, c.agent)) {
        c.push(*action == *k.argument ? kSensorTrue : 0.0f);
      }
      break;
    default:
      markerFamilies(c);
      curveFamilies(c);
      forceFamilies(c);
      contactFamilies(c);
      break;
  }
}

}  // namespace

void dispatchSensorChannel(const CompiledDecisionData& decision, uint16_t input, const SimulationContext& context,
                           const SensorGatherBuffers& gathered, AgentSenseCache* cache, SensorReading* reading,
                           size_t agent, int16_t termPosition, int16_t groupLogic, const StepVisionIndex* vision) {
  Call call{context, gathered, cache, reading, agent, termPosition, groupLogic, vision, Keyword(), &decision, input};
  if (!readKeyword(decision, input, &call.keyword)) return;
  const bool dynamic = entryOr(context.agentDynamic, agent, 0) == 1;
  if (call.keyword.category == Category::kDynamics) {
    call.push(dynamic ? kSensorTrue : 0.0f);
    return;
  }
  // An agent in dynamics senses nothing else; a bracket keyword without a valid index names nothing.
  if (dynamic || (isIndexedFamily(call.keyword.category) && call.keyword.index == -1)) return;
  dispatch(call);
}

void SceneSensorChannel::startDecision(size_t agent) const {
  if (agent < caches_->size()) (*caches_)[agent].clearNeighbourMasks();
}

void SceneSensorChannel::read(const SensorTerm& term, SensorReading* reading) const {
  if (!term.decision || term.agent >= caches_->size()) return;
  AgentSenseCache& cache = (*caches_)[term.agent];
  cache.sensed = true;
  dispatchSensorChannel(*term.decision, term.input, context_, gathered_, &cache, reading, term.agent,
                        term.termPosition, term.groupLogic, &vision_);
}

}  // namespace throng
