#include "perception/AgentSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGeometry.h"
#include "perception/SensorKeyword.h"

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
    // A fresh mask in the storage of the last one.
    mask->clear();
    for (size_t i = 0; i < values.size(); ++i) mask->append(0);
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
  thread_local std::vector<int32_t> heard;
  heardNeighbours(context, agent, &heard);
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
  // Distances and frequencies need no frame.
  const bool framed = member != SoundMember::kDistance && member != SoundMember::kFrequency;
  const MFloatMatrix inverse = framed ? agentInverseFloatMatrix(context, agent) : MFloatMatrix();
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
        outside_(fieldTangent(static_cast<double>(half)) * 1.001),
        inside_(half > 1e-6f ? fieldTangent(std::min(static_cast<double>(half), 1.5) - 1e-6) : 0.0) {}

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

// One set of vision lists of an agent's sense cache: the seen agents in agent order, and the
// lists of their values worked out when asked.
struct SeenLists {
  MFloatPointArray& positions;
  MIntArray& colours;
  MFloatArray& x;
  MFloatArray& y;
  MFloatArray& z;
  MFloatArray& h;

  static SeenLists whole(AgentSenseCache* c) {
    return {c->seenPositions, c->seenColorIndices, c->visionX, c->visionY, c->visionZ, c->visionH};
  }
  static SeenLists nearby(AgentSenseCache* c) {
    return {c->nearSeenPositions, c->nearSeenColorIndices, c->nearX, c->nearY, c->nearZ, c->nearH};
  }
  void clearValues() {
    for (MFloatArray* list : {&x, &y, &z, &h}) list->clear();
  }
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

  // Whether the agent sees agent i, with its position and colour (and, when asked, its position
  // in the agent's frame, as `angle` works it out). Its angles are worked out only where the plain
  // tests cannot tell. `inside`: an index found i plainly inside the field, so only who i is
  // decides.
  bool sees(size_t i, bool inside, MFloatPoint* there, int* colour, MFloatVector* inFrame = nullptr) const {
    if (i == agent_ || entryOr(context_.agentMuteVision, i, 0) == 1) return false;
    *colour = entryOr(context_.agentColorIndices, i, 0);
    if (*colour == -1 || !sameSpace(objectAt(context_.agentSpaces, i), space_)) return false;
    *there = positionOf(context_, i);
    if (inside && !inFrame) return true;
    const MFloatVector local(pointInFrame(*there, inverse_));
    if (inFrame) *inFrame = local;
    if (inside) return true;
    const FieldAngle::Side across = azimuth_.side(local.x, local.z);
    const FieldAngle::Side upward = elevation_.side(local.y, local.z);
    if (across == FieldAngle::kOutside || upward == FieldAngle::kOutside) return false;
    if (across == FieldAngle::kUnsure && std::fabs(signedAzimuth(local)) > azimuth_.half()) return false;
    if (upward == FieldAngle::kUnsure && std::fabs(signedElevation(local)) > elevation_.half()) return false;
    return true;
  }

  // Writes agent i at place `seen` of the lists' positions and colours (or appends it when they
  // are not that long), and counts it, when the agent sees it. The ".x" and ".y" lists work the
  // angles out again from the seen positions when they are asked for.
  void look(size_t i, bool inside, SeenLists* lists, unsigned int* seen) const {
    MFloatPoint there;
    int colour = 0;
    if (!sees(i, inside, &there, &colour)) return;
    if (*seen < lists->positions.length()) {
      lists->positions[*seen] = there;
      lists->colours[*seen] = colour;
    } else {
      lists->positions.append(there);
      lists->colours.append(colour);
    }
    ++*seen;
  }

  // The signed azimuth or elevation of a seen position.
  float angle(bool azimuth, const MFloatPoint& there) const {
    return angleInFrame(azimuth, pointInFrame(there, inverse_));
  }
  static float angleInFrame(bool azimuth, const MFloatVector& local) {
    return azimuth ? signedAzimuth(local) : signedElevation(local);
  }

