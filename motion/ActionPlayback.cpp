#include "motion/ActionPlayback.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/BoneTransforms.h"
#include "agent/SimulationContext.h"
#include "core/ArraySearch.h"
#include "core/Mailboxes.h"
#include "core/Prefetch.h"
#include "core/Random.h"
#include "motion/ActionNode.h"
#include "motion/AgentTransformEdit.h"
#include "motion/InverseKinematics.h"
#include "motion/PlaybackStep.h"
#include "motion/PoseBlend.h"
#include "motion/RootMotion.h"
#include "motion/SceneActionTables.h"

#include <maya/MAnimControl.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MThreadPool.h>
#include <maya/MTime.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace throng {
namespace {

// Per-purpose constants of the agent's seeded draws.
constexpr float kStartEntryDraw = 4.747f;
constexpr float kPathCandidateDraw = 13.7197f;

// The bones' pose values in pose order (root, then pre-order), made once per skeleton.
const std::vector<BonePose*>& poseOrder(HrdAgent* agent) {
  AgentPlayback& playback = agent->playback();
  AgentSkeleton& skeleton = agent->skeleton();
  BoneNode* root = skeleton.root.get();
  if (playback.poseBonesRoot == root && (root == nullptr || !playback.poseBones.empty()))
    return playback.poseBones;
  playback.poseBones.clear();
  playback.poseBoneNodes.clear();
  playback.poseBonesRoot = root;
  if (root == nullptr) return playback.poseBones;
  forEachBoneDepthFirst(root, 0, skeletonVisitBudget(skeleton),
                        [&playback](BoneNode& bone, const int&, int*) {
                          playback.poseBones.push_back(bone.pose.get());
                          playback.poseBoneNodes.push_back(&bone);
                          return true;
                        });
  return playback.poseBones;
}

// The mode of a planned or a queued pose, whose numbers go by the same names; the blend list is the
// caller's to set.
template <class PoseNumbers>
PoseMode poseModeOf(const PoseNumbers& pose, bool withScale) {
  PoseMode mode;
  mode.weight = pose.weight;
  mode.additive = pose.additive;
  mode.useFactor = pose.useFactor;
  mode.factor = pose.factor;
  mode.partial = pose.partial;
  mode.partialFactor = pose.partialFactor;
  mode.withScale = withScale;
  return mode;
}

// The first `slotCount` bone slots of the clip.
PoseClipSlots clipSlotsOf(const ActionClipCache& clip, int slotCount) {
  PoseClipSlots slots;
  slots.slotCount = slotCount;
  slots.customCounts = clip.customDataCounts.data();
  slots.slotNames = clip.boneNames.data();
  slots.matchName = clip.matchByName != 0;
  return slots;
}

// A clip frame's values; `rotations` as rotationsAt gave them (worked out on the main thread).
PoseClipFrame clipFramePointers(const ActionClipCache& clip, int frame, const PoseQuaternion* rotations,
                                bool withScale) {
  PoseClipFrame out;
  out.channels = clip.channelsAt(frame, 0);
  out.rotations = rotations;
  out.scales = withScale ? clip.scaleAt(frame, 0) : nullptr;
  const std::vector<float>& custom = clip.customValuesAt(frame);
  out.custom = custom.data();
  out.customSize = custom.size();
  return out;
}

// Poses the agent's bones in pose order. The views of the bones' values are made here, in this
// thread's scratch, which stays in the cache from pose to pose; the bones' records are read only
// for the names that a clip matching by name compares.
void poseAgentBones(HrdAgent* agent, const PoseClipSlots& slots, const PoseClipFrame& a,
                    const PoseClipFrame* b, float t, const PoseMode& mode) {
  thread_local std::vector<PoseBone> views;
  const std::vector<BonePose*>& order = poseOrder(agent);
  const std::vector<const BoneNode*>& nodes = agent->playback().poseBoneNodes;
  views.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    BonePose* bone = order[i];
    PoseBone& view = views[i];
    view.translate = bone->translate;
    view.rotate = bone->rotate;
    view.scale = bone->scale;
    view.custom = &bone->customData;
    view.name = slots.matchName ? &nodes[i]->name : nullptr;
    view.skip = &bone->skipAnimation;
  }
  poseBones(views.data(), views.size(), slots, a, b, t, mode);
}

// What one step of an action collects; kept from step to step (one set per thread, a step holds
// it until it returns and none runs inside another), so that a step allocates nothing.
struct StepScratch {
  StepBlends blends;
  std::vector<MObject> fullActions;
  std::vector<MObject> partialActions;
  std::vector<PlannedPose> poses;
  std::vector<std::string> candidateNames;  ///< the exit choice's candidates' base names

  void clear() {
    blends.requested = false;
    blends.fullRates.clear();
    blends.fullWeights.clear();
    blends.partialWeights.clear();
    fullActions.clear();
    partialActions.clear();
    poses.clear();
  }
};

StepScratch& stepScratch() {
  thread_local StepScratch scratch;
  return scratch;
}

