#pragma once
/// The agent's channel interface: every request that another part makes of one agent outside the
/// action playback arrives as a ChannelData record (agent/AgentRecords.h) behind
/// channelDataMailbox with a pull of the agent's `_ChannelDataMsg`, and is carried out here:
/// vitals, bone channels, aim, IK goal offsets, bone world matrices, motion channels, noise, hits,
/// tell and hear, crossroads, pins, brain and agent variables, custom-data keys and the fetch and
/// cache switches. What each code reads and answers is listed at applyChannelData. Main thread,
/// one request at a time.

#include <maya/MObject.h>

#include <string>
#include <vector>

namespace throng {

class HrdAgent;
struct AgentSkeleton;
struct BoneNode;
struct ChannelData;

/// Request codes of `_ChannelDataMsg`.
enum ChannelCode : int {
  kChannelVitals = 0,             ///< HP (found) and MP (second): write sets or adds, read answers
  kChannelBoneAdditive = 1,       ///< additive channel `index` of bones called `name` = valueC
  kChannelAim = 2,                ///< aim request (motion/BoneAim.h)
  kChannelGoalOffset = 3,         ///< IK goal offset `name`, component `index`, valueC, add
  kChannelFootMapMatrices = 4,    ///< world matrices of the foot-map bones but the last listed
  kChannelSetMotion = 5,          ///< motion channel `index` = valueC
  kChannelGetMotion = 6,          ///< valueC = channel `index`; floatListA = the six, moved by the step
  kChannelNoise = 7,              ///< noise drawn from valueB (seed) and valueA (amount); answers valueC
  kChannelRigidBodyHit = 8,       ///< write: hit by hitBodyRecord along floatListB; read: add = hit
  kChannelActionBoneMatrix = 9,   ///< a bone's world matrix while an action plays a frame window
  kChannelBoneMatrix = 10,        ///< world matrix of the last bone called `name`
  kChannelActionName = 11,        ///< name = the current action's name, or "0"
  kChannelFetchNoHeader = 12,     ///< fetchNoHeaderFlag = found
  kChannelCacheSizing = 13,       ///< cacheSizingFlag = found; on: sharedDoubleIndex = -1
  kChannelTerrain = 14,           ///< terrain adaptation of agent `index` of the step
  kChannelFootMapPositions = 15,  ///< four doubles per foot-map bone to sharedDoubleArray
  kChannelFetchAltFormat = 16,    ///< fetchAltFormatFlag and skipRigMatchFlag = found
  kChannelFormation = 17,         ///< found, objectA, intB: the formation target
  kChannelTell = 18,              ///< tell time valueC, tell id index, tell action and target
  kChannelGetTell = 19,           ///< the tell record and the current frame
  kChannelHear = 20,              ///< heard action objectA, target objectB, frame valueA
  kChannelCrossroad = 21,         ///< index 1 attach, 2 detach, 0 query
  kChannelCurrentAction = 22,     ///< objectA = current action, valueA = frame
  kChannelSpeed = 23,             ///< valueA = 24 x the last step's movement
  kChannelSetBrainVariable = 24,  ///< brain variable `name` = (or += with add) valueA
  kChannelGetBrainVariable = 25,
  kChannelGetAgentVariable = 26,
  kChannelAgentObjects = 27,     ///< nothing
  kChannelFormationTarget = 28,  ///< objectA, intA
  kChannelSetUvPin = 29,
  kChannelIsPinned = 30,
  kChannelGetUvPin = 31,
  kChannelPhase = 32,              ///< valueA = the action phase
  kChannelFollowTarget = 33,       ///< found, objectA, intB: the follow-point target
  kChannelCycleEnd = 34,           ///< the current action's loop cross-fade window
  kChannelCacheScale = 35,         ///< cacheScaleFlag = found
  kChannelPlacedVariables = 36,    ///< agent variables from the creation template
  kChannelSetAgentVariables = 37,  ///< nameList[j] = floatListA[j]
  kChannelCustomCount = 38,        ///< intB = custom values of all bones
  kChannelMarkKeys = 39,           ///< custom-data key names from nameList, in tree order
  kChannelCollectKeys = 40,        ///< the agent's key lists, for the next code 41
  kChannelBorrowKeys = 41,         ///< takes the key lists collected by code 40
  kChannelGetCustom = 42,          ///< name "bone.key": valueA, found
  kChannelSetCustom = 43,          ///< name "bone.key" = valueA
  kChannelVariableNames = 45,      ///< found and not second: brain names, else agent names
  kChannelVariableValues = 46,     ///< the same selection's values to floatListB
};

/// Carries out `request` on `agent` (whose `agentScale` is `agentScale`) and writes the answers
/// into it (matrix answers behind resultMatrices' first identity). Other codes, 44 among them, do
/// nothing; no code reports a failure: a get whose item is absent answers found 0, a set whose item
/// is absent changes nothing (codes 3 and 24 create it). Switches (12, 13, 16, 35) are set to the
/// request's found flag, on or off, never toggled.
void applyChannelData(HrdAgent* agent, ChannelData* request, float agentScale);

/// Hands custom-data key names out below `bone`: its first child and each of that child's next
/// siblings, in order, becomes key owner with the next names of `names` (one per custom value,
/// from `*next`, which advances), followed by its own children. Bones left when the names run
/// out get no keys.
void markBones(BoneNode* bone, const std::vector<std::string>& names, size_t* next);

/// Sets additive channel `channel` (0 tx to 5 rz) of every bone called `name` below `bone`; a
/// channel outside 0 to 5 sets nothing.
void setNamedBoneChannel(BoneNode* bone, const std::string& name, float value, int channel);

/// Sets component `component` (0 x, 1 y, anything else z) of the named IK goal offset `name` to
/// `value`, and with `add` also adds it to the accumulated offset; a new name starts from zero.
void setNamedVectorComponent(AgentSkeleton* skeleton, const std::string& name, int component, float value,
                             bool add);

/// Turns a channel switch on for the life of the scope and off again however the scope ends:
/// sends `code` (12, 13 or 16) with found 1 to `agent` now and with found 0 at the end.
class ChannelSwitchScope {
 public:
  ChannelSwitchScope(const MObject& agent, int code);
  ~ChannelSwitchScope();
  ChannelSwitchScope(const ChannelSwitchScope&) = delete;
  ChannelSwitchScope& operator=(const ChannelSwitchScope&) = delete;

 private:
  MObject agent_;
  int code_;
};

}  // namespace throng
