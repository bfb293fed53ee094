/*
 * Answers the request messages of one agent by handing each to a small handler. Requests arrive
 * through mailboxes, process-wide flags and the pull's data block; results go into the sender's
 * arrays, the agent's own records or the scene. Physics, cache, motion and brain work is reached
 * through tables of function pointers, and the handlers here pass over an entry that is not
 * installed. The two resets share their steps but differ in how they treat the ragdoll, and the
 * order of those steps matters. Rig matches, fetches and single-agent frames share one lookup of
 * the type's group.
 */
#include "agent/AgentMessages.h"

#include "agent/AgentRecords.h"
#include "agent/AgentRequests.h"
#include "agent/AgentServices.h"
#include "agent/RigMatch.h"
#include "core/Mailboxes.h"
#include "core/NodeMatrices.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneGuard.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"

#include <maya/MAnimControl.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrixArray.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MVector.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace throng {

const char* const kNeedPairingWarning = "need pairing";

Mailbox<MeshDriveRequest> meshDriveRequest;
Mailbox<const KnownAgentParent> knownAgentParentMailbox;
Mailbox<SingleAgentCacheList> singleAgentCacheList;

// A function-local static is built on the first call, so code that installs a service during
// static initialization does not depend on the order in which files are initialized. The reference
// is writable: an entry assigned through it is seen by every later caller. The three tables below
// work the same way.
AgentMotionServices& agentMotionServices() {
  static AgentMotionServices services;
  return services;
}
AgentPhysicsServices& agentPhysicsServices() {
  static AgentPhysicsServices services;
  return services;
}
AgentCacheServices& agentCacheServices() {
  // Filled by an initializer so that the rig match is in place from the first use; the other
  // entries keep their defaults until someone assigns them.
  static AgentCacheServices services = [] {
    AgentCacheServices installed;
    installed.matchOriginalAgent = matchOriginalAgent;
    return installed;
  }();
  return services;
}
AgentBrainServices& agentBrainServices() {
  static AgentBrainServices services;
  return services;
}

