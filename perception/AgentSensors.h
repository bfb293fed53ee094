#pragma once
// The sensors that tell an agent where other agents are: its master ("master."), its formation
// target point ("ftp."), the agents it hears ("sound.") and the agents it sees ("vision.").
//
// They run in the decision tasks: each reads the step's context and gathered buffers and writes
// only the sensing agent's sense cache and the term's reading. The sound and vision members build
// their lists once per agent and step in the cache and copy them for every later input; the
// neighbour masks make the sound (or vision) inputs of one decision speak of the same agents: an
// agent that fails one input is dropped from the later ones of that decision. Nothing is sensed
// on the first step frame, by a muted agent, or (for the compiled "sound." keywords) from muted
// neighbours or agents of another space.

#include "perception/SensorChannel.h"
#include "perception/VisionCulling.h"

#include <cstddef>
#include <mutex>

namespace throng {

struct AgentSenseCache;
struct SensorGatherBuffers;
struct SimulationContext;

/// The members of the master, formation-target, sound and vision families.
enum class MasterMember { kAzimuth, kDistance, kElevation };
enum class SoundMember { kDistance, kAzimuth, kElevation, kFacingAzimuth, kFacingElevation, kFrequency };
enum class VisionMember { kAzimuth, kElevation, kDistance, kColour };

/// "master.x", "master.d", "master.y": the master's place (the translation of the gathered master
/// matrix) seen from the agent: signed azimuth, distance, signed elevation. The caller has checked
/// that the agent has a master.
void masterChannel(MasterMember member, const SimulationContext& context, const SensorGatherBuffers& gathered,
                   size_t agent, SensorReading* reading);

/// "ftp.x", "ftp.d", "ftp.y": the agent's formation target point, when it has one in a formation
/// the step gathered.
void formationTargetChannel(MasterMember member, const SimulationContext& context,
                            const SensorGatherBuffers& gathered, size_t agent, SensorReading* reading);

/// "sound.d" (squared distances), "sound.x", "sound.y", "sound.ox", "sound.oy", "sound.f": one
/// value per heard neighbour, through the decision's sound mask.
void soundChannel(SoundMember member, const SimulationContext& context, const SensorGatherBuffers& gathered,
                  AgentSenseCache* cache, size_t agent, int16_t termPosition, int16_t groupLogic,
                  SensorReading* reading);

/// "sound.spx", "sound.spy", "sound.spz" (axis 0, 1, 2): per heard neighbour its velocity relative
/// to the agent along the axis of the agent's frame, per second, positive while it closes in;
/// through the sound mask.
void soundClosingSpeedChannel(int axis, const SimulationContext& context, const SensorGatherBuffers& gathered,
                              AgentSenseCache* cache, size_t agent, int16_t termPosition, int16_t groupLogic,
                              SensorReading* reading);

/// The index of the agents that can be seen (not muted, colour index not -1) over the positions
/// of one step's context, built when a vision input first asks for it (once, whichever decision
/// task asks first; the others wait). The context must outlive it and not change while it is used.
class StepVisionIndex {
 public:
  /// `boundLists`: the decisions whose vision inputs a distance input bounds read only the seen
  /// agents that can change their result (see visionChannel); off, every seen list is whole.
  explicit StepVisionIndex(const SimulationContext& context, bool boundLists = true)
      : context_(context), boundLists_(boundLists) {}
  const VisionIndex& get() const;
  bool boundsLists() const { return boundLists_; }

 private:
  const SimulationContext& context_;
  bool boundLists_;
  mutable std::once_flag built_;
  mutable VisionIndex index_;
};

/// "vision.x", "vision.y", "vision.z" (squared distances), "vision.h" (colour index): one value
/// per seen agent, in agent order, through the decision's vision mask. An agent sees every other
/// agent of its space inside its field of view, at any distance, unless that agent is unseen
/// (`muteVision`) or has colour index -1. With `index` (of this context) the agents it rules out
/// are not tested, which changes no list; without it every agent is.
///
/// With `index` and the term's `decision` and `input`, a decision whose vision inputs read before
/// its first "vision.z" input are all angles taking the largest membership reads only what can
/// change its memberships: the inputs from the distance input on get the lists of the seen agents
/// within its outer upper breakpoint, and the angles before it get the one or two values that
/// tell their membership (so their values are not the whole list, but their membership and the
/// decision's result are the same).
void visionChannel(VisionMember member, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                   SensorReading* reading, const StepVisionIndex* index = nullptr,
                   const CompiledDecisionData* decision = nullptr, uint16_t input = 0);

}  // namespace throng