  // The ".x" (azimuth) or ".y" (elevation) list of the seen agents.
  void angles(bool azimuth, SeenLists* lists) const {
    MFloatArray& list = azimuth ? lists->x : lists->y;
    list.setLength(lists->positions.length());
    for (unsigned int k = 0; k < lists->positions.length(); ++k) list[k] = angle(azimuth, lists->positions[k]);
  }

  size_t agent() const { return agent_; }

 private:
  const SimulationContext& context_;
  size_t agent_;
  MFloatMatrix inverse_;
  const MObject& space_;
  FieldAngle azimuth_, elevation_;
};

// Gives the lists room for `n` seen agents, or cuts them to it.
void sizeSeenLists(size_t n, SeenLists* lists) {
  lists->positions.setLength(static_cast<unsigned int>(n));
  lists->colours.setLength(static_cast<unsigned int>(n));
}

// The vision lists of the agents in the field of view, once per step; false when nobody is seen.
// With an index only the agents it does not rule out are tested, in the same (index) order.
bool gatherSeen(const SimulationContext& context, const VisionIndex* index, AgentSenseCache* cache, size_t agent) {
  if (cache->nothingSeen) return false;
  if (cache->seenPositions.length() > 0) return true;
  const SeeingAgent seeing(context, agent);
  SeenLists lists = SeenLists::whole(cache);
  const size_t count = context.agentPositions.length();
  unsigned int seen = 0;
  if (index && index->agentCount() == count) {
    thread_local VisionScratch scratch;
    thread_local std::vector<int32_t> candidates;
    thread_local std::vector<uint8_t> inside;
    index->candidates(seeing.field(), &scratch, &candidates, &inside);
    // Room for the candidates (most are seen; a few thousand at most, as a field that culls
    // nothing would ask room for the whole crowd), cut to those seen after.
    sizeSeenLists(std::min<size_t>(candidates.size(), 4096), &lists);
    for (size_t k = 0; k < candidates.size(); ++k) {
      seeing.look(static_cast<size_t>(candidates[k]), inside[k] != 0, &lists, &seen);
    }
  } else {
    for (size_t i = 0; i < count; ++i) seeing.look(i, false, &lists, &seen);
  }
  sizeSeenLists(seen, &lists);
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
void maskedAngles(bool azimuth, const SeeingAgent& seeing, const SeenLists& lists, AgentSenseCache* cache,
                  SensorReading* reading) {
  float lower, upper;
  maskBounds(*reading, false, &lower, &upper);
  MIntArray& mask = cache->visionMask;
  for (unsigned int k = 0; k < lists.positions.length() && k < mask.length(); ++k) {
    if (mask[k] == 1) continue;
    const float value = seeing.angle(azimuth, lists.positions[k]);
    if (value < lower || value > upper) {
      mask[k] = 1;
      continue;
    }
    reading->values.push_back(value);
  }
}

// One vision input's values from a set of seen lists, through the decision's vision mask.
void readSeenLists(VisionMember member, const SimulationContext& context, SeenLists lists, AgentSenseCache* cache,
                   size_t agent, SensorReading* reading) {
  switch (member) {
    case VisionMember::kAzimuth:
    case VisionMember::kElevation: {
      const bool azimuth = member == VisionMember::kAzimuth;
      MFloatArray& list = azimuth ? lists.x : lists.y;
      if (list.length() == 0 && cache->visionMaskReady) {
        maskedAngles(azimuth, SeeingAgent(context, agent), lists, cache, reading);
        return;
      }
      if (list.length() == 0) SeeingAgent(context, agent).angles(azimuth, &lists);
      copyInto(list, reading);
      break;
    }
    case VisionMember::kDistance:
      if (lists.z.length() == 0) {
        const MFloatPoint here = positionOf(context, agent);
        for (unsigned int k = 0; k < lists.positions.length(); ++k) {
          const MFloatPoint there = lists.positions[k];
          const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
          lists.z.append(dx * dx + dy * dy + dz * dz);
        }
      }
      copyInto(lists.z, reading);
      break;
    case VisionMember::kColour:
      if (lists.h.length() == 0) {
        for (unsigned int k = 0; k < lists.colours.length(); ++k) lists.h.append(static_cast<float>(lists.colours[k]));
      }
      copyInto(lists.h, reading);
      break;
  }
  float lower, upper;
  maskBounds(*reading, member == VisionMember::kDistance, &lower, &upper);
  applyMask(&cache->visionMask, &cache->visionMaskReady, lower, upper, reading);
}

// How far the vision inputs of a decision reach.
//
// The inputs of a decision speak of the same seen agents: each drops, from the later ones, the
// agents whose value lies outside its outer breakpoints. Once a distance input ("vision.z") has
// been read, every later vision input speaks only of agents within its outer upper breakpoint;
// those need only the seen agents near the agent. An input read before it speaks of all the seen
// agents (that the inputs before it kept), but when it takes the largest membership over them, and
// it is an angle with ordered breakpoints, what it yields is told by at most two values: one inside
// its inner breakpoints (full membership), else the largest below them and the smallest above them
// (the membership rises and falls monotonically on either side). Those are found by walking the
// index outward from the agent until a value of full membership turns up.
struct VisionReach {
  std::vector<uint16_t> inputs;  // the decision's vision inputs in the order they are read
  size_t distanceAt = 0;         // the place of the first distance input among them
  double bound = 0.0;            // its outer upper breakpoint, squared
};

// The task's reach, worked out again for every bounded input without making a list each time.
VisionReach& taskVisionReach() {
  thread_local VisionReach reach;
  reach.inputs.clear();
  reach.distanceAt = 0;
  reach.bound = 0.0;
  return reach;
}

bool visionMemberOf(const CompiledDecisionData& d, size_t b, VisionMember* member) {
  if (b >= d.inputCategory.size() || b >= d.inputSubcode.size() || b >= d.inputIndex.size() ||
      b >= d.inputNumberA.size() || b >= d.inputNumberB.size() || b >= d.inputArgument.size() ||
      b >= d.inputText.size() || 4 * b + 3 >= d.breakpoints.size()) {
    return false;  // an input the evaluation or the dispatch never reads
  }
  const int32_t subcode = d.inputSubcode[b];
  if (d.inputCategory[b] != static_cast<int32_t>(SensorCategory::kVision) || subcode < 1 || subcode > 4) return false;
  *member = static_cast<VisionMember>(subcode - 1);
  return true;
}

// The representative form above holds for the input: largest membership, ordered finite
// breakpoints, positive widths.
bool representable(const CompiledDecisionData& d, size_t b, VisionMember member) {
  if (member != VisionMember::kAzimuth && member != VisionMember::kElevation) return false;
  if (b < d.inputType.size() && d.inputType[b] == 1) return false;
  if (b >= d.riseWidth.size() || b >= d.fallWidth.size() || !(d.riseWidth[b] > 0.0f) || !(d.fallWidth[b] > 0.0f)) {
    return false;
  }
  const float* k = &d.breakpoints[4 * b];
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(k[i])) return false;
  }
  return k[0] <= k[1] && k[1] <= k[2] && k[2] <= k[3];
}