namespace {

// A service that may be absent: calls it when installed.
template <typename Function, typename... Args>
void callService(Function function, Args&&... args) {
  if (function) function(std::forward<Args>(args)...);
}

short typeIdOf(const HrdAgent& agent, MDataBlock& block) {
  (void)agent;
  return block.inputValue(HrdAgent::attribute(AgentSetting::kTempTypeId)).asShort();
}

// The agent group of a type among the sender's groups: the last whose `tid` equals it.
MObject groupOfType(const MObjectArray& groups, short type) {
  // The test reads i before decrementing it, so the body sees length - 1 down to 0 and an empty
  // array ends at once without wrapping. With tids 3, 5, 3 and type 3, index 2 is returned.
  for (unsigned i = groups.length(); i-- > 0;) {
    if (plugShort(groups[i], "tid") == type) return groups[i];
  }
  return MObject();
}

// Null when the agent hangs directly under the world, so callers have to test the result before
// they move anything.
MObject parentTransformOf(const HrdAgent& agent) {
  const MObject parent = MFnDagNode(agent.thisMObject()).parent(0);
  return parent.isNull() || parent.hasFn(MFn::kWorld) ? MObject() : parent;
}

// ---- Dynamics ----

bool ragdollOn(const HrdAgent& agent) {
  // Whole-body dynamics alone count as the ragdoll being on; the body and partial marks do not.
  return agent.physicsTables().wholeBodyDynamic != 0;
}

void checkCollide(HrdAgent& agent) {
  DynamicsMessage* request = dynamicsMailbox.get();
  // A contact test needs a built root body, and it is pointless once the whole body is already
  // dynamic.
  if (request == nullptr || agent.physicsTables().rootBody == nullptr || ragdollOn(agent)) return;
  callService(agentPhysicsServices().checkTerrainContact, agent, *request);
}

void dynamicsOn(HrdAgent& agent) {
  DynamicsMessage* request = dynamicsMailbox.get();
  if (request == nullptr || ragdollOn(agent)) return;
  callService(agentPhysicsServices().turnDynamicsOn, agent, *request);
}

// Takes no request from a mailbox: the agent's marks alone decide, and either one already set
// turns the message into a no-op.
void bodyDynamicsOn(HrdAgent& agent) {
  if (ragdollOn(agent) || agent.physicsTables().bodyDynamic != 0) return;
  callService(agentPhysicsServices().turnBodyDynamicsOn, agent);
}

// Unlike dynamicsOn, this hands the request on even while the whole body is dynamic.
void partialDynamicsOn(HrdAgent& agent) {
  DynamicsMessage* request = dynamicsMailbox.get();
  if (request == nullptr) return;
  callService(agentPhysicsServices().turnPartialDynamicsOn, agent, *request);
}

void addForce(HrdAgent& agent) {
  if (ragdollOn(agent)) callService(agentPhysicsServices().applyFieldForces, agent);
}

// The agent's world translation and its change since the last step (the ragdoll's start velocity
// and the speed sensor read it). The step has just moved the agent's transform: its world matrix is
// composed from the transform rather than evaluated by the host; the transform is the sender's
// when it knows it.
void trackRootMotion(HrdAgent& agent) {
  MMatrix world;
  const KnownAgentParent* known = knownAgentParentMailbox.get();
  // The posted parent is used just for the agent it was posted for. Taking it for another agent
  // would compose that agent's matrix from a foreign transform.
  if (known != nullptr && known->agent == &agent && known->parent != nullptr)
    composedWorldMatrixOf(agent.thisMObject(), *known->parent, &world);
  else
    composedWorldMatrixOf(agent.thisMObject(), &world);
  // Maya multiplies row vectors, so the translation stands in the fourth row of the matrix, not in
  // its fourth column.
  const float translation[3] = {static_cast<float>(world(3, 0)), static_cast<float>(world(3, 1)),
                                static_cast<float>(world(3, 2))};
  agent.motionTrack().recordWorldTranslation(translation);
}

void kinematicDynamics(HrdAgent& agent) {
  const AgentPhysicsServices& physics = agentPhysicsServices();
  const AgentPhysicsTables& tables = agent.physicsTables();
  // While the ragdoll runs, the track is left as the last step before it wrote it.
  if (!ragdollOn(agent)) trackRootMotion(agent);
  // One of the three services runs per step. The whole-body mark wins over the body mark, and an
  // agent with neither, partly dynamic or not, takes the last branch.
  if (tables.rootBody != nullptr) {
    if (tables.wholeBodyDynamic != 0) {
      callService(physics.followRagdollRoot, agent);
    } else if (tables.bodyDynamic != 0) {
      callService(physics.driveKinematicActors, agent);
    } else {
      callService(physics.syncPartialKinematicActors, agent);
    }
  }
  // Stands outside the root body test, so an agent with cloth but no ragdoll is updated as well,
  // and comes after it, so the bodies have been handled first.
  if (!agent.clothBuffers().clothObjects.empty()) {
    callService(physics.updateClothAttachPoints, agent);
    callService(physics.updateClothColliders, agent);
  }
}

// ---- Resets ----

void clearDynamicAttributes(HrdAgent& agent, MDataBlock& block) {
  block.outputValue(HrdAgent::attribute(AgentSetting::kDynamic)).set(false);
  block.outputValue(HrdAgent::attribute(AgentSetting::kBDynamic)).set(false);
  // Written past the host's dirty propagation: the kept step settings would not hear of it.
  agent.forgetStepSettings();
}

void resetPose(HrdAgent& agent) {
  BoneNode* root = agent.skeleton().root.get();
  resetSkeletonPose(root);
  // The inverse scale is handed from parent to child, so a missing root or a root without children
  // leaves nothing to do.
  if (cacheScaleFlag != 0 && root != nullptr && root->firstChild != nullptr) propagateInverseScale(root);
}

enum class ResetKind { kPlain, kWithPhysics };

// What both resets do before the physics: the agent's identity, vitals and dynamics marks.
void resetState(HrdAgent& agent, MDataBlock& block) {
  // Read again from the plug, so a type changed since the last reset is taken over here.
  agent.requests().typeIndex = typeIdOf(agent, block);

  AgentVitals& vitals = agent.vitals();
  // Goes back to the values drawn when the agent was made instead of drawing new ones, so every
  // run after a reset starts with the same vitals.
  vitals.hitPoints = vitals.placedHitPoints;
  vitals.magicPoints = vitals.placedMagicPoints;
  vitals.noise = 0.0f;
  for (float& channel : vitals.motionChannels) channel = 0.0f;

  AgentPhysicsTables& physics = agent.physicsTables();
  // Cleared before the physics services are called, which then find the agent marked as not
  // dynamic. The root body is left alone here: resetWithPhysics tests it afterwards to choose
  // between building and resetting.
  physics.wholeBodyDynamic = 0;
  physics.bodyDynamic = 0;
  physics.partialDynamic = 0;
  physics.partialBuilt = 0;
  physics.contactRecorded = 0;
  physics.partialBones.clear();
  physics.detachedBones.clear();
  physics.detachedJointBones.clear();
  // The old translation goes with the track, so the jump back to the placed position is not
  // measured from where the last run ended.
  agent.motionTrack() = AgentMotionTrack();
  agent.channelRecords().brainVariables = AgentBrainVariables();
}

// What both resets do after the physics: scale, place, playback and the kept lists.
void resetPlaceAndPlayback(HrdAgent& agent, MDataBlock& block) {
  const float placedScale = block.inputValue(HrdAgent::attribute(AgentSetting::kAgentScaleOrg)).asFloat();
  // The tolerance avoids a write, and the loss of the kept settings, over rounding. A placed scale
  // of 1.0 against 1.0005 is left alone; against 1.01 it is written.
  if (std::fabs(placedScale - agent.scale()) > 0.001f) {
    block.outputValue(HrdAgent::attribute(AgentSetting::kAgentScale)).set(placedScale);
    agent.forgetStepSettings();  // the kept scale: written past the dirty propagation
  }

  const MObject transform = parentTransformOf(agent);
  if (!transform.isNull()) {
    // The move comes first because the translation and rotation set below are relative to the
    // parent: under another group the same numbers would put the agent elsewhere.
    agent.keepAgentInHomeGroup(MFnDagNode(transform).parent(0));
    const AgentOrigin& origin = agent.origin();
    MFnTransform fn(transform);
    fn.setTranslation(MVector(origin.translate[0], origin.translate[1], origin.translate[2]), MSpace::kTransform);
    fn.setRotation(MEulerRotation(origin.rotate[0], origin.rotate[1], origin.rotate[2], MEulerRotation::kXYZ));
  }

  block.outputValue(HrdAgent::attribute(AgentSetting::kActionPhase)).set(0.0f);
  // No action: the next pose starts the type's first one again.
  agent.playback() = AgentPlayback();
  agent.story().storyIndex = -1;
}

void resetKeptLists(HrdAgent& agent) {
  AgentSkeleton& skeleton = agent.skeleton();
  skeleton.cachedMatrixNames.clear();
  skeleton.cachedMatrices.clear();
  skeleton.namedVectorNames.clear();
  skeleton.namedVectorSet.clear();
  skeleton.namedVectorAdded.clear();
  skeleton.lockedBoneNames.clear();
  skeleton.lockedBoneMatrices.clear();
  agent.channelRecords().uvPin = AgentUvPin();
  // Stores the matrix of the agent back in its place, so both resets call this after
  // resetPlaceAndPlayback. Run earlier, it would keep the position from the end of the last run.
  worldMatrixOf(agent.thisMObject(), &skeleton.storedAgentMatrix);
}

// The plain reset gives up the ragdoll and leaves the agent kinematic in its placed transform. The
// marks are cleared before the release, and the kept lists come last because they read the final
// transform.
void reset(HrdAgent& agent, MDataBlock& block) {
  resetState(agent, block);
  callService(agentPhysicsServices().releaseRagdoll, agent, true, true);
  clearDynamicAttributes(agent, block);
  agent.releaseRunArrays();
  resetPose(agent);
  resetPlaceAndPlayback(agent, block);
  resetKeptLists(agent);
}

// The reset that keeps the ragdoll's bodies and rebuilds the physics around the rest pose.
void resetWithPhysics(HrdAgent& agent, MDataBlock& block) {
  const AgentPhysicsServices& physics = agentPhysicsServices();
  resetState(agent, block);
  callService(physics.releaseBoneJoints, agent);
  clearDynamicAttributes(agent, block);
  resetPose(agent);
  resetPlaceAndPlayback(agent, block);

  // The count has to be taken here, since releaseRunArrays below empties the cloth buffers; it is
  // still needed after that to decide whether cloth is made again. Without the service it is 0.
  const unsigned cloth = physics.gatherCloth ? physics.gatherCloth(agent) : 0u;
  // Three cases: without a root body the ragdoll is built; with one and with cloth the bodies stay
  // and just their poses are reset; with one but no cloth it is released and built anew.
  if (agent.physicsTables().rootBody == nullptr) {
    // The flag is process-wide, so it is cleared right before each build instead of relying on
    // what the last user left in it.
    fullRagdollFlag = 0;
    callService(physics.buildRagdoll, agent);
  } else if (cloth > 0) {
    callService(physics.resetRagdollPoses, agent);
  } else {
    callService(physics.releaseRagdoll, agent, true, true);
    fullRagdollFlag = 0;
    callService(physics.buildRagdoll, agent);
  }
  // Has to come before the cloth is created, or the new cloth would lose its buffers at once.
  agent.releaseRunArrays();
  if (cloth > 0) callService(physics.createAgentCloth, agent);
  resetKeptLists(agent);
}

// ---- Rig matches, fetches and cache records ----

// Appends to the sender's array while the agent answers a fetch.
class FetchScope {
 public:
  FetchScope() { fetchActiveFlag = 1; }
  // Clears the flag on every way out of fetch. It writes 0 rather than the earlier value, so an
  // inner scope would also end the outer one; do not nest them.
  ~FetchScope() { fetchActiveFlag = 0; }
  FetchScope(const FetchScope&) = delete;
  FetchScope& operator=(const FetchScope&) = delete;
};

// A missing list or a type without a group is a quiet no-op. The final false tells this call apart
// from the mesh drive, which passes true and a null group.
void matchTypeGroup(HrdAgent& agent, short type, const MObjectArray* groups) {
  if (groups == nullptr) return;
  const MObject group = groupOfType(*groups, type);
  if (!group.isNull()) callService(agentCacheServices().matchOriginalAgent, agent, group, false);
}

void match(HrdAgent& agent, MDataBlock& block) {
  // A hidden agent is not matched, whereas fetch answers for hidden agents too.
  if (isMeshVisible(agent.thisMObject())) matchTypeGroup(agent, typeIdOf(agent, block), fetchedAgentNodes.get());
  // The tail request is this pull's, also when nothing was matched.
  fetchModeFlag = 0;
}

void fetch(HrdAgent& agent, MDataBlock& block) {
  FetchScope active;
  const short type = typeIdOf(agent, block);
  MDoubleArray* shared = sharedDoubleArray.get();
  // The header goes in before the match so that it stands ahead of whatever the match appends.
  // Agent 12 of type 3 starts its record with 12.0, 3.0. Without a shared array the header is
  // dropped but the match still runs.
  if (fetchNoHeaderFlag == 0 && shared != nullptr) {
    shared->append(static_cast<double>(agent.agentId()));
    shared->append(static_cast<double>(type));
  }
  matchTypeGroup(agent, type, fetchedAgentNodes.get());
  // The tail request is this pull's, also when the agent's type has no group.
  fetchModeFlag = 0;
}

void answerCurrentAction(const HrdAgent& agent) {
  if (AgentActionState* state = actionStateMailbox.get()) state->currentActionNode = agent.playback().currentActionNode;
}

void matchCacheRecord(HrdAgent& agent) {
  const AgentCacheServices& cache = agentCacheServices();
  // In a sizing pass the agent is just counted, by advancing the shared index by one, and no match
  // is made. The record is synchronized in both passes.
  if (cacheSizingFlag != 0) {
    ++sharedDoubleIndex;
  } else {
    callService(cache.matchOriginalAgentDynamic, agent);
  }
  callService(cache.syncAgentCacheRecord, agent);
}

// ---- Mesh drive ----

std::string nodeName(const MObject& node) {
  return MFnDependencyNode(node).name().asChar();
}

// Rebuilds the target list from the scene each time. The name compared carries no DAG path, so
// equally named groups under different parents all contribute. The order of groups and children
// becomes the order of the list, and driveMeshes pairs by that order.
void pairTargets(HrdAgent& agent) {
  MObjectArray& targets = agent.requests().targetMeshes;
  targets.clear();
  const std::string group = std::string(kMeshDriveGroupPrefix) + nodeName(agent.thisMObject());
  for (MItDependencyNodes it(MFn::kTransform); !it.isDone(); it.next()) {
    if (nodeName(it.item()) != group) continue;
    MFnDagNode fn(it.item());
    for (unsigned i = 0; i < fn.childCount(); ++i) {
      MFnDagNode child(fn.child(i));
      // A child without a shape has nothing to drive.
      if (child.childCount() > 0) targets.append(child.child(0));
    }
  }
}

// Copies the points of each source mesh onto its target (object space).
void driveMeshes(HrdAgent& agent) {
  AgentRequestState& state = agent.requests();
  // Meshes are paired by position, so with unequal lengths no index can be matched to its partner.
  // Two empty lists pass and the loop does nothing.
  if (state.sourceMeshes.length() != state.targetMeshes.length()) {
    MGlobal::displayWarning(kNeedPairingWarning);
    return;
  }
  // Has to come before the copy, which reads the points the source meshes hold at that moment.
  callService(agentCacheServices().matchOriginalAgent, agent, MObject(), true);
  for (unsigned i = 0; i < state.sourceMeshes.length(); ++i) {
    MStatus sourceOk, targetOk;
    MFnMesh source(state.sourceMeshes[i], &sourceOk);
    MFnMesh target(state.targetMeshes[i], &targetOk);
    // A mesh that can no longer be attached, for example because it was deleted after pairing,
    // costs its own pair and not the rest.
    if (!sourceOk || !targetOk) continue;
    // Points of one mesh on another of another size would tear it or read past its end.
    if (source.numVertices() != target.numVertices()) {
      MGlobal::displayWarning(MString("Mesh drive skips ") + target.name() + ": it has " + target.numVertices() +
                              " points, its source " + source.name() + " has " + source.numVertices() + ".");
      continue;
    }
    MFloatPointArray points;
    // Object space leaves the transforms out: the target takes the shape of the source but stays
    // where it is.
    source.getPoints(points, MSpace::kObject);
    target.setPoints(points, MSpace::kObject);
  }
}

void meshDrive(HrdAgent& agent) {
  const MeshDriveRequest* request = meshDriveRequest.get();
  if (request == nullptr) return;
  AgentRequestState& state = agent.requests();
  // The messages build on each other: mode 1 stores the sources, mode 2 finds the targets, and any
  // other value copies the points. Both lists stay with the agent in between, so the copy can be
  // repeated every frame without pairing again.
  switch (request->mode) {
    case 1:
      state.sourceMeshes.clear();
      state.meshDriveSource = request->source;
      // Copied because the request belongs to its sender, while later drive messages still need
      // the list.
      for (unsigned i = 0; i < request->meshes.length(); ++i) state.sourceMeshes.append(request->meshes[i]);
      break;
    case 2:
      pairTargets(agent);
      break;
    default:
      driveMeshes(agent);
      break;
  }
}

// ---- Single-agent cache ----

// Listed file i, kept open in the list for the agents that load after this one, or opened into
// `own` for this read only; null when it cannot be opened.
std::FILE* listedCacheFile(SingleAgentCacheList& list, unsigned i, CacheFileHandle* own) {
  // A kept file stands wherever its last reader left it, so callers have to seek before they read.
  if (i < list.openFiles.size() && list.openFiles[i]) return list.openFiles[i].get();
  CacheFileHandle file(std::fopen(list.fileNames[i].asChar(), "rb"));
  // Beyond the limit the handle goes to the caller and closes with it, which bounds the number of
  // files held open. A failed open takes this way too and yields null.
  if (!file || i >= SingleAgentCacheList::kKeptCacheFiles) {
    *own = std::move(file);
    return own->get();
  }
  // Growing to i + 1 may leave empty handles in front; the test at the top treats those as not
  // open yet.
  if (list.openFiles.size() <= i) list.openFiles.resize(i + 1);
  list.openFiles[i] = std::move(file);
  return list.openFiles[i].get();
}

// Reads `count` floats at `offset` of listed file i; false when it cannot be opened or read whole.
bool readRecord(SingleAgentCacheList& list, unsigned i, long offset, int count, std::vector<float>* record) {
  CacheFileHandle own;
  std::FILE* file = listedCacheFile(list, i, &own);
  if (file == nullptr) return false;
  record->assign(static_cast<size_t>(count), 0.0f);
  // A short read counts as failure, so a truncated file never passes as a frame padded with zeros.
  // A count of 0 succeeds with an empty record.
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fread(record->data(), sizeof(float), record->size(), file) == record->size();
}

// Each listed file is one frame, and the agent's record starts at the same offset in all of them.
// The loader reads the first file to learn the record's length in floats, then that many are read
// from every file. An empty list or a first file that does not open leaves the earlier frames in
// place.
void loadSingleAgentFrames(HrdAgent& agent, SingleAgentCacheList& list) {
  if (list.fileNames.length() == 0) return;
  CacheFileHandle own;
  std::FILE* first = listedCacheFile(list, 0, &own);
  if (first == nullptr) return;
  AgentRequestState& state = agent.requests();
  // A new load replaces the frames of the last one.
  state.singleAgentFrames.clear();
  state.singleAgentLayout = list.layoutSwitch;
  singleCacheScaleFlag = list.scaleSwitch;
  int count = 0;
  const AgentCacheServices& cache = agentCacheServices();
  // Without a loader, or when the seek fails, the count stays 0 and the offset below does not
  // move.
  if (std::fseek(first, list.offset, SEEK_SET) == 0 && cache.loadOneAgentCache)
    cache.loadOneAgentCache(agent, &count, first);
  if (count < 0) count = 0;
  for (unsigned i = 0; i < list.fileNames.length(); ++i) {
    std::vector<float> record;
    // Stops at the first unreadable file instead of skipping it, so that a position in the list
    // remains the frame number.
    if (!readRecord(list, i, list.offset, count, &record)) break;
    state.singleAgentFrames.push_back(std::move(record));
  }
  // Moves on to the next agent's record, at four bytes per float: a count of 250 advances the
  // offset by 1000. Agents therefore have to load in the order in which the files hold them.
  list.offset += 4 * count;
}

void setSingleAgentFrames(HrdAgent& agent) {
  SingleAgentCacheList* list = singleAgentCacheList.get();
  if (list == nullptr) return;
  if (list->loadSwitch != 0) {
    loadSingleAgentFrames(agent, *list);
  } else {
    // With the frames gone, later drive messages return at once and leave the pose alone.
    agent.requests().singleAgentFrames.clear();
  }
}

void driveSingleAgentFrame(HrdAgent& agent, MDataBlock& block) {
  const std::vector<std::vector<float>>& frames = agent.requests().singleAgentFrames;
  if (frames.empty()) return;
  const MTime::Unit unit = MTime::uiUnit();
  // Frames count from the start of the playback range, each time cut to a whole number before
  // subtracting: at time 103 with a range from 101, entry 2 is used.
  const short frame = static_cast<short>(static_cast<int>(MAnimControl::currentTime().as(unit)) -
                                         static_cast<int>(MAnimControl::minTime().as(unit)));
  // Outside the loaded frames the agent keeps its pose.
  if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return;
  const AgentCacheServices& cache = agentCacheServices();
  callService(cache.driveOneAgentFrame, agent, frame, frames[static_cast<size_t>(frame)]);
  if (skipRigMatchFlag != 0) return;
  // The groups are collected here instead of being taken from the mailbox, so this message works
  // without a sender that posts them.
  const MObjectArray groups = collectOriginalAgents();
  matchTypeGroup(agent, typeIdOf(agent, block), &groups);
}

// ---- Diagnostics ----

void jointTest(HrdAgent& agent) {
  const AgentSkeleton& skeleton = agent.skeleton();
  for (const auto& bone : skeleton.bones) {
    if (bone == nullptr || bone->name != "joint2") continue;
    melPrint("-----------", true);
    printFloat(bone->swingUp, true);
  }
  // The matrices are dropped on return; the call matters just for what the service does on the
  // way.
  MMatrixArray scratch;
  callService(agentPhysicsServices().collectBoneWorldMatrices, agent, &scratch);
}

}  // namespace

