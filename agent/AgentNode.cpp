/*
 * Implements the agent's scene node: its attributes, its construction from the creation template,
 * and the routing of messages. Pulling a message plug makes the host call compute, which finds the
 * message by its plug and runs the answer for its side effects. Three messages can also be
 * answered by a direct call that bypasses the host, and both routes share the marks that stop a
 * pose or channel answer from starting itself again. Attributes are found by position, so the row
 * table has to follow the order of the two enums.
 */
#include "agent/AgentNode.h"

#include "agent/AgentMessages.h"
#include "agent/AgentRecords.h"
#include "agent/AgentServices.h"
#include "agent/SkeletonBuild.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Prefetch.h"
#include "core/Random.h"
#include "core/SlotPool.h"

#include <maya/MDagModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <new>
#include <typeinfo>

namespace throng {
namespace {

using T = AttrType;

// No agent attribute is stored with the scene.
constexpr unsigned kSetting = kNotStored;
constexpr unsigned kHiddenSetting = kNotStored | kHidden;
constexpr unsigned kShown = kNotStored | kChannelBox;
constexpr unsigned kMessage = kNotStored | kHidden;

// The messages sit in the middle of the table: settings before kPlaceId come first, then all
// messages, then kPlaceId and what follows it.
constexpr int kSettingsBeforeMessages = static_cast<int>(AgentSetting::kPlaceId);
constexpr int kMessageCount = static_cast<int>(AgentMessage::kCount);

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kRows[] = {
    {"agentId", "agid", T::Int, 0, kSetting},
    {"tempTypeId", "tid", T::Short, 0, kSetting},
    {"currentAction", "crtact", T::Short, 0, kHiddenSetting | kMin, 0},
    {"actionPhase", "actp", T::Float, 0, kHiddenSetting},
    {"dynamic", "dyn", T::Bool, 0, kHiddenSetting},
    {"bDynamic", "bdyn", T::Bool, 0, kHiddenSetting},
    {"muteDynamic", "mdyn", T::Bool, 0, kShown},
    {"muteVision", "mvis", T::Bool, 0, kHiddenSetting},
    {"muteSound", "msnd", T::Bool, 0, kHiddenSetting},
    {"agentScale", "as", T::Float, 1.0, kShown | kMin, 0.1},
    {"agentScaleOrg", "asorg", T::Float, 1.0, kHiddenSetting | kMin, 0.1},
    {"agentData", "agt", T::Float, 0, kHiddenSetting | kArray},
    {"renderScheme", "rnd", T::Short, 0, kHiddenSetting | kArray},
    {"fMark", "mrk", T::Bool, 0, kHiddenSetting},
    {"soundRange", "sound", T::Float, 1.0, kShown},
    {"smRRatio", "smlrr", T::Float, 0.5, kSetting},
    {"boundMode", "bxmd", T::Bool, 0, kShown},
    {"soundFreq", "sndf", T::Short, 0, kShown},
    {"visionX", "vsnx", T::Short, 100, kShown | kMin | kMax, 0, 360},
    {"visionY", "vsny", T::Short, 50, kShown | kMin | kMax, 0, 360},
    {"colorIndex", "ci", T::Short, 0, kShown},
    {"startDelay", "stdly", T::Short, 0, kSetting},
    {"startGate", "stdgt", T::Short, 0, kSetting},
    {"roadProbe", "probe", T::Float, 0, kSetting},
    {"masterOf", "msof", T::Bool, 0, kSetting},
    // The messages, in the order of AgentMessage.
    {"_EntryMsg", "em", T::Bool, 0, kMessage},
    {"_SetPoseMsg", "spm", T::Bool, 0, kMessage},
    {"_InitPMsg", "ipm", T::Bool, 0, kMessage},
    {"_ResetMsg", "rm", T::Bool, 0, kMessage},
    {"_CheckCollideMsg", "ccm", T::Bool, 0, kMessage},
    {"_ActionChannelMsg", "acm", T::Bool, 0, kMessage},
    {"_KinematicDynMsg", "kdm", T::Bool, 0, kMessage},
    {"_DynOnMsg", "don", T::Bool, 0, kMessage},
    {"_BodyDynOnMsg", "bdon", T::Bool, 0, kMessage},
    {"_PartialDynOnMsg", "pdon", T::Bool, 0, kMessage},
    {"_AddForceMsg", "adfm", T::Bool, 0, kMessage},
    {"_FillClothInfo", "flci", T::Bool, 0, kMessage},
    {"_ChannelDataMsg", "chdm", T::Bool, 0, kMessage},
    {"_ResetWithDynMsg", "rwdm", T::Bool, 0, kMessage},
    {"_MatchMsg", "mchm", T::Bool, 0, kMessage},
    {"_FetchMsg", "fchm", T::Bool, 0, kMessage},
    {"_MatchADMsg", "madcm", T::Bool, 0, kMessage},
    {"_MeshDriveMsg", "mdrvm", T::Bool, 0, kMessage},
    {"_SwitchSoundVis", "soundSwitch", T::Bool, 0, kMessage},
    {"_SwitchVisionVis", "visionSwitch", T::Bool, 0, kMessage},
    {"_SwitchHPVis", "hpSwitch", T::Bool, 0, kMessage},
    {"_SwitchActVis", "actSwitch", T::Bool, 0, kMessage},
    {"_DriveOneMsg", "drone", T::Bool, 0, kMessage},
    {"_SetOneMsg", "stone", T::Bool, 0, kMessage},
    {"_JointTest", "jntTst", T::Bool, 0, kMessage},
    {"_PlaceInitMsg", "plinit", T::Bool, 0, kMessage},
    {"_FeedbackMsg", "fbmsg", T::Bool, 0, kMessage},
    // Made after the messages.
    {"placeId", "plid", T::Short, 0, kHiddenSetting},
    {"placeAgentId", "plaid", T::Int, 0, kHiddenSetting},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
// Catches a missing or surplus row, but not two rows in the wrong order: a new row has to stand at
// the position of its enumerator, or lookups return a neighbouring attribute.
static_assert(kRowCount == static_cast<int>(AgentSetting::kCount) + kMessageCount,
              "one row per setting and per message");

// Runs parallel to kRows, index for index; the entries are null until initialize has created the
// attributes.
MObject gAttributes[kRowCount];

int rowOf(AgentSetting setting) {
  const int s = static_cast<int>(setting);
  // Settings made after the messages skip over them. With 25 settings ahead of 27 messages,
  // kPlaceId is setting 25 and lands on row 52.
  return s < kSettingsBeforeMessages ? s : s + kMessageCount;
}

int rowOf(AgentMessage message) {
  return kSettingsBeforeMessages + static_cast<int>(message);
}

void toggle(unsigned char* flag) {
  *flag = *flag == 0 ? 1 : 0;
}

// Per-purpose constants of the agent's seeded draws.
constexpr float kHitPointDraw = 17.61647f;
constexpr float kMagicPointDraw = 13.61647f;

// The world counts as no group.
MObject groupOrNull(const MObject& node) {
  return node.isNull() || node.hasFn(MFn::kWorld) ? MObject() : node;
}

}  // namespace

const MTypeId HrdAgent::kTypeId(HrdAgent::kTypeIdValue);
const char* const HrdAgent::kTypeName = "HrdAgent";

HrdAgent::HrdAgent() {
  AgentCreationTemplate& source = agentCreationTemplate;
  // An agent made while the template is not armed keeps its member defaults and gets no skeleton,
  // so code that walks the bones has to cope with an empty one.
  if (source.armed == 0) return;

  fetchModeFlag = 0;
  selfCollide_ = source.selfCollideFlag;
  agentId_ = source.agentNumber;
  ragdollMaterial.bkColSKind = source.bodyCollisionKind;
  ragdollMaterial.inertiaF = source.inertiaFactor;

  // A source node of an earlier scene is gone: the agent then has no source.
  if (source.formationUsed != 0 && !source.formation.isNull()) {
    origin_.formationUsed = 1;
    origin_.formation = source.formation;
    origin_.formationPointIndex = source.formationPointIndex;
  }
  if (source.particlesUsed != 0 && !source.particles.isNull()) {
    origin_.particlesUsed = 1;
    origin_.particles = source.particles;
    origin_.particleIndex = source.particlePointIndex;
  }

  // The seed is the low half of the id, so the vitals depend on the agent's number and not on the
  // order of creation. Ids 1 and 65537 share seed 1. The two constants keep the hit point and
  // magic point draws apart although they use the same seed.
  const uint32_t seed = agentId_ & 0xffffu;
  vitals_.placedHitPoints =
      seededRandomInRange(seed, kHitPointDraw, &source.hitPointRange[0], &source.hitPointRange[1]);
  vitals_.placedMagicPoints =
      seededRandomInRange(seed, kMagicPointDraw, &source.magicPointRange[0], &source.magicPointRange[1]);
  // The placed values stay untouched during a run, and a reset copies them back over the current
  // ones.
  vitals_.hitPoints = vitals_.placedHitPoints;
  vitals_.magicPoints = vitals_.placedMagicPoints;

  cacheScaleFlag = source.enableScaleFlag;

  for (int i = 0; i < 3; ++i) {
    origin_.translate[i] = source.position[i];
    origin_.rotate[i] = source.rotation[i];
  }
  // A box needs two corners; with fewer points the bounds keep their defaults.
  if (source.boundPoints.length() >= 2) {
    const MPoint& first = source.boundPoints[0];
    const MPoint& second = source.boundPoints[1];
    const float firstCorner[3] = {static_cast<float>(first.x), static_cast<float>(first.y),
                                  static_cast<float>(first.z)};
    const float secondCorner[3] = {static_cast<float>(second.x), static_cast<float>(second.y),
                                   static_cast<float>(second.z)};
    setTypeBounds(firstCorner, secondCorner);
  }

  ragdollMaterial.friction = source.frictionValue;
  ragdollMaterial.sfriction = source.staticFrictionValue;
  ragdollMaterial.arestitution = source.restitutionValue;

  if (source.variableNames.length() != 0) {
    variables_.names = source.variableNames;
    for (float value : source.variableValues) variables_.values.append(value);
    // A second copy keeps the values as placed, apart from the ones in use.
    variables_.placedValues = variables_.values;
  }

  SkeletonBuildSettings settings;
  settings.agentId = agentId_;
  settings.hookCustomData = source.hookCustomDataFlag != 0;
  settings.usesLimits = source.usesLimits != 0;
  // Placement reads its rig once per run; an agent made otherwise reads its root joint's.
  const bool fromRig = source.rig != nullptr && source.rig->rootJoint == source.rootJoint;
  if (fromRig ? buildAgentSkeleton(*source.rig, settings, &skeleton_)
              : buildAgentSkeleton(source.rootJoint, settings, &skeleton_)) {
    // Each table gets one empty entry per bone, so a bone's index is valid in all three before any
    // ragdoll exists. If the skeleton could not be built, they stay as they were.
    const std::size_t bones = skeleton_.boneCount();
    physics_.boneBodies.assign(bones, nullptr);
    physics_.sharedBodyFlags.assign(bones, 0);
    physics_.boneJoints.assign(bones, nullptr);
  }
}

HrdAgent::~HrdAgent() {
  // No body or joint of the agent's ragdoll outlives it.
  if (const auto release = agentPhysicsServices().releaseRagdoll) release(*this, true, true);
  releaseRunArrays();
}

namespace {
constexpr size_t kAgentSlots = SlotPool::slotsPerLargePage(sizeof(HrdAgent), alignof(HrdAgent));
}  // namespace

// The three operators belong together: memory from allocatePooled has to go back through
// releasePooled with the same type and slot count, so change them as one.
void* HrdAgent::operator new(size_t size) {
  return allocatePooled<HrdAgent, kAgentSlots>(size);
}

void* HrdAgent::operator new(size_t size, const std::nothrow_t&) noexcept {
  // The operator is noexcept, so an exception leaving it would end the process. Returning null
  // instead makes the nothrow new expression in creator skip the constructor and yield null.
  try {
    return allocatePooled<HrdAgent, kAgentSlots>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The sized form receives the size of the object actually destroyed, which for a derived class can
// differ from sizeof(HrdAgent).
void HrdAgent::operator delete(void* record, size_t size) {
  releasePooled<HrdAgent, kAgentSlots>(record, size);
}

void* HrdAgent::creator() {
  // The view gathers the crowd from the first refresh after an agent is made, not only from the
  // one after its first draw; in a host without the view, the agents' draws try again.
  attachCrowdDrawToViews();
  return new (std::nothrow) HrdAgent;
}

MStatus HrdAgent::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  const int entry = rowOf(AgentMessage::kEntry);
  // The entry message affects the 26 messages after it, so dirtying the entry plug dirties them
  // all and the host calls compute again on the next pull. Without this a message already answered
  // could count as up to date. The pointer arithmetic needs kEntry to be the first message.
  return declareAffects(gAttributes[entry], gAttributes + entry + 1, kMessageCount - 1);
}

AttrTable HrdAgent::attributeTable() {
  return AttrTable(kRows);
}

// Returns a reference into the shared table, so the handle is the same for every agent and is null
// before initialize has run.
const MObject& HrdAgent::attribute(AgentSetting setting) {
  return gAttributes[rowOf(setting)];
}

const MObject& HrdAgent::attribute(AgentMessage message) {
  return gAttributes[rowOf(message)];
}

AgentMessage HrdAgent::messageOf(const MPlug& plug) {
  // Settings also end in kNone, after the search has gone through all messages.
  if (plug.isNull()) return AgentMessage::kNone;
  for (int m = 0; m < kMessageCount; ++m) {
    if (plug == gAttributes[kSettingsBeforeMessages + m]) return static_cast<AgentMessage>(m);
  }
  return AgentMessage::kNone;
}

const char* HrdAgent::messageName(AgentMessage message) {
  const int m = static_cast<int>(message);
  // The range test covers values that name no message, kCount among them, which would otherwise
  // read a setting's row or run past the table.
  if (m < 0 || m >= kMessageCount) return "";
  return kRows[kSettingsBeforeMessages + m].longName;
}

// Marks the answer of a message that may also come without its pull as under way on its agent for
// as long as it lives. Not entered when it already was: the answer is asking for itself, which the
// host answers at once for a pull of the plug it is computing, and so must the answer without pull.
class AnswerUnderWay {
 public:
  AnswerUnderWay(HrdAgent* agent, AgentMessage message) : agent_(agent), bit_(bitOf(message)) {
    // Remembers whether the bit was clear beforehand. An inner instance finds it set, reports that
    // it did not enter, and leaves the clearing to the outer one; otherwise the mark would vanish
    // while the outer answer still runs.
    entered_ = (agent->answering_ & bit_) == 0;
    agent->answering_ = static_cast<unsigned char>(agent->answering_ | bit_);
  }
  ~AnswerUnderWay() {
    if (entered_) agent_->answering_ = static_cast<unsigned char>(agent_->answering_ & ~bit_);
  }
  AnswerUnderWay(const AnswerUnderWay&) = delete;
  AnswerUnderWay& operator=(const AnswerUnderWay&) = delete;
  bool entered() const { return entered_; }

 private:
  static unsigned char bitOf(AgentMessage message) {
    // Just these two messages have a mark. The others get 0, which tests as clear and sets
    // nothing, so they are entered every time.
    return message == AgentMessage::kSetPose ? 1 : message == AgentMessage::kChannelData ? 2 : 0;
  }
  HrdAgent* agent_;
  unsigned char bit_;
  bool entered_ = true;
};

MStatus HrdAgent::compute(const MPlug& plug, MDataBlock& block) {
  const AgentMessage message = messageOf(plug);
  // Success without work: the entry plug exists to dirty the others, and any other plug is not a
  // message.
  if (message == AgentMessage::kNone || message == AgentMessage::kEntry) return MS::kSuccess;
  const AnswerUnderWay underWay(this, message);
  // A nested pull of the same pose or channel message falls through here and still reports
  // success, so the outer answer carries on undisturbed.
  if (underWay.entered()) answerMessage(message, block);
  return MS::kSuccess;
}

// False means that nothing was done and the caller has to pull the plug instead; true means the
// message is dealt with.
bool HrdAgent::answerWithoutPull(AgentMessage message) {
  if (message != AgentMessage::kSetPose && message != AgentMessage::kChannelData &&
      message != AgentMessage::kKinematicDyn)
    return false;
  // A derived class may have its own compute, and a message plug with an incoming connection needs
  // the host to evaluate what drives it. Both go through a real pull.
  if (pullsOnly_ || typeid(*this) != typeid(HrdAgent)) return false;
  const AnswerUnderWay underWay(this, message);
  // The same answer is already running further up the stack. Reporting it as answered keeps the
  // caller from adding a pull on top.
  if (!underWay.entered()) return true;
  // The kinematic answer needs no settings. The motion messages take the kept scale here, because
  // without a pull there is no data block to read it from.
  if (message == AgentMessage::kKinematicDyn)
    answerKinematicDynamics(*this);
  else
    answerMotionMessage(message, keptScale());
  return true;
}

// Both routes meet here and differ just in where the scale comes from. The channel service is
// handed the mailbox's content as it is, which is null when no sender posted a request.
void HrdAgent::answerMotionMessage(AgentMessage message, float agentScale) {
  const AgentMotionServices& motion = agentMotionServices();
  if (message == AgentMessage::kSetPose) {
    if (motion.answerSetPose) motion.answerSetPose(this, agentScale);
  } else if (motion.applyChannelData) {
    motion.applyChannelData(this, channelDataMailbox.get(), agentScale);
  }
}

bool answerAgentMessageWithoutPull(const MObject& node, AgentMessage message) {
  if (node.isNull()) return false;
  const MFnDependencyNode fn(node);
  // Has to come before the cast below, which is valid for this class alone. A node registered
  // under another type id is turned down, and the caller falls back to a pull.
  if (fn.typeId() != HrdAgent::kTypeId) return false;
  auto* agent = static_cast<HrdAgent*>(fn.userNode());
  return agent != nullptr && agent->answerWithoutPull(message);
}

void HrdAgent::prefetchStepRecords() const {
  prefetchSpan(this, 128);  // the type, the skeleton's root
  prefetchSpan(&vitals_, sizeof(vitals_));
  prefetchSpan(&playback_, sizeof(playback_));
  // One span covers two members, which relies on tell_ being declared right after story_;
  // reordering the members would make the hint miss its target. The last span below leans on the
  // declaration order in the same way.
  prefetchSpan(&story_, sizeof(story_) + sizeof(tell_));
  prefetchSpan(&physics_.wholeBodyDynamic, 1);
  prefetchSpan(&stepSettings_, sizeof(stepSettings_) + 16);  // with the kept scale and the answer marks
}

MStatus HrdAgent::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
  // With asSrc false the plug is the receiving end, so something now drives this message.
  // connectionBroken leaves the mark set: once a message has been driven, the agent stays with
  // pulls.
  if (!asSrc && messageOf(plug) != AgentMessage::kNone) pullsOnly_ = true;
  // A new source can change the scale without any set on this node, so the kept value has to be
  // read afresh.
  if (plug == attribute(AgentSetting::kAgentScale)) keptScaleRead_ = false;
  return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
}

MStatus HrdAgent::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
  // The plug may hold another value once its source is gone, so the kept scale is dropped here as
  // well.
  if (plug == attribute(AgentSetting::kAgentScale)) keptScaleRead_ = false;
  return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
}

void HrdAgent::answerMessage(AgentMessage message, MDataBlock& block) {
  switch (message) {
    case AgentMessage::kSetPose:
    case AgentMessage::kChannelData:
      // A pull reads the scale from its data block, which brings a connected or animated scale up
      // to date first.
      answerMotionMessage(message, block.inputValue(attribute(AgentSetting::kAgentScale)).asFloat());
      break;
    case AgentMessage::kInitP: {
      // The group is the parent of the agent's transform, two levels above this node. On the first
      // call this records home; on later ones it can move the agent back. Without a transform a
      // null group is passed, which counts as the world.
      const MObject transform = MFnDagNode(thisMObject()).parent(0);
      keepAgentInHomeGroup(transform.isNull() ? MObject() : MFnDagNode(transform).parent(0));
      break;
    }
    case AgentMessage::kPlaceInit:
      // Copies the plug into the member that boundingBox uses; that method has no data block to
      // read from.
      scale_ = block.inputValue(attribute(AgentSetting::kAgentScale)).asFloat();
      break;
    // The draw switches are shared by every agent; the interface scripts pull these.
    case AgentMessage::kSwitchSoundVis:
      toggle(&drawSwitches[kDrawSoundRange]);
      break;
    case AgentMessage::kSwitchVisionVis:
      toggle(&drawSwitches[kDrawVisionRange]);
      break;
    case AgentMessage::kSwitchHPVis:
      toggle(&drawSwitches[kDrawHitPoints]);
      break;
    case AgentMessage::kSwitchActVis:
      toggle(&drawSwitches[kDrawActionName]);
      break;
    default:
      // Whatever touches physics, caches, meshes or the resets is answered in the other half of
      // the dispatch, which ignores messages it does not know.
      answerAgentRequest(*this, message, block);
      break;
  }
}

MBoundingBox HrdAgent::boundingBox() const {
  // Scaled in single precision, as the corners are kept.
  const float s = scale_;
  // Scales both corners about the node's origin: at scale 2, corners (-1, 0, -1) and (1, 3, 1)
  // give (-2, 0, -2) and (2, 6, 2).
  return MBoundingBox(MPoint(s * boundFirst_[0], s * boundFirst_[1], s * boundFirst_[2]),
                      MPoint(s * boundSecond_[0], s * boundSecond_[1], s * boundSecond_[2]));
}

void HrdAgent::setTypeBounds(const float first[3], const float second[3]) {
  for (int i = 0; i < 3; ++i) {
    boundFirst_[i] = first[i];
    boundSecond_[i] = second[i];
  }
}

void HrdAgent::keepAgentInHomeGroup(const MObject& group) {
  const MObject wanted = groupOrNull(group);
  // The first answer records home; so does the first after the home group was deleted.
  if (!homeGroupRecorded_ || (!homeIsWorld_ && homeGroup_.isNull())) {
    homeGroupRecorded_ = true;
    homeGroup_ = wanted;
    // Kept apart from homeGroup_, because a null group alone could mean either that home is the
    // world or that the home group is gone.
    homeIsWorld_ = wanted.isNull();
    return;
  }
  // Also holds for an agent at home in the world, where both sides are null.
  if (wanted == homeGroup_) return;
  const MObject transform = MFnDagNode(thisMObject()).parent(0);
  // An agent directly under the world has no transform of its own that could be moved.
  if (transform.isNull() || transform.hasFn(MFn::kWorld)) return;
  MDagModifier modifier;
  // A null home group makes the modifier move the transform to the world. The modifier just queues
  // the change until doIt, and it is local, so the move leaves nothing to undo.
  if (modifier.reparentNode(transform, homeGroup_)) modifier.doIt();
}

void HrdAgent::releaseRunArrays() {
  // Replacing the whole struct drops every buffer at once. Callers that still need something from
  // the cloth, such as its count, have to take it beforehand.
  cloth_ = AgentClothBuffers();
}

}  // namespace throng
