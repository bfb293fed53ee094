#pragma once
/// HrdAgent, the node of one simulated agent: a locator that the placement command creates, one
/// per agent, and that every other part finds by walking the scene by type. Its attributes hold
/// the few per-agent settings that placement, the solver and the drawing read, and the 27 message
/// attributes through which every request reaches the agent (core/Messages.h). None of them is
/// stored with the scene: what makes an agent an individual (skeleton, vitals, playback) lives in
/// the node object.

#include "core/AttributeTable.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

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

class HrdAgent : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140865;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdAgent"

  HrdAgent();
  ~HrdAgent() override;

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

  /// The two corners of the agent type's bound box, in the agent's object space, captured when
  /// the agent is constructed. Both are the origin for an agent constructed without a type.
  void setTypeBounds(const float first[3], const float second[3]);
  /// The scale the agent was last seen with: 1 until the agent answers `_PlaceInitMsg` (or is
  /// drawn), then the value of `agentScale` it read at that time.
  float scale() const { return scale_; }

 protected:
  /// Answers one request. Called by compute() for every message but the entry message.
  virtual void answerMessage(AgentMessage message, MDataBlock& block);

 private:
  float boundFirst_[3] = {0.0f, 0.0f, 0.0f};
  float boundSecond_[3] = {0.0f, 0.0f, 0.0f};
  float scale_ = 1.0f;
};

}  // namespace throng
