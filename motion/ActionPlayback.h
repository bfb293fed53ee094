#pragma once
/// Action playback of one agent, as its `_SetPoseMsg` runs it every solved frame: the choice of
/// what to play (the first pose, the open transition, the type's sequence or story, a final
/// action, the decisions' target, a heard teller's action, the transition search), the playback
/// step of motion/PlaybackStep.h over the agent's actions, the blend actions that the decisions
/// asked for, and the single poses that sample a clip, move the agent by the clip's root motion,
/// let the inverse kinematics adjust the frame and set or blend the bones.
///
/// Reads the step's AgentActionState (actionStateMailbox) and SimulationContext
/// (currentSimulationContext); main thread only, one agent at a time.

#include "core/Mailboxes.h"
#include "motion/BlendWeights.h"
#include "motion/PoseBlend.h"

#include <maya/MObject.h>

#include <cstdint>
#include <vector>

namespace throng {

struct ActionClipCache;
class AgentTransformEdit;
class HrdAgent;

/// The bone writes of the poses of a step, held back while poseQueueMailbox holds the queue: each
/// pose still reads and moves the host at its pull (the clip, the settings, the agent's transform)
/// in agent order, and only its host-free part, setting or blending the agent's own bones from
/// the clip, waits. The sender must make sure that nothing reads a queued agent's bones before
/// run(): poses that read them (inverse kinematics, the inverse scale of a scaled cache) first
/// run that agent's queued writes themselves. Every pose of one agent runs in its queued order, so
/// the bones end as the poses made at their pulls would leave them.
class PoseQueue {
 public:
  /// One pose's bone write, kept small (a crowd's queue is written and read once a step): the
  /// clip and its two frames by number, their rotations as the pull worked them out, and the
  /// mode's numbers. run() makes the slots, frames and mode of poseBones from them.
  struct Pose {
    HrdAgent* agent = nullptr;
    const ActionClipCache* clip = nullptr;
    const PoseQuaternion* rotations[2] = {nullptr, nullptr};  ///< of frames[0] and frames[1]
    const std::vector<unsigned char>* blendList = nullptr;
    int32_t frames[2] = {0, 0};
    int32_t slotCount = 0;
    float fraction = 0.0f;
    float weight = 1.0f;
    float factor = 0.0f;
    float partialFactor = 0.0f;
    bool twoFrames = false;
    bool additive = false;
    bool useFactor = false;
    bool partial = false;
    bool withScale = false;
  };

  void add(const Pose& pose);
  /// Runs the queued poses of `agent` now, in their order.
  void runAgent(HrdAgent* agent);
  /// Runs every queued pose, spread over the host's thread pool when `parallel` (one agent's poses
  /// stay on one task), and empties the queue.
  void run(bool parallel);
  size_t size() const { return poses_.size(); }
  void reserve(size_t poses) { poses_.reserve(poses); }

 private:
  std::vector<Pose> poses_;
};

/// The queue that the poses of `_SetPoseMsg` leave their bone writes in; null: they write at once.
extern Mailbox<PoseQueue> poseQueueMailbox;

/// What the sender of a `_SetPoseMsg` knows of the agent it poses: its first DAG parent as the
/// step's walk found it, while the scene still holds it (null under the world), so that the pose
/// need not ask the host for the agent's parent, and the output phase's edit of that transform
/// (motion/AgentTransformEdit.h), which the pose's root motion then moves instead of the host's
/// transform. Read only by the pose of `agent`.
struct KnownAgentTransform {
  const HrdAgent* agent = nullptr;
  const MObject* transform = nullptr;
  AgentTransformEdit* edit = nullptr;
};
extern Mailbox<const KnownAgentTransform> knownAgentTransformMailbox;

/// The answer to `_SetPoseMsg`, with `agentScale` the agent's `agentScale`. Does nothing without an
/// action state and a context of the step, for an agent type the context does not hold, or while
/// the agent's ragdoll drives it. A pose that plays on or starts a transition ends by clearing the
/// heard request and, with `cacheScaleFlag`, handing the inverse scales down the bones; a held
/// final action, an empty story choice and a path search that finds nothing to go to (no path, or
/// one that starts with the current action) skip that end.
void answerSetPose(HrdAgent* agent, float agentScale);

/// One pose of `action` on `agent`: samples the clip at the agent's frame plus the pose's offset,
/// moves the agent's transform (its first DAG parent) by the clip's root motion x rate x weight in
/// its own space (the translation also x `agentScale`; partial poses do not move it), runs the
/// action's inverse kinematics on copies of the sampled frames and sets or blends the bones. An
/// action that holds no frames poses nothing.
void applyActionPose(HrdAgent* agent, const MObject& action, const PlannedPose& pose, float agentScale);

}  // namespace throng