bool visionReachOf(const CompiledDecisionData& d, VisionReach* reach) {
  bool found = false;
  for (const int32_t term : d.termOrder) {
    VisionMember member;
    if (term < 0 || !visionMemberOf(d, static_cast<size_t>(term), &member)) continue;
    const size_t b = static_cast<size_t>(term);
    if (member == VisionMember::kDistance) {
      reach->distanceAt = reach->inputs.size();
      reach->bound = squaredBreakpoint(d.breakpoints[4 * b + 3], true);
      reach->inputs.push_back(static_cast<uint16_t>(b));
      found = true;
      break;
    }
    if (!representable(d, b, member)) return false;
    reach->inputs.push_back(static_cast<uint16_t>(b));
  }
  return found && reach->bound >= 0.0 && reach->bound < 1e30;
}

// The seen agents near the agent: every one within `bound` (a squared distance), in agent order.
void gatherNearSeen(const SeeingAgent& seeing, const SimulationContext& context, const VisionIndex& index,
                    double bound, AgentSenseCache* cache) {
  cache->nearBoundAsked = std::max(cache->nearBoundAsked, bound);
  if (cache->nearBound >= 0.0 && cache->nearBound >= bound) return;
  // What the agent's decisions asked for in the step before, when more: its next decisions are
  // likely to ask for it again.
  bound = std::max(bound, cache->nearBoundBefore);
  thread_local VisionScratch scratch;
  thread_local std::vector<int32_t> candidates;
  thread_local std::vector<uint8_t> inside;
  const MFloatPoint here = positionOf(context, seeing.agent());
  const float centre[3] = {here.x, here.y, here.z};
  index.candidatesWithin(seeing.field(), centre, bound, &scratch, &candidates, &inside);
  SeenLists lists = SeenLists::nearby(cache);
  lists.clearValues();
  // Emptied in their storage: each agent seen is appended.
  sizeSeenLists(0, &lists);
  unsigned int seen = 0;
  for (size_t k = 0; k < candidates.size(); ++k) {
    seeing.look(static_cast<size_t>(candidates[k]), inside[k] != 0, &lists, &seen);
  }
  sizeSeenLists(seen, &lists);
  cache->nearBound = bound;
}

