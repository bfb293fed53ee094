#include "motion/ChannelInterface.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/BoneTransforms.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "core/Text.h"
#include "motion/ActionNode.h"
#include "motion/BoneAim.h"
#include "motion/TerrainAdaptation.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MTransformationMatrix.h>

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Per-purpose constants of the noise draw.
constexpr float kNoiseRequestDraw = 19.19f;
constexpr float kNoiseAgentDraw = 13.137f;
// Frames per second of the speed answer.
constexpr float kFramesPerSecond = 24.0f;

// The key lists that code 40 collected (the root's first, then the bone list's), copied so that
// they outlive the agent they came from; code 41 takes them and leaves the collection empty.
struct CollectedKeys {
  bool present = false;
  std::vector<std::string> names;
};
std::vector<CollectedKeys>& keyCollection() {
  static std::vector<CollectedKeys> collected;
  return collected;
}

bool validChannel(int index) {
  return index >= 0 && index <= 5;
}

// The keys that name a bone's custom values: its own, or those it borrowed; null for neither.
const std::vector<std::string>* keysOf(const BoneNode& bone) {
  if (bone.customNamesAttached != 0) return &bone.customDataNames.items();
  if (bone.hasKeySource != 0) return &bone.keySourceNames.items();
  return nullptr;
}

CollectedKeys collectKeys(const BoneNode* bone) {
  CollectedKeys keys;
  if (bone == nullptr) return keys;
  if (const std::vector<std::string>* names = keysOf(*bone)) {
    keys.present = true;
    keys.names = *names;
  }
  return keys;
}

void borrowKeys(BoneNode* bone, const CollectedKeys& keys) {
  if (bone == nullptr) return;
  bone->hasKeySource = keys.present ? 1 : 0;
  bone->keySourceNames = keys.names;
}

// The first HrdAction downstream of `node` (the node itself included), null when none.
MObject firstActionDownstream(const MObject& node) {
  MStatus status;
  MObject root = node;
  MItDependencyGraph it(root, MFn::kDagNode, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                        MItDependencyGraph::kNodeLevel, &status);
  for (; status && !it.isDone(); it.next()) {
    const MObject met = it.thisNode();
    if (MFnDependencyNode(met).typeId() == HrdAction::id) return met;
  }
  return MObject();
}

