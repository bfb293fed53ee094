#pragma once
/// HrdAgent, the node of one simulated agent: a locator that the placement command creates, one
/// per agent, and that every other part finds by walking the scene by type. Its attributes hold
/// the few per-agent settings that placement, the solver and the drawing read, and the 27 message
/// attributes through which every request reaches the agent (core/Messages.h). None of them is
/// stored with the scene: what makes an agent an individual (skeleton, vitals, playback) lives in
/// the node object, set up by the constructor from the creation template
/// (core/AgentCreationTemplate.h) when placement makes the agent.

#include "agent/AgentDraw.h"
#include "agent/AgentRequests.h"
#include "agent/AgentState.h"
#include "agent/BoneNode.h"
#include "core/AttributeTable.h"

#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <new>
#include <vector>

class MDataBlock;
class MPlug;

namespace throng {

/// The message attributes of an agent, in creation order. kEntry is the entry message: it
/// affects all the others and is never a request itself.
enum class AgentMessage : int {
  kNone = -1,
  kEntry = 0,      ///< `_EntryMsg`
  kSetPose,        ///< `_SetPoseMsg`: apply the step's action state and pose
  kInitP,          ///< `_InitPMsg`: first set-up of a newly placed agent
  kReset,          ///< `_ResetMsg`
  kCheckCollide,   ///< `_CheckCollideMsg`: ground-contact check
  kActionChannel,  ///< `_ActionChannelMsg`: answer the current action node
  kKinematicDyn,   ///< `_KinematicDynMsg`
  kDynOn,          ///< `_DynOnMsg`
  kBodyDynOn,      ///< `_BodyDynOnMsg`
  kPartialDynOn,   ///< `_PartialDynOnMsg`
  kAddForce,       ///< `_AddForceMsg`
  kFillClothInfo,  ///< `_FillClothInfo`
  kChannelData,    ///< `_ChannelDataMsg`
  kResetWithDyn,   ///< `_ResetWithDynMsg`
  kMatch,          ///< `_MatchMsg`
  kFetch,          ///< `_FetchMsg`
  kMatchAD,        ///< `_MatchADMsg`
  kMeshDrive,      ///< `_MeshDriveMsg`
  kSwitchSoundVis,
  kSwitchVisionVis,
  kSwitchHPVis,
  kSwitchActVis,
  kDriveOne,   ///< `_DriveOneMsg`
  kSetOne,     ///< `_SetOneMsg`
  kJointTest,  ///< `_JointTest`
  kPlaceInit,  ///< `_PlaceInitMsg`: placement finished, capture the scale
  kFeedback,   ///< `_FeedbackMsg`
  kCount,
};

/// The settings attributes of an agent, in creation order (kPlaceId and kPlaceAgentId are made
/// after the message attributes).
enum class AgentSetting : int {
  kAgentId,
  kTempTypeId,
  kCurrentAction,
  kActionPhase,
  kDynamic,
  kBDynamic,
  kMuteDynamic,
  kMuteVision,
  kMuteSound,
  kAgentScale,
  kAgentScaleOrg,
  kAgentData,
  kRenderScheme,
  kFMark,
  kSoundRange,
  kSmRRatio,
  kBoundMode,
  kSoundFreq,
  kVisionX,
  kVisionY,
  kColorIndex,
  kStartDelay,
  kStartGate,
  kRoadProbe,
  kMasterOf,
  kPlaceId,
  kPlaceAgentId,
  kCount,
};

/// Where an agent was placed and what fed its placement.
struct AgentOrigin {
  float translate[3] = {0.0f, 0.0f, 0.0f};  ///< where the resets put the agent's transform
  float rotate[3] = {0.0f, 0.0f, 0.0f};     ///< radians
  unsigned char formationUsed = 0;          ///< placed from an HrdFormation
  MObject formation;
  int32_t formationPointIndex = -1;  ///< index of the agent within its placement
  unsigned char particlesUsed = 0;   ///< placed from a particle system
  MObject particles;
  int32_t particleIndex = -1;
};

/// Hit and magic points, drawn from the agent type's ranges with the agent id as seed.
struct AgentVitals {
  float placedHitPoints = 0.0f;
  float placedMagicPoints = 0.0f;
  float hitPoints = 0.0f;  ///< current values; the channel interface changes them
  float magicPoints = 0.0f;
  float noise = 0.0f;
  float motionChannels[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

/// The agent variables ("bv:" channels): current values and the values at placement.
struct AgentVariables {
  MStringArray names;
  MFloatArray values;
  MFloatArray placedValues;
};

/// The agent's physics objects. Bodies go by slot: the bones that have children, numbered in
/// depth-first order below the root (which has rootBody and no slot), so that a slot always names
/// the same bone; the tables have one entry per bone but the root, and the slots take the first
/// entries. The physics layer fills and releases them; the agent only sizes the tables and frees
/// them at the end.
struct AgentPhysicsTables {
  void* ragdollAggregate = nullptr;
  void* rootBody = nullptr;
  /// The body of each slot; for a bone whose box is a shape of another bone's body, that body.
  std::vector<void*> boneBodies;
  /// Per slot: 0 where the slot owns its body, else the number of its box among that body's
  /// shapes (1 or more, in creation order).
  std::vector<int32_t> sharedBodyFlags;
  std::vector<void*> boneJoints;  ///< per slot: the joint to the parent's body, or null
  /// Dynamics on the whole body (`_DynOnMsg`), on the body (`_BodyDynOnMsg`, which clears the
  /// first) and on some bones (`_PartialDynOnMsg`); cleared by the resets. While any is on the
  /// agent shows only its physics bodies.
  unsigned char wholeBodyDynamic = 0;
  unsigned char bodyDynamic = 0;
  unsigned char partialDynamic = 0;
  /// Every bone got its body for partial dynamics; cleared by the resets.
  unsigned char partialBuilt = 0;
  bool anyDynamic() const { return wholeBodyDynamic != 0 || bodyDynamic != 0 || partialDynamic != 0; }
  /// Bones that partial dynamics made dynamic, bones it detached, and the slots whose joints were
  /// detached; the physics layer fills them, the resets empty them.
  MStringArray partialBones;
  MStringArray detachedBones;
  MIntArray detachedJointBones;
  /// The last contact that a recording contact test found, until the next reset: the agent's body
  /// that touched, the direction from the touched body to it and their relative speed.
  unsigned char contactRecorded = 0;
  void* contactBody = nullptr;
  float contactDirection[3] = {0.0f, 0.0f, 0.0f};
  float contactSpeed = 0.0f;
};

/// Per-run buffers of the agent's cloth: colliders and draw buffers per cloth mesh.
struct AgentClothBuffers {
  std::vector<float> collisionSpheres;  ///< x, y, z, radius per sphere
  std::vector<int32_t> capsulePairs;    ///< two sphere indexes per capsule
  std::vector<std::vector<float>> meshPoints;
  std::vector<std::vector<float>> meshNormals;
  std::vector<std::vector<int32_t>> meshIndices;
  std::vector<int32_t> meshPointCounts;
  std::vector<int32_t> meshTriangleCounts;
  std::vector<void*> clothObjects;  ///< simulation objects, released by the physics layer
};

/// The settings a solver step reads of every agent every frame, as their plugs give them.
struct AgentStepSettings {
  int16_t startGate = 0;
  int16_t tempTypeId = 0;
  int16_t soundFreq = 0;
  int16_t visionX = 0;  ///< degrees
  int16_t visionY = 0;
  int16_t colorIndex = 0;
  float soundRange = 0.0f;
  float roadProbe = 0.0f;
  float smRRatio = 0.0f;  ///< the share of the sound range the avoidance pass keeps clear
  bool dynamic = false;
  bool muteDynamic = false;
  bool muteVision = false;
  bool muteSound = false;
  bool fMark = false;
};

/// The step settings of agent node `agent`, read through its plugs now.
AgentStepSettings readStepSettings(const MObject& agent);
/// A number that changes whenever some agent forgets the step settings it kept: while it stays
/// the same, every agent's stepSettings() gives what it gave before. Main thread.
uint64_t agentStepSettingsGeneration();

class HrdAgent : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140865;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdAgent"

  /// With the creation template armed: takes the agent's id, place, vitals, bounds, variables and
  /// source from it, publishes its physics values process-wide and builds the skeleton from its
  /// root joint (none when that joint no longer exists). Disarmed: an empty agent, no skeleton.
  HrdAgent();
  /// Frees the skeleton, the physics tables and the per-run buffers.
  ~HrdAgent() override;
  HrdAgent(const HrdAgent&) = delete;
  HrdAgent& operator=(const HrdAgent&) = delete;

  /// Agent records come from a pool of their own in slabs of a large page (core/SlotPool.h): a
  /// step reads every agent's, and a crowd's then lie on few pages, apart from the host's records.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* record, size_t size);

  /// A new agent node object (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in row order, then declares that
  /// `_EntryMsg` affects every other message. Answers the first failure.
  static MStatus initialize();
  /// One row per attribute, in creation order: 25 settings, the 27 messages, `placeId` and
  /// `placeAgentId`.
  static AttrTable attributeTable();

  /// The attribute objects of the type (null until initialize ran).
  static const MObject& attribute(AgentSetting setting);
  static const MObject& attribute(AgentMessage message);
  /// The message that a plug of an agent stands for; kNone for any other plug.
  static AgentMessage messageOf(const MPlug& plug);
  /// The long name of a message attribute ("_SetPoseMsg"); empty for kNone and kCount.
  static const char* messageName(AgentMessage message);

  /// The agent's dispatcher: a pull of a request message runs its handler. Every plug, whether a
  /// message or not, answers success, and no message is ever marked clean, so every pull runs
  /// its handler again.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  bool isBounded() const override { return true; }
  /// The agent type's bound box times the agent's scale (see scale()).
  MBoundingBox boundingBox() const override;
  /// The agent in the view (agent/AgentDraw.cpp): its bound box in bound mode; its physics bodies
  /// and cloth while dynamic; otherwise its skeleton, with the sound ring, connection lines and,
  /// by the draw switches, the labels when selected. Refreshes the drawing's values first.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;

  /// The two corners of the agent type's bound box, in the agent's object space, captured when
  /// the agent is constructed. Both are the origin for an agent constructed without a type.
  void setTypeBounds(const float first[3], const float second[3]);
  const float* typeBoundFirst() const { return boundFirst_; }
  const float* typeBoundSecond() const { return boundSecond_; }
  /// The scale the agent was last seen with: 1 until the agent answers `_PlaceInitMsg` (or is
  /// drawn), then the value of `agentScale` it read at that time.
  float scale() const { return scale_; }

  /// The agent's id (the placement's running number); 0 for an agent built without a template.
  uint32_t agentId() const { return agentId_; }
  unsigned char selfCollide() const { return selfCollide_; }
  AgentSkeleton& skeleton() { return skeleton_; }
  const AgentSkeleton& skeleton() const { return skeleton_; }
  AgentOrigin& origin() { return origin_; }
  const AgentOrigin& origin() const { return origin_; }
  AgentVitals& vitals() { return vitals_; }
  const AgentVitals& vitals() const { return vitals_; }
  AgentVariables& variables() { return variables_; }
  const AgentVariables& variables() const { return variables_; }
  AgentPlayback& playback() { return playback_; }
  const AgentPlayback& playback() const { return playback_; }
  AgentStoryState& story() { return story_; }
  const AgentStoryState& story() const { return story_; }
  AgentTellRecord& tell() { return tell_; }
  const AgentTellRecord& tell() const { return tell_; }
  AgentMotionTrack& motionTrack() { return motionTrack_; }
  const AgentMotionTrack& motionTrack() const { return motionTrack_; }
  AgentChannelRecords& channelRecords() { return channelRecords_; }
  const AgentChannelRecords& channelRecords() const { return channelRecords_; }
  AgentPhysicsTables& physicsTables() { return physics_; }
  const AgentPhysicsTables& physicsTables() const { return physics_; }
  AgentClothBuffers& clothBuffers() { return cloth_; }
  const AgentClothBuffers& clothBuffers() const { return cloth_; }
  AgentDrawValues& drawValues() { return drawValues_; }
  AgentRequestState& requests() { return requests_; }
  const AgentRequestState& requests() const { return requests_; }
  const AgentDrawValues& drawValues() const { return drawValues_; }

  /// The answer to `_InitPMsg`, with `group` the node two levels above the agent's shape (null for
  /// the world). The first call records it as the home group; a later call with another group
  /// moves the agent's transform back under the home group at once.
  void keepAgentInHomeGroup(const MObject& group);
  /// The home group; null until `_InitPMsg` was answered (or when home is the world).
  MObject homeGroup() const { return homeGroup_; }

  /// Frees the cloth colliders, the cloth draw buffers and the cloth simulation objects' slots.
  void releaseRunArrays();

  /// The agent's step settings (agent/AgentStepSettings.cpp): read through their plugs when one of
  /// them was dirtied since the last read (the host tells setDependentsDirty), else the values of
  /// that read. Main thread.
  const AgentStepSettings& stepSettings();
  /// Forgets the step settings and the scale read; for writes that reach a setting without the
  /// host's dirty propagation (the agent's own compute writing it through the data block).
  void forgetStepSettings();
  /// A dirtied step setting makes the next stepSettings() read the plugs again; a dirtied
  /// `agentScale` makes keptScale() read it again; a message plug set or dirtied (it may then be
  /// clean) leaves the agent's messages to their pulls.
  MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;

  /// `agentScale` as the data block gives it, read through its plug when it was dirtied since the
  /// last read (as stepSettings()), else the value of that read. Main thread.
  float keptScale();
  /// Answers `_SetPoseMsg`, `_ChannelDataMsg` or `_KinematicDynMsg` as a pull of its plug would,
  /// without the pull: no answer of these reads anything of the data block but `agentScale`
  /// (keptScale()). Inside its
  /// own answer it returns at once, as the host does for a pull of the plug it is computing. False,
  /// with nothing done, wherever the pull could differ: another message, a node type derived from
  /// the agent (it may answer otherwise), or a message plug that a connection fed or a value was
  /// set on (the host would copy or keep its value rather than compute).
  bool answerWithoutPull(AgentMessage message);
  /// Asks the processor for the agent's records that a solver step's outputs and pose read (its
  /// playback, story, vitals, kept settings); reads nothing, so it may be called on an agent that
  /// is gone.
  void prefetchStepRecords() const;
  /// A connection into a message plug leaves the messages to their pulls; one into `agentScale`
  /// makes keptScale() read it again.
  MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
  MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;

 protected:
  /// Answers one request. Called by compute() for every message but the entry message.
  virtual void answerMessage(AgentMessage message, MDataBlock& block);

 private:
  /// `_SetPoseMsg` or `_ChannelDataMsg` through the motion services (agent/AgentServices.h).
  void answerMotionMessage(AgentMessage message, float agentScale);

  float boundFirst_[3] = {0.0f, 0.0f, 0.0f};
  float boundSecond_[3] = {0.0f, 0.0f, 0.0f};
  float scale_ = 1.0f;

  uint32_t agentId_ = 0;
  unsigned char selfCollide_ = 0;
  AgentSkeleton skeleton_;
  AgentOrigin origin_;
  AgentVitals vitals_;
  AgentVariables variables_;
  AgentPlayback playback_;
  AgentStoryState story_;
  AgentTellRecord tell_;
  AgentMotionTrack motionTrack_;
  AgentChannelRecords channelRecords_;
  AgentPhysicsTables physics_;
  AgentClothBuffers cloth_;
  AgentDrawValues drawValues_;
  AgentRequestState requests_;
  bool homeGroupRecorded_ = false;
  bool homeIsWorld_ = false;
  MObject homeGroup_;
  AgentStepSettings stepSettings_;
  bool stepSettingsRead_ = false;
  bool keptScaleRead_ = false;
  bool pullsOnly_ = false;          ///< a message plug was fed or set: answer only through pulls
  unsigned char answering_ = 0;     ///< bits of the messages whose answer is under way
  float keptScale_ = 1.0f;
  friend class AnswerUnderWay;
};

/// answerWithoutPull() on agent node `node`; false for a null node or a node of another type.
bool answerAgentMessageWithoutPull(const MObject& node, AgentMessage message);
/// The same, on `known` where the caller knows the node's agent object (null: it does not).
inline bool answerAgentMessageWithoutPull(HrdAgent* known, const MObject& node, AgentMessage message) {
  return known != nullptr ? known->answerWithoutPull(message) : answerAgentMessageWithoutPull(node, message);
}

}  // namespace throng