// The walk of the index for representativeAngles, nearest first.
void findRepresentatives(const SeeingAgent& seeing, const SimulationContext& context, const VisionIndex& index,
                         const CompiledDecisionData& d, const VisionReach& reach, size_t place, bool azimuth,
                         const float* k, SensorReading* reading) {
  ViewField field = seeing.field();
  const float reachAngle = std::max(std::fabs(k[0]), std::fabs(k[3]));
  float& half = azimuth ? field.halfX : field.halfY;
  if (half >= 0.0f && reachAngle < half) half = reachAngle;
  const MFloatPoint here = positionOf(context, seeing.agent());
  const float centre[3] = {here.x, here.y, here.z};
  bool rising = false, falling = false, full = false;
  float below = 0.0f, above = 0.0f, core = 0.0f;
  thread_local VisionScratch scratch;
  index.visitNearestFirst(field, centre, &scratch, [&](int32_t agent, bool inside) {
    MFloatPoint there;
    MFloatVector local;
    int colour = 0;
    // Plainly inside the narrowed field is plainly inside the agent's.
    if (!seeing.sees(static_cast<size_t>(agent), inside, &there, &colour, &local)) return false;
    for (size_t p = 0; p < place; ++p) {
      const size_t e = reach.inputs[p];
      const bool earlierAzimuth = static_cast<VisionMember>(d.inputSubcode[e] - 1) == VisionMember::kAzimuth;
      const float value = SeeingAgent::angleInFrame(earlierAzimuth, local);
      if (value < d.breakpoints[4 * e] || value > d.breakpoints[4 * e + 3]) return false;
    }
    const float value = SeeingAgent::angleInFrame(azimuth, local);
    if (!(value > k[0] && value < k[3])) return false;  // no membership
    if (value >= k[1] && value <= k[2]) {
      core = value;
      full = true;
      return true;
    }
    if (value < k[1] && (!rising || value > below)) {
      below = value;
      rising = true;
    } else if (value > k[2] && (!falling || value < above)) {
      above = value;
      falling = true;
    }
    return false;
  });
  if (full) {
    reading->values.push_back(core);
    return;
  }
  if (rising) reading->values.push_back(below);
  if (falling) reading->values.push_back(above);
}

