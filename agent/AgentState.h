#pragma once
/// The agent's runtime records beside its skeleton: action playback, the story it follows, what it
/// told and heard, its measured movement, and what the channel requests store in it (crossroad, uv pin, rigid-body hit, brain variables). All of it is
/// held in memory by the agent node and starts from the values below at construction.

#include "agent/BoneNode.h"
#include "agent/PlaybackState.h"

#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include <cstdint>
#include <vector>

namespace throng {

/// Action playback (agent/PlaybackState.h for the frame state, which motion/PlaybackStep.h moves on):
/// the actions being played and the blends of the current frame. Held in memory only; the
/// construction leaves no action and frame 0.
struct AgentPlayback : PlaybackState {
  MObject currentActionNode;       ///< null until the agent's first pose
  MObject nextActionNode;          ///< the action the running or starting transition leads into
  MObjectArray frameBlendActions;  ///< full blend actions used in the current frame
  MFloatArray frameBlendWeights;   ///< their request weights
  /// The bones' pose values in pose order (root first, then pre-order), for the poses, and the
  /// bones themselves in the same order (for their names); made on first need. Pointers only: a
  /// crowd's poses read the first list of every agent each step.
  std::vector<BonePose*> poseBones;
  std::vector<const BoneNode*> poseBoneNodes;
  const BoneNode* poseBonesRoot = nullptr;  ///< the root poseBones was made for
  uint32_t queuedPoses = 0;                 ///< bone writes of this agent waiting in a PoseQueue
};

/// The story the agent plays (play-list position and story position are the playback's
/// actionPlayCount and storyStepCount).
struct AgentStoryState {
  int16_t storyIndex = -1;    ///< in the type's story table; -1: none
  int16_t lastStepIndex = 0;  ///< the story's last play-list position
  unsigned char interruptible = 1;
  unsigned char storyMode = 0;     ///< the last pose followed the story
  unsigned char sequenceMode = 0;  ///< the last pose followed the type's action sequence
};

/// What the agent told (channel code 18) and what it heard from a teller (code 20).
struct AgentTellRecord {
  float tellTime = 0.0f;
  int16_t tellId = -1;
  MObject tellAction;        ///< the first action downstream of the teller's current action
  MObject tellTarget;        ///< the same of its target action
  unsigned char hearer = 0;  ///< set by a hear request, cleared at the end of the next pose
  float heardFrame = 0.0f;   ///< the teller's frame
};

/// The agent's movement as physics measures it between steps.
struct AgentMotionTrack {
  /// lastWorldTranslation before the first translation was recorded.
  static constexpr float kNoTranslationYet = -9999.0f;

  float motionChange[3] = {0.0f, 0.0f, 0.0f};  ///< world translation change over the last step
  float lastWorldTranslation[3] = {kNoTranslationYet, kNoTranslationYet, kNoTranslationYet};
  /// A change has been measured: two translations were recorded. Until then the change reads 0.
  bool measured = false;

  /// Records this step's world translation and the change since the last one. Writers go
  /// through here; the channel requests answer motionChange only once `measured` is set.
  void recordWorldTranslation(const float translation[3]);
};

/// The crossroad the agent is crossing (channel code 21).
struct AgentCrossroadRecord {
  unsigned char present = 0;
  MObject crossroad;
  MIntArray values;  ///< appended by each attach: the socket, then the lane
};

/// Where the agent is pinned on a mesh by uv (channel code 29).
struct AgentUvPin {
  unsigned char pinned = 0;
  MObject mesh;
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t faces[2] = {0, 0};
};

/// The last rigid body that hit the agent (channel code 8), used when its dynamics switch on.
struct AgentRigidBodyHit {
  unsigned char hit = 0;
  const void* body = nullptr;               ///< the emitter's record of the body (hitBodyRecord)
  float direction[3] = {0.0f, 0.0f, 0.0f};  ///< unit length (the hit vector itself when zero)
  float magnitude = 0.0f;
  unsigned char pending = 0;
};

/// The brain variables ("bv:" outputs and sensors), by name.
struct AgentBrainVariables {
  MStringArray names;
  MFloatArray values;
};

/// What channel requests store in the agent.
struct AgentChannelRecords {
  AgentCrossroadRecord crossroad;
  AgentUvPin uvPin;
  AgentRigidBodyHit rigidBodyHit;
  AgentBrainVariables brainVariables;
};

}  // namespace throng