// The action's `blendList`, one switch per slot.
void readBlendList(const MObject& action, int slots, std::vector<unsigned char>* out) {
  out->assign(static_cast<size_t>(std::max(slots, 0)), 0);
  const MPlug list = MFnDependencyNode(action).findPlug("blendList", false);
  if (list.isNull()) return;
  MIntArray present;
  list.getExistingArrayAttributeIndices(present);
  for (unsigned int i = 0; i < present.length(); ++i) {
    const int k = present[i];
    if (k >= 0 && k < slots)
      (*out)[static_cast<size_t>(k)] =
          list.elementByLogicalIndex(static_cast<unsigned int>(k)).asBool() ? 1 : 0;
  }
}

// The six root-motion values of the pose: frame G, or G and H blended.
void rootMotionOf(const ActionClipCache& clip, const PoseFrameChoice& frames, double out[6]) {
  const float* a = clip.rootAt(frames.first);
  const float* b = frames.twoFrames ? clip.rootAt(frames.second) : nullptr;
  const double t = frames.fraction;
  for (int i = 0; i < 6; ++i) {
    const double va = a != nullptr ? a[i] : 0.0;
    out[i] = b != nullptr ? (1.0 - t) * va + t * b[i] : va;
  }
}

bool isZero(const double* v) {
  return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// The transform that places the agent: its first DAG parent (none under the world), as the sender
// knows it or else as the host tells.
MObject agentTransform(HrdAgent* agent) {
  const KnownAgentTransform* known = knownAgentTransformMailbox.get();
  MObject parent = known != nullptr && known->agent == agent && known->transform != nullptr
                       ? *known->transform
                       : MFnDagNode(agent->thisMObject()).parent(0);
  if (parent.isNull() || parent.hasFn(MFn::kWorld)) return MObject();
  return parent;
}

// The edit of the agent's transform that the sender's output phase holds, when it is the one of
// this agent's transform; otherwise what an edit holds is written now, before the pose reads the
// transform from the host.
AgentTransformEdit* agentTransformEdit(HrdAgent* agent) {
  const KnownAgentTransform* known = knownAgentTransformMailbox.get();
  if (known != nullptr && known->agent == agent && known->transform != nullptr && known->edit != nullptr &&
      &known->edit->transform() == known->transform)
    return known->edit;
  flushAgentTransformEdit();
  return nullptr;
}

// The agent's transform as the poses of one pull move it: read at the first move, moved by the
// host-free RootMotionMoves (what the host's object-space translateBy and rotateBy do), written back
// once at the end of the pull or before anything reads the agent's matrix. With the output phase's
// edit of the transform the components are read from it and the moves written into it. A joint
// (whose orientation the host folds into its rotation) or a rotate order other than xyz is moved
// through MFnTransform directly.
class AgentMover {
 public:
  AgentMover(MObject transform, AgentTransformEdit* edit) : transform_(std::move(transform)), edit_(edit) {}
  ~AgentMover() { flush(); }
  AgentMover(const AgentMover&) = delete;
  AgentMover& operator=(const AgentMover&) = delete;

  bool present() const { return !transform_.isNull(); }

  void translateBy(const double move[3]) {
    if (!begin()) {
      fn().translateBy(MVector(move[0], move[1], move[2]), MSpace::kObject);
      return;
    }
    moves_->translateBy(move);
    translated_ = true;
  }

  // `turn`: xyz radians.
  void rotateBy(const double turn[3]) {
    if (!begin()) {
      fn().rotateBy(MEulerRotation(turn[0], turn[1], turn[2]), MSpace::kObject);
      return;
    }
    moves_->rotateBy(turn);
    rotated_ = true;
  }

  // Writes the moves made so far: into the edit, or to the host.
  void flush() {
    if ((translated_ || rotated_) && edit_ != nullptr) {
      // Read again should someone have had the edit write in the meantime.
      TransformComponents* c = edit_->components();
      if (c != nullptr) {
        if (translated_) std::copy(moves_->translation(), moves_->translation() + 3, c->translation);
        if (rotated_) {
          moves_->rotation(c->rotation);
          c->rotateOrder = 0;  // xyz, the order it was read with
        }
        edit_->changed(translated_, rotated_);
      }
    } else if (translated_ || rotated_) {
      MFnTransform& transform = fn();
      if (translated_) {
        const double* t = moves_->translation();
        transform.setTranslation(MVector(t[0], t[1], t[2]), MSpace::kTransform);
      }
      if (rotated_) {
        double r[3];
        moves_->rotation(r);
        transform.setRotation(r, MTransformationMatrix::kXYZ);  // the order it was read with
      }
    }
    translated_ = rotated_ = false;
    read_ = false;
  }

  // Writes the moves made so far to the host: something is about to read the agent's matrix.
  void flushToHost() {
    flush();
    if (edit_ != nullptr) edit_->flush();
  }

 private:
  // False when the moves go straight to the node. Reads only what the moves depend on: the
  // translation, rotation, scale, shear and rotate axis (the pivots move nothing here).
  bool begin() {
    if (read_) return moves_.has_value();
    read_ = true;
    moves_.reset();
    if (edit_ != nullptr) {
      const TransformComponents* c = edit_->components();
      if (c != nullptr && c->rotateOrder == static_cast<int>(MEulerRotation::kXYZ)) {
        moves_.emplace(c->translation, c->rotation, c->scale, c->shear, c->rotateAxis);
        return true;
      }
      // Moved by the host: what the edit holds goes there first.
      edit_->flush();
      if (c != nullptr) return false;
    }
    if (transform_.hasFn(MFn::kJoint)) return false;
    const MFnTransform& fn = this->fn();
    MEulerRotation rotation;
    fn.getRotation(rotation);
    if (rotation.order != MEulerRotation::kXYZ) return false;
    const MVector t = fn.getTranslation(MSpace::kTransform);
    const double translation[3] = {t.x, t.y, t.z};
    const double angles[3] = {rotation.x, rotation.y, rotation.z};
    double scale[3];
    double shear[3];
    fn.getScale(scale);
    fn.getShear(shear);
    const MQuaternion axis = fn.rotateOrientation(MSpace::kTransform);
    const double rotateAxis[4] = {axis.x, axis.y, axis.z, axis.w};
    moves_.emplace(translation, angles, scale, shear, rotateAxis);
    return true;
  }

  // One function set for the pull's reads and writes: each one made copies the node object, which
  // counts on the node's record.
  MFnTransform& fn() {
    if (!fn_) fn_.emplace(transform_);
    return *fn_;
  }

  MObject transform_;
  AgentTransformEdit* edit_;
  std::optional<MFnTransform> fn_;
  std::optional<RootMotionMoves> moves_;
  bool read_ = false;
  bool translated_ = false;
  bool rotated_ = false;
};

// Poses of one agent within one pull, with what every pose shares.
class AgentPoser : public PlaybackPoser {
 public:
  AgentPoser(HrdAgent* agent, float agentScale, const AgentActionState* state, SimulationContext* context)
      : agent_(agent),
        playback_(agent->playback()),
        agentScale_(agentScale),
        state_(state),
        context_(context),
        type_(context != nullptr && state != nullptr && state->agentType < context->actionTypes.size()
                  ? &context->actionTypes[state->agentType]
                  : nullptr),
        mover_(agentTransform(agent), agentTransformEdit(agent)),
        queue_(poseQueueMailbox.get()) {
    // A crowd's bones do not stay in the cache from one step to the next, and the first pose reads
    // each bone's skip flag and custom values: ask for them now, the host work before that pose
    // hides the wait. Queued poses touch the bones later, on their own.
    if (queue_ != nullptr) return;
    for (const BonePose* bone : poseOrder(agent)) __builtin_prefetch(bone);
  }

  ActionTiming timing(PlaybackSlot slot) override { return settingsOf(actionOf(slot)).timing; }

  float rateFactor(PlaybackSlot slot) override {
    return state_ != nullptr ? state_->rateOf(actionOf(slot)) : 1.0f;
  }

  void takeOverNext() override { playback_.currentActionNode = playback_.nextActionNode; }

  void stepAction(const PlaybackPose& step, float* rate) override {
    // The step sets no action of the playback: the node it plays stays where it is read.
    const MObject& action = actionOf(step.action);
    StepRequest request;
    request.rate = *rate;
    request.frameOffset = step.frameOffset;
    request.outgoing = step.outgoing;
    request.weight = step.weight;
    request.additive = step.additive;
    request.crossFade = step.crossFade;
    StepScratch& scratch = stepScratch();
    scratch.clear();
    StepBlends& blends = scratch.blends;
    blends.requested = state_ != nullptr && state_->hasBlendGroup != 0 && state_->blendActions.length() > 0;
    if (blends.requested) collectBlendActions(action, &blends, &scratch.fullActions, &scratch.partialActions);
    *rate = planStepPoses(request, blends, &scratch.poses);
    for (const PlannedPose& pose : scratch.poses) {
      const size_t j = static_cast<size_t>(pose.index);
      switch (pose.source) {
        case PoseSource::kMain:
          applyPose(action, pose);
          break;
        case PoseSource::kFullBlend:
          applyPose(scratch.fullActions[j], pose);
          break;
        case PoseSource::kPartialBlend:
          applyPose(scratch.partialActions[j], pose);
          break;
      }
    }
  }

  // One pose of `action` (applyActionPose).
  void applyPose(const MObject& action, const PlannedPose& pose) {
    AgentSkeleton& skeleton = agent_->skeleton();
    if (!skeleton.root) return;
    const int boneCount = skeleton.boneCount();
    const ActionClipCache* clip = clipOf(action, static_cast<short>(boneCount));
    if (clip == nullptr || clip->frameCount < 1) return;
    const int slots = std::min(boneCount + 1, clip->boneCount());  // what an answer's sharedBoneCount gives
    if (slots < 1) return;

    const float position = posePosition(playback_, pose.frameOffset, pose.outgoing);
    const PoseFrameChoice frames = choosePoseFrames(position, clip->frameCount);
    const bool withScale = cacheScaleFlag != 0;

    PoseMode mode = poseModeOf(pose, withScale);
    if (pose.partial) {
      mode.blendList = &blendListOf(action, slots);
    } else {
      moveAgent(*clip, frames, pose.rate, pose.weight);
    }

    const PoseClipSlots clipSlots = clipSlotsOf(*clip, slots);

    PoseClipFrame a = clipFrame(*clip, frames.first, withScale);
    PoseClipFrame b = clipFrame(*clip, frames.second, withScale);
    const bool solved = !pose.partial && settingsOf(action).hasIkChains;
    // A blend list of this poser's own and the solved frames' copies die with the pull: such
    // poses write at once, after what is queued of the agent (the solver reads the bones).
    const bool queued = queue_ != nullptr && !solved && mode.blendList != &blendList_;
    if (queue_ != nullptr && !queued) queue_->runAgent(agent_);
    if (solved) {
      // The inverse kinematics rewrites copies of the sampled frames, never the shared clip.
      const AgentMotionContext motion = motionContext();
      a.channels = solvedFrame(action, *clip, frames.first, motion, &frameA_);
      a.rotations = nullptr;
      if (frames.twoFrames) {
        b.channels = solvedFrame(action, *clip, frames.second, motion, &frameB_);
        b.rotations = nullptr;
      }
    }
    if (queued) {
      PoseQueue::Pose later;
      later.agent = agent_;
      later.clip = clip;
      later.rotations[0] = a.rotations;
      later.rotations[1] = b.rotations;
      later.blendList = mode.blendList;
      later.frames[0] = frames.first;
      later.frames[1] = frames.second;
      later.slotCount = slots;
      later.fraction = frames.fraction;
      later.weight = mode.weight;
      later.factor = mode.factor;
      later.partialFactor = mode.partialFactor;
      later.twoFrames = frames.twoFrames;
      later.additive = mode.additive;
      later.useFactor = mode.useFactor;
      later.partial = mode.partial;
      later.withScale = mode.withScale;
      queue_->add(later);
      return;
    }
    poseAgentBones(agent_, clipSlots, a, frames.twoFrames ? &b : nullptr, frames.fraction, mode);
  }

  /// Runs what the queue holds of this agent, before something reads its bones.
  void settleBones() {
    if (queue_ != nullptr) queue_->runAgent(agent_);
  }

  const ActionPlaybackSettings& settingsOf(const MObject& action) {
    AgentTypeActions::PlaybackReads* reads = readsOf(action);
    if (reads == nullptr) {
      loose_ = readActionPlaybackSettings(action);
      return loose_;
    }
    if (!reads->settingsRead) {
      reads->settings = readActionPlaybackSettings(action);
      reads->settingsRead = true;
    }
    return reads->settings;
  }

  /// chooseActionExit with the exit choices and the candidates' names read once in the step.
  void chooseExit(const MObject& current, MObjectArray* candidates, float frame, unsigned char* exitFlag,
                  MObject* exit) {
    AgentTypeActions::PlaybackReads* reads = readsOf(current);
    if (reads == nullptr) {
      chooseActionExit(current, candidates, frame, exitFlag, exit);
      return;
    }
    if (!reads->exitsRead) {
      reads->exits = readExitChoices(current);
      reads->exitsRead = true;
    }
    const auto baseNameOf = [](const MObject& node) {
      return actionNodeBaseName(MFnDependencyNode(node).name().asChar());
    };
    std::vector<std::string>& names = stepScratch().candidateNames;
    names.resize(candidates->length());
    for (unsigned int i = 0; i < candidates->length(); ++i) {
      const MObject& candidate = (*candidates)[i];
      AgentTypeActions::PlaybackReads* named = candidate.isNull() ? nullptr : readsOf(candidate);
      if (named != nullptr && !named->baseNameRead) {
        named->baseName = baseNameOf(candidate);
        named->baseNameRead = true;
      }
      names[i] = named != nullptr ? named->baseName : candidate.isNull() ? std::string() : baseNameOf(candidate);
    }
    chooseActionExit(reads->exits, names, candidates, frame, exitFlag, exit);
  }

  SimulationContext* context() const { return context_; }
  AgentTypeActions* type() const { return type_; }

 private:
  const MObject& actionOf(PlaybackSlot slot) const {
    return slot == PlaybackSlot::kCurrent ? playback_.currentActionNode : playback_.nextActionNode;
  }

  // The step's reads of `action`; null for an action that is not one of the type's.
  AgentTypeActions::PlaybackReads* readsOf(const MObject& action) {
    if (type_ == nullptr) return nullptr;
    const int a = indexOfObject(action, type_->actions);
    if (a < 0) return nullptr;
    if (type_->playbackReads.size() != type_->actions.length())
      type_->playbackReads.assign(type_->actions.length(), AgentTypeActions::PlaybackReads());
    return &type_->playbackReads[static_cast<size_t>(a)];
  }

  // The clip of `action` for an agent with `agentBones` bones below its root: fetched by message
  // the first time in the step, then the same clip for as long as the node holds it.
  const ActionClipCache* clipOf(const MObject& action, short agentBones) {
    AgentTypeActions::PlaybackReads* reads = readsOf(action);
    if (reads != nullptr && reads->clip != nullptr && MObjectHandle(action).isAlive() && reads->clip->cached)
      return reads->clip;
    ActionClipData answer;
    fetchActionClip(action, agentBones, &answer);
    if (reads != nullptr) reads->clip = answer.clip;
    return answer.clip;
  }

  // The action's `blendList` for `slots` bone slots, read once in the step.
  const std::vector<unsigned char>& blendListOf(const MObject& action, int slots) {
    AgentTypeActions::PlaybackReads* reads = readsOf(action);
    if (reads == nullptr) {
      readBlendList(action, slots, &blendList_);
      return blendList_;
    }
    if (!reads->blendListRead) {
      readBlendList(action, slots, &reads->blendList);
      reads->blendListRead = true;
    }
    return reads->blendList;
  }

  // Moves the agent's transform by the pose's share of the clip's root motion, in its own space.
  void moveAgent(const ActionClipCache& clip, const PoseFrameChoice& frames, float rate, float weight) {
    if (!mover_.present()) return;
    double m[6];
    rootMotionOf(clip, frames, m);
    const double share = static_cast<double>(rate) * weight;
    const double move[3] = {m[0] * share * agentScale_, m[1] * share * agentScale_,
                            m[2] * share * agentScale_};
    // The turn is the clip's whatever the agent's size: a scaled agent turns as fast wherever the
    // pose position falls between two frames.
    const double turn[3] = {m[3] * share, m[4] * share, m[5] * share};
    if (!isZero(move)) mover_.translateBy(move);
    if (!isZero(turn)) mover_.rotateBy(turn);
  }

  static PoseClipFrame clipFrame(const ActionClipCache& clip, int frame, bool withScale) {
    return clipFramePointers(clip, frame, clip.rotationsAt(frame), withScale);
  }

  AgentMotionContext motionContext() {
    mover_.flushToHost();  // the inverse kinematics reads the agent's matrix
    AgentMotionContext motion;
    MDagPath path;
    if (MDagPath::getAPathTo(agent_->thisMObject(), path)) motion.worldMatrix = path.inclusiveMatrix();
    motion.agentScale = agentScale_;
    motion.currentFrame = MAnimControl::currentTime().as(MTime::uiUnit());
    return motion;
  }

  const float* solvedFrame(const MObject& action, const ActionClipCache& clip, int frame,
                           const AgentMotionContext& motion, std::vector<float>* copy) {
    const std::vector<float>& values = clip.boneChannels[static_cast<size_t>(frame)];
    copy->assign(values.begin(), values.end());
    if (readActionIkData(action, &ik_, frame)) solveAgentIK(&agent_->skeleton(), motion, ik_, copy, frame);
    return copy->data();
  }

  // The full and partial blend actions of `action` that the blend requests name (collectBlendActions).
  void collectBlendActions(const MObject& action, StepBlends* blends, std::vector<MObject>* fullActions,
                           std::vector<MObject>* partialActions) {
    if (type_ == nullptr) return;
    const std::vector<int>* sources = blendSourcesOf(action);
    if (sources == nullptr) return;
    for (int s : *sources) {
      const MObject candidate = type_->actions[static_cast<unsigned int>(s)];
      const int request = indexOfObject(candidate, state_->blendActions);
      if (request < 0) continue;
      const float weight = state_->blendWeights[static_cast<unsigned int>(request)];
      const ActionPlaybackSettings& settings = settingsOf(candidate);
      if (settings.partialBlend) {
        partialActions->push_back(candidate);
        blends->partialWeights.push_back(weight);
      } else {
        fullActions->push_back(candidate);
        blends->fullRates.push_back(settings.timing.rate);
        blends->fullWeights.push_back(weight);
        playback_.frameBlendActions.append(candidate);
        playback_.frameBlendWeights.append(weight);
      }
    }
  }

  // The actions whose shells feed the shell of `action`, by action number; null when the action
  // has no shell in the type's graph.
  const std::vector<int>* blendSourcesOf(const MObject& action) {
    AgentTypeActions::PlaybackReads* reads = readsOf(action);
    if (reads == nullptr) return walkBlendSources(action, &looseSources_) ? &looseSources_ : nullptr;
    if (reads->blendSourcesRead == 0)
      reads->blendSourcesRead = walkBlendSources(action, &reads->blendSources) ? 1 : 2;
    return reads->blendSourcesRead == 1 ? &reads->blendSources : nullptr;
  }

  // Walks upstream from the action's shell; every node reached through an ".output" plug whose
  // base name is one of the type's actions is a source. False when the action has no shell.
  bool walkBlendSources(const MObject& action, std::vector<int>* out) {
    out->clear();
    const std::string base = actionBaseName(action).asChar();
    const ActionTables& tables = type_->tables;
    int shellId = -1;
    for (size_t i = 0; i < tables.feedNames.size() && i < tables.feedNodes.size(); ++i) {
      if (tables.feedNames[i] == base) {
        shellId = tables.feedNodes[i];
        break;
      }
    }
    MObject shell = context_->actionGraph.node(shellId);
    if (shell.isNull()) return false;
    MStatus status;
    MItDependencyGraph it(shell, MFn::kDagNode, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
    for (; status && !it.isDone(); it.next()) {
      const std::string plugName = it.thisPlug().name().asChar();
      const size_t at = plugName.find(".output");
      if (at == std::string::npos || at == 0) continue;
      const std::string sourceBase = shellBaseName(MFnDependencyNode(it.thisNode()).name().asChar());
      const auto& names = tables.typeActionNames;
      const auto found = std::find(names.begin(), names.end(), sourceBase);
      if (found != names.end()) out->push_back(static_cast<int>(found - names.begin()));
    }
    return true;
  }

  HrdAgent* agent_;
  AgentPlayback& playback_;
  float agentScale_;
  const AgentActionState* state_;
  SimulationContext* context_;
  AgentTypeActions* type_;
  AgentMover mover_;
  PoseQueue* queue_;
  ActionPlaybackSettings loose_;
  std::vector<int> looseSources_;
  std::vector<unsigned char> blendList_;
  std::vector<float> frameA_;
  std::vector<float> frameB_;
  ActionIkData ik_;
};

// The transition window of the current action: past (length - 1) x transOut and not past
// length - 1 - outBlock.
bool transitionWindowOpen(const ActionPlaybackSettings& current, float frame) {
  const float last = current.timing.length - 1.0f;
  return frame > last * current.transOut && frame <= last - current.outBlock;
}

// Applies the story choice of the step to the agent's story.
void followStoryChoice(const AgentActionState& state, const AgentTypeActions& type, AgentStoryState* story,
                       PlaybackState* playback) {
  if (state.noStory != 0) return;
  const bool mayLeave = story->interruptible != 0 || playback->storyStepCount == story->lastStepIndex;
  if (state.storyChosen == 0) {
    if (story->storyIndex != -1 && mayLeave) story->storyIndex = -1;
    return;
  }
  const int chosen = state.storyIndex;
  const ActionTables& tables = type.tables;
  if (chosen < 0 || static_cast<size_t>(chosen) >= tables.storyPlayLists.size()) return;
  if (story->storyIndex != -1 && (chosen == story->storyIndex || !mayLeave)) return;
  story->storyIndex = static_cast<int16_t>(chosen);
  playback->storyStepCount = 0;
  story->interruptible =
      static_cast<size_t>(chosen) < tables.storyInterruptible.size() && tables.storyInterruptible[chosen] != 0
          ? 1
          : 0;
  story->lastStepIndex = static_cast<int16_t>(static_cast<int>(tables.storyPlayLists[chosen].size()) - 1);
}

// The action a type starts with: its default action, or the first of its sequence.
MObject startAction(const SimulationContext& context, const AgentTypeActions& type, unsigned int typeIndex,
                    bool sequenceMode) {
  if (sequenceMode && !type.tables.actionSequence.empty()) {
    const int first = type.tables.actionSequence.front();
    if (first >= 0 && static_cast<unsigned int>(first) < type.actions.length()) return type.actions[first];
  }
  return typeIndex < context.typeDefaultAction.length() ? context.typeDefaultAction[typeIndex] : MObject();
}

// One queued pose: its slots, frames and mode as the pull would have handed them to poseAgentBones.
void runQueued(const PoseQueue::Pose& pose) {
  const ActionClipCache& clip = *pose.clip;
  const PoseClipSlots slots = clipSlotsOf(clip, pose.slotCount);
  PoseMode mode = poseModeOf(pose, pose.withScale);
  mode.blendList = pose.blendList;
  const PoseClipFrame a = clipFramePointers(clip, pose.frames[0], pose.rotations[0], pose.withScale);
  PoseClipFrame b;
  if (pose.twoFrames) b = clipFramePointers(clip, pose.frames[1], pose.rotations[1], pose.withScale);
  poseAgentBones(pose.agent, slots, a, pose.twoFrames ? &b : nullptr, pose.fraction, mode);
}

constexpr int kPoseTaskCount = 16;

struct PoseTask {
  const std::vector<PoseQueue::Pose>* poses = nullptr;
  const std::vector<uint32_t>* firsts = nullptr;  ///< where each agent's run of poses begins, and the end
  int index = 0;
};

// A crowd's agents are not in the cache: each task asks for what the poses of its agents a few
// runs ahead will read, in three waves (the agent, its pose order, its bones), so that each wave
// finds the addresses the one before brought in.
void prefetchRun(const PoseTask& task, size_t r, int wave) {
  const std::vector<uint32_t>& firsts = *task.firsts;
  if (r + 1 >= firsts.size()) return;
  HrdAgent* agent = (*task.poses)[firsts[r]].agent;
  const std::vector<BonePose*>& order = agent->playback().poseBones;
  if (wave == 0) {
    prefetchLine(&order);
    prefetchLine(&agent->skeleton());
  } else if (wave == 1) {
    prefetchSpan(order.data(), order.size() * sizeof(BonePose*));
  } else {
    // A bone's pose values are one line.
    for (const BonePose* bone : order) prefetchLine(bone);
  }
}

// The runs start, start + stride, ... in their order; each agent's queued count is cleared after
// its run.
void runPoseRuns(const PoseTask& task, size_t start, size_t stride) {
  const std::vector<uint32_t>& firsts = *task.firsts;
  prefetchRun(task, start, 0);
  prefetchRun(task, start + stride, 0);
  prefetchRun(task, start, 1);
  for (size_t r = start; r + 1 < firsts.size(); r += stride) {
    prefetchRun(task, r + 3 * stride, 0);
    prefetchRun(task, r + 2 * stride, 1);
    prefetchRun(task, r + stride, 2);
    for (uint32_t p = firsts[r]; p < firsts[r + 1]; ++p) runQueued((*task.poses)[p]);
    (*task.poses)[firsts[r]].agent->playback().queuedPoses = 0;
  }
}

// Task i takes every 16th agent's run of poses.
MThreadRetVal poseTaskMain(void* block) {
  const PoseTask& task = *static_cast<const PoseTask*>(block);
  runPoseRuns(task, static_cast<size_t>(task.index), kPoseTaskCount);
  return nullptr;
}

void runPoseRegion(void* block, MThreadRootTask* root) {
  const PoseTask& arguments = *static_cast<const PoseTask*>(block);
  std::array<PoseTask, kPoseTaskCount> tasks;
  for (int i = 0; i < kPoseTaskCount; ++i) {
    tasks[static_cast<size_t>(i)] = arguments;
    tasks[static_cast<size_t>(i)].index = i;
    MThreadPool::createTask(poseTaskMain, &tasks[static_cast<size_t>(i)], root);
  }
  MThreadPool::executeAndJoin(root);
}

}  // namespace

Mailbox<PoseQueue> poseQueueMailbox;
Mailbox<const KnownAgentTransform> knownAgentTransformMailbox;

void PoseQueue::add(const Pose& pose) {
  ++pose.agent->playback().queuedPoses;
  poses_.push_back(pose);
}

void PoseQueue::runAgent(HrdAgent* agent) {
  uint32_t& left = agent->playback().queuedPoses;
  if (left == 0) return;
  // Its poses sit mostly at the end: the pull under way added them.
  size_t first = poses_.size();
  for (uint32_t seen = 0; seen < left && first > 0;) {
    if (poses_[--first].agent == agent) ++seen;
  }
  size_t kept = first;
  for (size_t p = first; p < poses_.size(); ++p) {
    if (poses_[p].agent == agent)
      runQueued(poses_[p]);
    else
      poses_[kept++] = poses_[p];
  }
  poses_.resize(kept);
  left = 0;
}

void PoseQueue::run(bool parallel) {
  // The runs of one agent's poses, each agent's count marked as met at its first run. An agent
  // met again after other agents' poses (posed by two pulls) would be posed by two tasks: such a
  // queue runs in its order on this thread.
  constexpr uint32_t kMet = UINT32_MAX;
  std::vector<uint32_t> firsts;
  bool scattered = false;
  constexpr size_t kAhead = 8;
  for (size_t p = 0; p < poses_.size(); ++p) {
    if (p + kAhead < poses_.size()) prefetchLine(&poses_[p + kAhead].agent->playback().queuedPoses);
    if (p > 0 && poses_[p].agent == poses_[p - 1].agent) continue;
    firsts.push_back(static_cast<uint32_t>(p));
    uint32_t& mark = poses_[p].agent->playback().queuedPoses;
    scattered = scattered || mark == kMet;
    mark = kMet;
  }
  firsts.push_back(static_cast<uint32_t>(poses_.size()));
  PoseTask block;
  block.poses = &poses_;
  block.firsts = &firsts;
  if (parallel && !scattered && firsts.size() > 2 && MThreadPool::init()) {
    MThreadPool::newParallelRegion(runPoseRegion, &block);
    MThreadPool::release();
  } else if (!scattered) {
    runPoseRuns(block, 0, 1);
  } else {
    for (const Pose& pose : poses_) runQueued(pose);
    for (const Pose& pose : poses_) pose.agent->playback().queuedPoses = 0;
  }
  poses_.clear();
}

void applyActionPose(HrdAgent* agent, const MObject& action, const PlannedPose& pose, float agentScale) {
  AgentPoser poser(agent, agentScale, actionStateMailbox.get(), currentSimulationContext.get());
  poser.applyPose(action, pose);
}

void answerSetPose(HrdAgent* agent, float agentScale) {
  const AgentActionState* state = actionStateMailbox.get();
  SimulationContext* context = currentSimulationContext.get();
  if (state == nullptr || context == nullptr || agent->physicsTables().wholeBodyDynamic != 0) return;
  AgentPlayback& playback = agent->playback();
  playback.frameBlendActions.clear();
  playback.frameBlendWeights.clear();
  if (state->agentType >= context->actionTypes.size()) return;

  AgentPoser poser(agent, agentScale, state, context);
  AgentTypeActions& type = *poser.type();
  AgentStoryState& story = agent->story();
  AgentTellRecord& tell = agent->tell();
  const uint32_t seed = agent->agentId();
  const bool sequenceMode = type.proxyEnabled == 1;
  followStoryChoice(*state, type, &story, &playback);
  const bool storyMode = story.storyIndex != -1 && state->noStory == 0;
  story.sequenceMode = sequenceMode ? 1 : 0;
  story.storyMode = storyMode ? 1 : 0;

  auto finish = [&]() {
    tell.hearer = 0;
    BoneNode* root = agent->skeleton().root.get();
    if (cacheScaleFlag != 0 && root != nullptr && root->firstChild != nullptr) {
      poser.settleBones();
      propagateInverseScale(root);
    }
  };
  auto keepPlaying = [&](int speedAdjust) { continueAction(&playback, poser, false, speedAdjust); };
  auto transitionTo = [&](const MObject& next) {
    playback.nextActionNode = next;
    startTransition(&playback, poser, seed);
  };
  // Into `next` when the window is open, else on with the current action.
  auto transitionWhenOpen = [&](const MObject& next) {
    if (transitionWindowOpen(poser.settingsOf(playback.currentActionNode), playback.actionFrame))
      transitionTo(next);
    else
      keepPlaying(0);
  };

  if (playback.currentActionNode.isNull()) {
    const MObject start = startAction(*context, type, state->agentType, sequenceMode);
    if (start.isNull()) return;
    playback.currentActionNode = start;
    const ActionTiming timing = poser.settingsOf(start).timing;
    playback.actionFrame = 0.0f;
    if (timing.entryMax > 0.5f) {
      float low = timing.entryMin;
      float high = timing.entryMax;
      playback.actionFrame =
          static_cast<float>(static_cast<int16_t>(seededRandomInRange(seed, kStartEntryDraw, &low, &high)));
    }
    playback.inTransition = 0;
    PlannedPose first;
    poser.applyPose(start, first);
    finish();
    return;
  }
  if (playback.inTransition != 0) {
    advanceActionFrame(&playback, poser);
    finish();
    return;
  }
  // Read where it is kept rather than copied (a copy counts on the node's record): every use below
  // comes before the playback takes another action.
  const MObject& current = playback.currentActionNode;
  if (sequenceMode) {
    MObjectArray next;
    pickNextInSequence(&playback.actionPlayCount, *state, context->actionTypes, &next);
    const MObject candidate = next.length() > 0 ? next[0] : MObject();
    if (candidate.isNull() || candidate == current)
      keepPlaying(0);
    else
      transitionWhenOpen(candidate);
    finish();
    return;
  }
  if (storyMode) {
    MObjectArray next;
    chooseWeightedBranch(story.storyIndex, &playback.storyStepCount, story.lastStepIndex,
                         static_cast<uint16_t>(seed & 0xffffu), current, *state, context->actionTypes, &next);
    if (next.length() == 0) {
      keepPlaying(0);
      return;
    }
    if (next[0].isNull() || next[0] == current)
      keepPlaying(0);
    else
      transitionWhenOpen(next[0]);
    finish();
    return;
  }
  if (poser.settingsOf(current).isFinalAction) {
    continueAction(&playback, poser, true, 0);
    return;
  }
  if (context->simpleTransitions != 0) {
    // No target counts as the current one: there is nothing to go to.
    const MObject& target = state->targetAction;
    if (target.isNull() || target == current)
      keepPlaying(0);
    else
      transitionWhenOpen(target);
    finish();
    return;
  }
  if (tell.hearer != 0) {
    if (tell.tellTarget.isNull()) {
      keepPlaying(0);
    } else if (tell.tellTarget == current) {
      if (tell.tellAction == tell.tellTarget) {
        const float frame = playback.actionFrame;
        keepPlaying(frame > tell.heardFrame - 1.0f ? -1 : frame < tell.heardFrame - 4.0f ? 1 : 0);
      } else {
        keepPlaying(-1);
      }
    } else {
      transitionTo(tell.tellTarget);
    }
    finish();
    return;
  }

  MObjectArray path;
  findActionPath(current, *state, context->actionTypes, &path);
  if (path.length() == 0 || path[0] == current) {
    keepPlaying(0);
    return;
  }
  unsigned char exitFlag = 0;
  MObject exit;
  poser.chooseExit(current, &path, playback.actionFrame, &exitFlag, &exit);
  // An exit choice's transition and its "stay" end the pose as the path's own choices do.
  if (!exit.isNull()) {
    transitionTo(exit);
    finish();
    return;
  }
  if (exitFlag != 0) {
    keepPlaying(0);
    finish();
    return;
  }
  const ActionPlaybackSettings& settings = poser.settingsOf(current);
  if (playback.actionFrame > (settings.timing.length - 1.0f) * settings.transOut && path.length() > 0) {
    const int count = static_cast<int>(path.length());
    float low = 0.01f;
    float high = static_cast<float>(count);
    const int k =
        std::min(static_cast<int>(seededRandomInRange(seed, kPathCandidateDraw, &low, &high)), count - 1);
    const MObject next = path[static_cast<unsigned int>(k)];
    if (next.isNull())
      keepPlaying(0);
    else
      transitionTo(next);
  } else {
    keepPlaying(0);
  }
  finish();
}

}  // namespace throng