// The representative values the agent's cache keeps for the first angle input of a decision with
// these member and breakpoints, into the reading; false when it keeps none for them.
bool keptRepresentatives(const AgentSenseCache& cache, bool azimuth, const float* k, SensorReading* reading) {
  if (cache.representativeCount < 0 || cache.representativeAzimuth != azimuth) return false;
  for (int i = 0; i < 4; ++i) {
    if (!(cache.representativeBreakpoints[i] == k[i])) return false;
  }
  for (int i = 0; i < cache.representativeCount; ++i) reading->values.push_back(cache.representativeValues[i]);
  return true;
}

void keepRepresentatives(bool azimuth, const float* k, const SensorReading& reading, AgentSenseCache* cache) {
  cache->representativeCount = static_cast<int>(reading.values.size());
  cache->representativeAzimuth = azimuth;
  for (int i = 0; i < 4; ++i) cache->representativeBreakpoints[i] = k[i];
  for (size_t i = 0; i < reading.values.size() && i < 2; ++i) cache->representativeValues[i] = reading.values[i];
}

// The values that tell the membership of the angle input `reach.inputs[place]` over every seen
// agent the inputs before it keep: see VisionReach. For the first vision input of a decision they
// depend only on the agent, the angle and its breakpoints, and are kept for the agent's other
// decisions of the step.
void representativeAngles(const SeeingAgent& seeing, const SimulationContext& context, const VisionIndex& index,
                          const CompiledDecisionData& d, const VisionReach& reach, size_t place,
                          AgentSenseCache* cache, SensorReading* reading) {
  const size_t b = reach.inputs[place];
  const bool azimuth = static_cast<VisionMember>(d.inputSubcode[b] - 1) == VisionMember::kAzimuth;
  const float* k = &d.breakpoints[4 * b];
  const bool first = place == 0;
  if (first && keptRepresentatives(*cache, azimuth, k, reading)) return;
  findRepresentatives(seeing, context, index, d, reach, place, azimuth, k, reading);
  if (first) keepRepresentatives(azimuth, k, *reading, cache);
}

// A vision input of a decision that VisionReach bounds; false when it does not apply.
bool readBoundedVision(VisionMember member, const SimulationContext& context, const VisionIndex& index,
                       const CompiledDecisionData& d, uint16_t input, AgentSenseCache* cache, size_t agent,
                       SensorReading* reading) {
  VisionReach& reach = taskVisionReach();
  if (!visionReachOf(d, &reach)) return false;
  const auto at = std::find(reach.inputs.begin(), reach.inputs.end(), input);
  // Inputs read after the distance input are not listed.
  const size_t place = static_cast<size_t>(at - reach.inputs.begin());
  const SeeingAgent seeing(context, agent);
  gatherNearSeen(seeing, context, index, reach.bound, cache);
  if (place >= reach.distanceAt) {
    readSeenLists(member, context, SeenLists::nearby(cache), cache, agent, reading);
    return true;
  }
  // The mask over the near agents for the inputs after this one, then this input's own values.
  thread_local SensorReading masked;
  masked.values.clear();
  masked.k0 = reading->k0;
  masked.k3 = reading->k3;
  readSeenLists(member, context, SeenLists::nearby(cache), cache, agent, &masked);
  representativeAngles(seeing, context, index, d, reach, place, cache, reading);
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
                   SensorReading* reading, const StepVisionIndex* index, const CompiledDecisionData* decision,
                   uint16_t input) {
  if (context.firstStepFrame || entryOr(context.agentMuteVision, agent, 0) == 1) return;
  if (index && decision && index->boundsLists()) {
    const VisionIndex& built = index->get();
    if (built.agentCount() == context.agentPositions.length() &&
        readBoundedVision(member, context, built, *decision, input, cache, agent, reading)) {
      return;
    }
  }
  if (!gatherSeen(context, index ? &index->get() : nullptr, cache, agent)) return;
  readSeenLists(member, context, SeenLists::whole(cache), cache, agent, reading);
}

}  // namespace throng