void answerKinematicDynamics(HrdAgent& agent) {
  kinematicDynamics(agent);
}

void answerAgentRequest(HrdAgent& agent, AgentMessage message, MDataBlock& block) {
  const AgentPhysicsServices& physics = agentPhysicsServices();
  switch (message) {
    case AgentMessage::kReset:
      reset(agent, block);
      break;
    case AgentMessage::kResetWithDyn:
      resetWithPhysics(agent, block);
      break;
    case AgentMessage::kCheckCollide:
      checkCollide(agent);
      break;
    case AgentMessage::kKinematicDyn:
      kinematicDynamics(agent);
      break;
    case AgentMessage::kFillClothInfo:
      callService(physics.fillClothInfo, agent);
      break;
    case AgentMessage::kDynOn:
      dynamicsOn(agent);
      break;
    case AgentMessage::kBodyDynOn:
      bodyDynamicsOn(agent);
      break;
    case AgentMessage::kPartialDynOn:
      partialDynamicsOn(agent);
      break;
    case AgentMessage::kAddForce:
      addForce(agent);
      break;
    case AgentMessage::kFeedback:
      callService(agentBrainServices().evaluateFeedbackBrain, agent);
      break;
    case AgentMessage::kMatch:
      match(agent, block);
      break;
    case AgentMessage::kActionChannel:
      answerCurrentAction(agent);
      break;
    case AgentMessage::kMatchAD:
      matchCacheRecord(agent);
      break;
    case AgentMessage::kMeshDrive:
      meshDrive(agent);
      break;
    case AgentMessage::kSetOne:
      setSingleAgentFrames(agent);
      break;
    case AgentMessage::kDriveOne:
      driveSingleAgentFrame(agent, block);
      break;
    case AgentMessage::kFetch:
      fetch(agent, block);
      break;
    case AgentMessage::kJointTest:
      jointTest(agent);
      break;
    default:
      break;
  }
}

}  // namespace throng