int indexOfName(const MString& name, const MStringArray& names) {
  for (unsigned int i = 0; i < names.length(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// What one request needs of the agent besides the record.
class ChannelRun {
 public:
  ChannelRun(HrdAgent* agent, ChannelData* request, float agentScale)
      : agent_(*agent), skeleton_(agent->skeleton()), request_(*request), agentScale_(agentScale) {}

  void run() {
    ChannelData& r = request_;
    AgentVitals& vitals = agent_.vitals();
    AgentPlayback& playback = agent_.playback();
    AgentChannelRecords& records = agent_.channelRecords();
    switch (r.code) {
      case kChannelVitals:
        answerVitals();
        break;
      case kChannelBoneAdditive:
        boneAdditive();
        break;
      case kChannelAim:
        if (skeleton_.root) applyAimRequest(&skeleton_, motionContext(), &r);
        break;
      case kChannelGoalOffset:
        setNamedVectorComponent(&skeleton_, r.name.asChar(), r.index, r.valueC, r.add != 0);
        break;
      case kChannelFootMapMatrices:
        footMapMatrices();
        break;
      case kChannelSetMotion:
        if (validChannel(r.index)) vitals.motionChannels[r.index] = r.valueC;
        break;
      case kChannelGetMotion:
        getMotion();
        break;
      case kChannelNoise: {
        const float drawn =
            seededRandom(static_cast<uint32_t>(static_cast<int64_t>(r.valueB)), kNoiseRequestDraw, false) -
            seededRandom(agent_.agentId(), kNoiseAgentDraw, false);
        vitals.noise = std::clamp(vitals.noise + drawn * r.valueA, -1.0f, 1.0f);
        r.valueC = vitals.noise;
        break;
      }
      case kChannelRigidBodyHit:
        rigidBodyHit();
        break;
      case kChannelActionBoneMatrix:
        actionBoneMatrix();
        break;
      case kChannelBoneMatrix:
        if (const BoneNode* bone = skeleton_.findBone(r.name.asChar())) appendWorldMatrix(*bone);
        break;
      case kChannelActionName:
        r.name = playback.currentActionNode.isNull()
                     ? MString("0")
                     : MFnDagNode(playback.currentActionNode).partialPathName();
        break;
      case kChannelFetchNoHeader:
        fetchNoHeaderFlag = r.found != 0 ? 1 : 0;
        break;
      case kChannelCacheSizing:
        cacheSizingFlag = r.found != 0 ? 1 : 0;
        if (cacheSizingFlag != 0) sharedDoubleIndex = -1;
        break;
      case kChannelTerrain:
        if (!skeleton_.autoIkNames.empty())
          adaptToTerrain(&skeleton_, transformMatrix(), agentScale_, currentSimulationContext.get(), r.index);
        break;
      case kChannelFootMapPositions:
        footMapPositions();
        break;
      case kChannelFetchAltFormat:
        fetchAltFormatFlag = r.found != 0 ? 1 : 0;
        skipRigMatchFlag = fetchAltFormatFlag;
        break;
      case kChannelFormation: {
        const AgentOrigin& origin = agent_.origin();
        r.found = origin.formationUsed;
        r.objectA = origin.formation;
        r.intB = static_cast<uint32_t>(origin.formationPointIndex);
        break;
      }
      case kChannelTell:
        tell();
        break;
      case kChannelGetTell: {
        const AgentTellRecord& t = agent_.tell();
        r.valueC = t.tellTime;
        r.index = t.tellId;
        r.valueA = playback.actionFrame;
        r.objectA = t.tellAction;
        r.objectB = t.tellTarget;
        break;
      }
      case kChannelHear: {
        AgentTellRecord& t = agent_.tell();
        t.hearer = 1;
        t.tellAction = r.objectA;
        t.tellTarget = r.objectB;
        t.heardFrame = r.valueA;
        break;
      }
      case kChannelCrossroad:
        crossroad(&records.crossroad);
        break;
      case kChannelCurrentAction:
        r.objectA = playback.currentActionNode;
        r.valueA = playback.actionFrame;
        break;
      case kChannelSpeed: {
        const float* m = measuredMove();
        r.valueA = kFramesPerSecond * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        break;
      }
      case kChannelSetBrainVariable:
        setBrainVariable(&records.brainVariables);
        break;
      case kChannelGetBrainVariable:
        getVariable(records.brainVariables.names, records.brainVariables.values);
        break;
      case kChannelGetAgentVariable:
        getVariable(agent_.variables().names, agent_.variables().values);
        break;
      case kChannelAgentObjects:
        break;
      case kChannelFormationTarget:
        r.objectA = agent_.origin().formation;
        r.intA = agent_.origin().formationPointIndex;
        break;
      case kChannelSetUvPin:
        setUvPin(&records.uvPin);
        break;
      case kChannelIsPinned:
        if (records.uvPin.pinned != 0) r.found = 1;
        break;
      case kChannelGetUvPin:
        getUvPin(records.uvPin);
        break;
      case kChannelPhase:
        r.valueA = playback.actionProgress;
        break;
      case kChannelFollowTarget: {
        const AgentOrigin& origin = agent_.origin();
        r.found = origin.particlesUsed;
        if (origin.particlesUsed != 0) {
          r.objectA = origin.particles;
          r.intB = static_cast<uint32_t>(origin.particleIndex);
        }
        break;
      }
      case kChannelCycleEnd:
        cycleEnd();
        break;
      case kChannelCacheScale:
        cacheScaleFlag = r.found != 0 ? 1 : 0;
        break;
      case kChannelPlacedVariables:
        placedVariables();
        break;
      case kChannelSetAgentVariables: {
        AgentVariables& v = agent_.variables();
        for (unsigned int j = 0; j < r.nameList.length() && j < r.floatListA.length(); ++j) {
          const int at = indexOfName(r.nameList[j], v.names);
          if (at >= 0 && static_cast<unsigned int>(at) < v.values.length()) v.values[at] = r.floatListA[j];
        }
        break;
      }
      case kChannelCustomCount: {
        size_t total = skeleton_.root ? skeleton_.root->customData.size() : 0;
        for (const auto& bone : skeleton_.bones)
          if (bone) total += bone->customData.size();
        r.intB = static_cast<uint32_t>(total);
        break;
      }
      case kChannelMarkKeys:
        markKeys();
        break;
      case kChannelCollectKeys: {
        std::vector<CollectedKeys>& collected = keyCollection();
        collected.clear();
        collected.push_back(collectKeys(skeleton_.root.get()));
        for (const auto& bone : skeleton_.bones) collected.push_back(collectKeys(bone.get()));
        break;
      }
      case kChannelBorrowKeys: {
        std::vector<CollectedKeys>& collected = keyCollection();
        if (!collected.empty()) {
          borrowKeys(skeleton_.root.get(), collected[0]);
          for (size_t j = 0; j < skeleton_.bones.size() && j + 1 < collected.size(); ++j)
            borrowKeys(skeleton_.bones[j].get(), collected[j + 1]);
        }
        collected.clear();
        break;
      }
      case kChannelGetCustom:
      case kChannelSetCustom:
        customValue(r.code == kChannelSetCustom);
        break;
      case kChannelVariableNames:
      case kChannelVariableValues:
        variableList(r.code == kChannelVariableValues);
        break;
      default:
        break;
    }
  }

 private:
  void answerVitals() {
    ChannelData& r = request_;
    AgentVitals& v = agent_.vitals();
    if (r.write == 0) {
      if (r.found != 0) r.valueA = v.hitPoints;
      if (r.second != 0) r.valueB = v.magicPoints;
      return;
    }
    if (r.found != 0) v.hitPoints = r.add != 0 ? v.hitPoints + r.valueA : r.valueA;
    if (r.second != 0) v.magicPoints = r.add != 0 ? v.magicPoints + r.valueB : r.valueB;
  }

  void boneAdditive() {
    BoneNode* root = skeleton_.root.get();
    if (root == nullptr) return;
    const std::string name = request_.name.asChar();
    if (root->name == name) {
      if (validChannel(request_.index)) root->additive[request_.index] = request_.valueC;
    } else if (root->firstChild != nullptr) {
      setNamedBoneChannel(root, name, request_.valueC, request_.index);
    }
  }

  AgentMotionContext motionContext() const {
    AgentMotionContext motion;
    MDagPath path;
    if (MDagPath::getAPathTo(agent_.thisMObject(), path)) motion.worldMatrix = path.inclusiveMatrix();
    motion.agentScale = agentScale_;
    return motion;
  }

  // The world matrix of the agent's transform.
  MMatrix transformMatrix() const { return motionContext().worldMatrix; }

  MMatrix worldMatrixOf(const BoneNode& bone) const {
    MTransformationMatrix out;
    boneWorldTransform(skeleton_, motionContext(), bone, &out, false, false);
    return out.asMatrix();
  }
  void appendWorldMatrix(const BoneNode& bone) { request_.resultMatrices.append(worldMatrixOf(bone)); }

  void footMapMatrices() {
    const auto& bones = skeleton_.bones;
    if (bones.size() < 2) return;
    for (size_t i = 0; i + 1 < bones.size(); ++i)
      if (bones[i] && bones[i]->footMap != 0) appendWorldMatrix(*bones[i]);
  }

  void footMapPositions() {
    MDoubleArray* out = sharedDoubleArray.get();
    if (out == nullptr) return;
    const bool dynamic = agent_.physicsTables().wholeBodyDynamic != 0;
    for (const auto& bone : skeleton_.bones) {
      if (!bone || bone->footMap == 0) continue;
      if (dynamic) {
        for (int i = 0; i < 4; ++i) out->append(0.0);
        continue;
      }
      const MMatrix m = worldMatrixOf(*bone);
      out->append(1.0);
      for (unsigned int c = 0; c < 3; ++c) out->append(m(3, c));
    }
  }

  // The movement of the last step; zero until one was measured.
  const float* measuredMove() const {
    static const float kNone[3] = {0.0f, 0.0f, 0.0f};
    const AgentMotionTrack& track = agent_.motionTrack();
    return track.measured ? track.motionChange : kNone;
  }

  void getMotion() {
    ChannelData& r = request_;
    if (!validChannel(r.index)) return;
    const AgentVitals& v = agent_.vitals();
    r.valueC = v.motionChannels[r.index];
    const unsigned int first = r.floatListA.length();
    for (float channel : v.motionChannels) r.floatListA.append(channel);
    const float* move = measuredMove();
    for (unsigned int i = 0; i < 3; ++i) r.floatListA[first + i] = move[i];
  }

  void rigidBodyHit() {
    ChannelData& r = request_;
    AgentRigidBodyHit& hit = agent_.channelRecords().rigidBodyHit;
    if (r.write == 0) {
      r.add = hit.hit;
      return;
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int i = 0; i < 3 && i < r.floatListB.length(); ++i) v[i] = r.floatListB[i];
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    hit.hit = 1;
    hit.body = hitBodyRecord;
    hit.magnitude = length;
    for (int i = 0; i < 3; ++i) hit.direction[i] = length > 0.0f ? v[i] / length : v[i];
    hit.pending = 1;
  }

  void actionBoneMatrix() {
    ChannelData& r = request_;
    const AgentPlayback& playback = agent_.playback();
    if (r.nameList.length() < 3 || skeleton_.bones.empty() || playback.currentActionNode.isNull()) return;
    if (actionBaseName(playback.currentActionNode) != r.nameList[0]) return;
    if (!(playback.actionFrame >= r.valueA && playback.actionFrame < r.valueB)) return;
    const std::string wanted = r.nameList[2].asChar();
    for (const auto& bone : skeleton_.bones) {
      if (bone && bone->name == wanted) {
        appendWorldMatrix(*bone);
        return;
      }
    }
  }

  void tell() {
    ChannelData& r = request_;
    AgentTellRecord& t = agent_.tell();
    const AgentPlayback& playback = agent_.playback();
    t.tellTime = r.valueC;
    t.tellId = static_cast<int16_t>(r.index);
    if (playback.currentActionNode.isNull()) {
      t.tellAction = MObject();
      return;
    }
    t.tellAction = firstActionDownstream(playback.currentActionNode);
    if (t.tellAction.isNull()) return;
    t.tellTarget =
        playback.nextActionNode.isNull() ? MObject() : firstActionDownstream(playback.nextActionNode);
  }

  void crossroad(AgentCrossroadRecord* record) {
    ChannelData& r = request_;
    switch (r.index) {
      case 0:
        r.found = record->present;
        if (record->present != 0) {
          r.objectA = record->crossroad;
          if (record->values.length() > 0) r.intB = static_cast<uint32_t>(record->values[0]);
          if (record->values.length() > 1) r.intA = record->values[1];
        }
        break;
      case 1:
        record->present = 1;
        record->crossroad = r.objectA;
        record->values.append(static_cast<int>(r.intB));
        record->values.append(r.intA);
        break;
      case 2:
        *record = AgentCrossroadRecord();
        break;
      default:
        break;
    }
  }

  void setBrainVariable(AgentBrainVariables* variables) {
    ChannelData& r = request_;
    const int at = indexOfName(r.name, variables->names);
    if (at < 0) {
      variables->names.append(r.name);
      variables->values.append(r.valueA);
    } else if (static_cast<unsigned int>(at) < variables->values.length()) {
      variables->values[at] = r.add != 0 ? variables->values[at] + r.valueA : r.valueA;
    }
  }

  void getVariable(const MStringArray& names, const MFloatArray& values) {
    ChannelData& r = request_;
    const int at = indexOfName(r.name, names);
    r.found = at >= 0 && static_cast<unsigned int>(at) < values.length() ? 1 : 0;
    if (r.found != 0) r.valueA = values[at];
  }

  void setUvPin(AgentUvPin* pin) {
    ChannelData& r = request_;
    pin->mesh = r.objectA;
    for (unsigned int i = 0; i < 4; ++i) pin->values[i] = i < r.floatListB.length() ? r.floatListB[i] : 0.0f;
    for (unsigned int i = 0; i < 2; ++i) pin->faces[i] = i < r.intList.length() ? r.intList[i] : 0;
    pin->pinned = 1;
  }

  void getUvPin(const AgentUvPin& pin) {
    ChannelData& r = request_;
    if (pin.pinned == 0) {
      r.found = 0;
      return;
    }
    r.found = 1;
    r.objectA = pin.mesh;
    for (float value : pin.values) r.floatListB.append(value);
    for (int32_t face : pin.faces) r.intList.append(face);
  }

  void cycleEnd() {
    ChannelData& r = request_;
    const AgentPlayback& playback = agent_.playback();
    if (playback.inTransition != 0) {
      r.found = 0;
      return;
    }
    r.found = 1;
    r.second = 0;
    r.objectA = playback.currentActionNode;
    r.valueA = r.valueB = playback.actionFrame;
    if (playback.currentActionNode.isNull()) return;
    const ActionTiming timing = readActionPlaybackSettings(playback.currentActionNode).timing;
    const float length = timing.length;
    const int window = static_cast<int>(std::min(timing.cycleFilter, 0.33f) * length);
    const float w = static_cast<float>(window);
    const float f = playback.actionFrame;
    if (window > 0 && f >= length - w && f <= length - 0.05f) {
      r.second = 1;
      r.floatListA.append((length - f) / w);
      r.floatListA.append((f - (length - w)) / w);
    }
  }

  void placedVariables() {
    AgentVariables& v = agent_.variables();
    const AgentCreationTemplate& source = agentCreationTemplate;
    for (unsigned int i = 0; i < source.variableNames.length(); ++i) {
      if (indexOfName(source.variableNames[i], v.names) >= 0) continue;
      v.names.append(source.variableNames[i]);
      v.values.append(i < source.variableValues.size() ? source.variableValues[i] : 0.0f);
    }
    v.placedValues = v.values;
  }

  void markKeys() {
    BoneNode* root = skeleton_.root.get();
    if (root == nullptr) return;
    std::vector<std::string> names;
    for (unsigned int i = 0; i < request_.nameList.length(); ++i)
      names.push_back(request_.nameList[i].asChar());
    size_t next = 0;
    root->customNamesAttached = 1;
    root->customDataNames.clear();
    for (size_t i = 0; i < root->customData.size() && next < names.size(); ++i)
      root->customDataNames.push_back(names[next++]);
    markBones(root, names, &next);
  }

  void customValue(bool set) {
    ChannelData& r = request_;
    if (!set) r.found = 0;
    const std::vector<std::string> parts = text::splitString(".", r.name.asChar());
    if (parts.size() < 2) return;
    BoneNode* bone = nullptr;
    if (skeleton_.root && skeleton_.root->name == parts[0]) {
      bone = skeleton_.root.get();
    } else {
      for (const auto& b : skeleton_.bones) {
        if (b && b->name == parts[0]) {
          bone = b.get();
          break;
        }
      }
    }
    if (bone == nullptr) return;
    const std::vector<std::string>* keys = keysOf(*bone);
    if (keys == nullptr) return;
    const auto found = std::find(keys->begin(), keys->end(), parts[1]);
    if (found == keys->end()) return;
    const size_t i = static_cast<size_t>(found - keys->begin());
    if (i >= bone->customData.size()) return;
    if (set) {
      bone->customData[i] = r.valueA;
    } else {
      r.valueA = bone->customData[i];
      r.found = 1;
    }
  }

  void variableList(bool values) {
    ChannelData& r = request_;
    const bool brain = r.found != 0 && r.second == 0;
    const AgentBrainVariables& b = agent_.channelRecords().brainVariables;
    const AgentVariables& a = agent_.variables();
    if (values) {
      const MFloatArray& from = brain ? b.values : a.values;
      for (unsigned int i = 0; i < from.length(); ++i) r.floatListB.append(from[i]);
    } else {
      const MStringArray& from = brain ? b.names : a.names;
      for (unsigned int i = 0; i < from.length(); ++i) r.nameList.append(from[i]);
    }
  }

  HrdAgent& agent_;
  AgentSkeleton& skeleton_;
  ChannelData& request_;
  float agentScale_;
};

}  // namespace

void applyChannelData(HrdAgent* agent, ChannelData* request, float agentScale) {
  if (agent == nullptr || request == nullptr) return;
  ChannelRun(agent, request, agentScale).run();
}

void markBones(BoneNode* bone, const std::vector<std::string>& names, size_t* next) {
  if (bone == nullptr) return;
  for (BoneNode* child = bone->firstChild; child != nullptr; child = child->nextSibling) {
    child->customNamesAttached = 1;
    child->customDataNames.clear();
    for (size_t i = 0; i < child->customData.size() && *next < names.size(); ++i)
      child->customDataNames.push_back(names[(*next)++]);
    if (child->firstChild != nullptr) markBones(child, names, next);
  }
}

void setNamedBoneChannel(BoneNode* bone, const std::string& name, float value, int channel) {
  if (bone == nullptr || !validChannel(channel)) return;
  for (BoneNode* child = bone->firstChild; child != nullptr; child = child->nextSibling) {
    forEachBoneDepthFirst(child, 0, static_cast<size_t>(-1), [&](BoneNode& b, const int&, int*) {
      if (b.name == name) b.additive[channel] = value;
      return true;
    });
  }
}

void setNamedVectorComponent(AgentSkeleton* skeleton, const std::string& name, int component, float value,
                             bool add) {
  std::vector<std::string>& names = skeleton->namedVectorNames;
  const auto found = std::find(names.begin(), names.end(), name);
  const unsigned axis = component == 0 ? 0u : component == 1 ? 1u : 2u;
  if (found == names.end()) {
    MVector set(0.0, 0.0, 0.0);
    set[axis] = value;
    names.push_back(name);
    skeleton->namedVectorSet.push_back(set);
    skeleton->namedVectorAdded.push_back(add ? set : MVector(0.0, 0.0, 0.0));
    return;
  }
  const size_t at = static_cast<size_t>(found - names.begin());
  if (at >= skeleton->namedVectorSet.size()) skeleton->namedVectorSet.resize(at + 1, MVector(0.0, 0.0, 0.0));
  if (at >= skeleton->namedVectorAdded.size())
    skeleton->namedVectorAdded.resize(at + 1, MVector(0.0, 0.0, 0.0));
  skeleton->namedVectorSet[at][axis] = value;
  if (add) skeleton->namedVectorAdded[at][axis] += value;
}

ChannelSwitchScope::ChannelSwitchScope(const MObject& agent, int code) : agent_(agent), code_(code) {
  ChannelData request;
  request.code = code_;
  request.found = 1;
  MailboxScope<ChannelData> send(channelDataMailbox, &request);
  pullPlug(agent_, "_ChannelDataMsg");
}

ChannelSwitchScope::~ChannelSwitchScope() {
  ChannelData request;
  request.code = code_;
  request.found = 0;
  MailboxScope<ChannelData> send(channelDataMailbox, &request);
  pullPlug(agent_, "_ChannelDataMsg");
}

}  // namespace throng
