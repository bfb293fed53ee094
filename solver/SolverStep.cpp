#include "solver/SolverStep.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/GlobalNode.h"
#include "core/HostPoolRun.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/Prefetch.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "motion/ActionNode.h"
#include "motion/ActionPlayback.h"
#include "motion/ActionProxyNode.h"
#include "motion/ActionShellNode.h"
#include "motion/ChannelInterface.h"
#include "motion/SceneActionTables.h"
#include "motion/StateNode.h"
#include "motion/StoryListNode.h"
#include "perception/DecisionScene.h"
#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGathering.h"
#include "perception/SensorScans.h"
#include "solver/AgentBookkeeping.h"
#include "solver/BrainNode.h"
#include "solver/EnvironmentGathering.h"
#include "solver/FrameHooks.h"
#include "solver/LocalMatrixReads.h"
#include "solver/OutputApplication.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"
#include "solver/PositionCorrections.h"
#include "solver/SceneDecisionPass.h"
#include "solver/StepSceneCache.h"
#include "solver/StepWorld.h"

#include <maya/MDagPath.h>
#include <maya/MFnTransform.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MThreadPool.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <utility>

namespace throng {
namespace {

using Clock = std::chrono::steady_clock;

SolverStepProfile gProfile;

double secondsSince(Clock::time_point began) {
  return std::chrono::duration<double>(Clock::now() - began).count();
}

// The CPU time every thread of the process has used.
double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// ---- The brain's own attributes, read by name (the brain is one node) ----

int32_t startFrameOf(const MObject& brain) {
  const MPlug plug = namedPlug(brain, "startTime");
  return plug.isNull() ? 1 : static_cast<int32_t>(plug.asMTime().as(MTime::uiUnit()));
}

// ---- The agent walk ----

MPlug agentPlug(const MObject& agent, AgentSetting setting) {
  return MPlug(agent, HrdAgent::attribute(setting));
}

// The step's lists are met in one walk of the scene's dependency nodes: the order is the same
// under every filter of the host's iterator, so these are the lists that separate walks would give.

bool isEnvironmentKind(const MObject& node, unsigned int typeId) {
  switch (typeId) {
    case kHrdRoadTypeId:
    case kHrdPathTypeId:
    case kHrdTerrainTypeId:
    case kHrdBoundTypeId:
    case kHrdSpotTypeId:
    case kHrdWindTypeId:
    case kHrdZoneTypeId:
    case kHrdFormationTypeId:
    case kHrdCrossroadTypeId:
    case kHrdGeoVisInfoTypeId:
    case kHrdRBDEmitterTypeId:
      return true;
    default:
      return node.hasFn(MFn::kField) || node.hasFn(MFn::kFluid) || node.hasFn(MFn::kParticle);
  }
}

bool isPluginNode(MFn::Type kind) {
  return kind == MFn::kPluginLocatorNode || kind == MFn::kPluginDependNode || kind == MFn::kPluginTransformNode;
}

StepScene walkScene() {
  StepScene found;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    // Most nodes of a crowd scene are the agents' transforms: only the plug-in's own nodes need
    // their type id read.
    if (!isPluginNode(node.apiType())) {
      if (isEnvironmentKind(node, 0)) found.environment.append(node);
      continue;
    }
    const unsigned int typeId = MFnDependencyNode(node).typeId().id();
    switch (typeId) {
      case kHrdAgentTypeId:
        if (node.hasFn(MFn::kLocator)) found.agents.append(node);
        break;
      case kHrdVarGroupTypeId:
        found.variationGroups.append(node);
        break;
      case kHrdAgentGroupTypeId:
        if (node.hasFn(MFn::kDagNode)) found.agentGroups.push_back(node);
        break;
      case kHrdDecisionTypeId:
        if (node.hasFn(MFn::kDagNode)) found.decisions.append(node);
        break;
      default:
        if (isEnvironmentKind(node, typeId)) found.environment.append(node);
        break;
    }
  }
  return found;
}

// The enclosing space of each agent, found once per parent above the agent's transform: agents
// mostly share the group they stand in.
class SpaceFinder {
 public:
  /// findEnclosingSpaceUnlessJoined of the agent whose transform is `transform`.
  MObject spaceOf(const MObject& transform, bool* joined) {
    *joined = false;
    if (isSpace(transform)) return unlessJoined(transform, joined);
    const MObject above = parentOf(transform);
    if (above.isNull()) return MObject();
    const unsigned int key = MObjectHandle(above).hashCode();
    auto range = found_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.from == above) {
        *joined = it->second.joined;
        return it->second.space;
      }
    }
    Entry entry{above, MObject(), false};
    const MObject space = isSpace(above) ? above : findEnclosingSpace(above);
    entry.space = space.isNull() ? MObject() : unlessJoined(space, &entry.joined);
    found_.emplace(key, entry);
    *joined = entry.joined;
    return entry.space;
  }

 private:
  struct Entry {
    MObject from, space;
    bool joined;
  };
  static MObject unlessJoined(const MObject& space, bool* joined) {
    *joined = plugBool(space, "joinWorld");
    return *joined ? MObject() : space;
  }
  std::unordered_multimap<unsigned int, Entry> found_;

 public:
  // Spaces are the plug-in's transforms: other nodes need no type id read.
  static bool isSpace(const MObject& node) {
    return node.apiType() == MFn::kPluginTransformNode && hasTypeId(node, kHrdSpaceTypeId);
  }
};

// The agent's matrix: its world matrix when its space joins the world, else its transform's own.
MMatrix agentMatrixOf(const MObject& agent, bool joined) {
  if (joined) {
    MMatrix world;
    inclusiveMatrixOf(agent, &world);
    return world;
  }
  return localMatrixOf(agent, true);
}

// The settings the step reads of an agent every frame: kept on the agent while none changed.
AgentStepSettings stepSettingsOf(const MObject& agent) {
  auto* node = static_cast<HrdAgent*>(MFnDependencyNode(agent).userNode());
  return node != nullptr ? node->stepSettings() : readStepSettings(agent);
}

// ---- The kept walk ----

// The agents' transforms and enclosing spaces, as SpaceFinder finds them.
void findAgentPlaces(const MObjectArray& agents, KeptAgentPlaces* places) {
  const unsigned int count = agents.length();
  *places = KeptAgentPlaces();
  places->transforms.setLength(count);
  places->composes.assign(count, 0);
  places->spaceIndices.assign(count, -1);
  places->pooled.assign(count, 0);
  // Agents mostly share the group they stand in: each parent above a transform is searched once.
  std::unordered_map<unsigned int, std::vector<std::pair<MObject, int32_t>>> searched;
  const auto indexOfSpace = [places](const MObject& space) {
    if (space.isNull()) return -1;
    for (unsigned int s = 0; s < places->spaces.length(); ++s)
      if (places->spaces[s] == space) return static_cast<int32_t>(s);
    places->spaces.append(space);
    return static_cast<int32_t>(places->spaces.length() - 1);
  };
  for (unsigned int i = 0; i < count; ++i) {
    const MObject transform = parentOf(agents[i]);
    places->transforms[i] = transform;
    places->composes[i] = !transform.isNull() && transform.hasFn(MFn::kTransform) ? 1 : 0;
    places->pooled[i] = places->composes[i] != 0 && isPoolReadableTransform(transform) ? 1 : 0;
    if (SpaceFinder::isSpace(transform)) {
      places->spaceIndices[i] = indexOfSpace(transform);
      continue;
    }
    const MObject above = parentOf(transform);
    if (above.isNull()) continue;
    std::vector<std::pair<MObject, int32_t>>& bucket = searched[MObjectHandle(above).hashCode()];
    const auto met = std::find_if(bucket.begin(), bucket.end(), [&above](const auto& e) { return e.first == above; });
    if (met != bucket.end()) {
      places->spaceIndices[i] = met->second;
      continue;
    }
    const int32_t index = indexOfSpace(SpaceFinder::isSpace(above) ? above : findEnclosingSpace(above));
    bucket.emplace_back(above, index);
    places->spaceIndices[i] = index;
  }
  // Two agents under one transform: its reads stay on the main thread.
  std::vector<uint8_t> once;
  markTransformsNamedOnce(places->transforms, &once);
  for (unsigned int i = 0; i < count; ++i) places->pooled[i] &= once[i];
}

// The context's settings arrays of every agent (half the field of view in radians, worked out
// in double precision).
void readAgentSettings(const MObjectArray& agents, KeptAgentSettings* kept) {
  const unsigned int count = agents.length();
  KeptAgentSettings& k = *kept;
  k.generation = agentStepSettingsGeneration();
  k.startGates.resize(count);
  for (MIntArray* a : {&k.typeIds, &k.soundFreqs, &k.colorIndices, &k.dynamic, &k.muteDynamic, &k.muteVision,
                       &k.muteSound})
    a->setLength(count);
  for (MFloatArray* a : {&k.soundRanges, &k.visionX, &k.visionY, &k.roadProbes}) a->setLength(count);
  for (unsigned int i = 0; i < count; ++i) {
    auto* node = static_cast<HrdAgent*>(MFnDependencyNode(agents[i]).userNode());
    // Settings read past an agent's own keeping may change unannounced: read again next step.
    if (node == nullptr) k.generation = 0;
    const AgentStepSettings settings = node != nullptr ? node->stepSettings() : readStepSettings(agents[i]);
    k.startGates[i] = settings.startGate;
    k.typeIds[i] = settings.tempTypeId;
    k.soundRanges[i] = settings.soundRange;
    k.soundFreqs[i] = settings.soundFreq;
    k.visionX[i] = static_cast<float>(settings.visionX * kDegreesToRadians * 0.5);
    k.visionY[i] = static_cast<float>(settings.visionY * kDegreesToRadians * 0.5);
    k.colorIndices[i] = settings.colorIndex;
    k.roadProbes[i] = settings.roadProbe;
    k.dynamic[i] = settings.dynamic ? 1 : 0;
    k.muteDynamic[i] = settings.muteDynamic ? 1 : 0;
    k.muteVision[i] = settings.muteVision ? 1 : 0;
    k.muteSound[i] = settings.muteSound ? 1 : 0;
  }
}

// The walk of the scene, kept from the last step while the host announced no change to it.
const StepScene& keptScene(HrdBrain* brain) {
  StepSceneCache& cache = brain->sceneCache;
  if (cache.current()) return cache.scene;
  gProfile.walked = true;
  cache.scene = walkScene();
  findAgentPlaces(cache.scene.agents, &cache.places);
  cache.settings.generation = 0;
  cache.keep();
  return cache.scene;
}

// The inverses of the agents' matrices and the rows the sensors read, from the matrices read:
// arithmetic on values that asks the host for nothing, spread over the host's pool when the step
// runs its pass there (each task has its own run of agents; every element is worked out as in one
// loop).
struct MatrixRows {
  SimulationContext* context;
  unsigned int first, end;
};

void deriveRowsOf(const MatrixRows& rows) {
  SimulationContext& c = *rows.context;
  for (unsigned int i = rows.first; i < rows.end; ++i) {
    const MMatrix& m = c.agentMatrices[i];
    c.agentInverseMatrices[i] = m.inverse();
    c.agentDirections[i] =
        MFloatVector(static_cast<float>(m[2][0]), static_cast<float>(m[2][1]), static_cast<float>(m[2][2]));
    c.agentPositions[i] =
        MFloatPoint(static_cast<float>(m[3][0]), static_cast<float>(m[3][1]), static_cast<float>(m[3][2]), 1.0f);
  }
}

// Whether the kept settings must be read again: never read, or some agent forgot its own since.
bool settingsStale(const KeptAgentSettings& settings) {
  return settings.generation == 0 || settings.generation != agentStepSettingsGeneration();
}

// Whether each kept space joins the world now: a space may join it from one step to the next, so
// each is asked once a step.
std::vector<uint8_t> spacesJoiningWorld(const KeptAgentPlaces& places) {
  std::vector<uint8_t> joins(places.spaces.length());
  for (unsigned int s = 0; s < places.spaces.length(); ++s) joins[s] = plugBool(places.spaces[s], "joinWorld") ? 1 : 0;
  return joins;
}

// Agent i's matrix of this moment from its kept place (`joins` from spacesJoiningWorld): its world
// matrix when its space joins the world, else the local matrix of its transform (`transform`), or
// the identity when the transform composes none.
MMatrix keptPlaceMatrix(const MObject& agent, const MObject& transform, const KeptAgentPlaces& places,
                        const std::vector<uint8_t>& joins, unsigned int i) {
  const int32_t space = places.spaceIndices[i];
  MMatrix m;
  if (space >= 0 && joins[static_cast<size_t>(space)] != 0)
    inclusiveMatrixOf(agent, &m);
  else if (places.composes[i] != 0)
    m = MFnTransform(transform).transformation().asMatrix();
  return m;
}

// The matrices of this moment of the agents of the kept places (`agents`, the context holding their
// transforms), into the context's agentMatrices, with the rows deriveMatrixRows derives from them:
// the local matrices that are plain reads first, in the host's pool with the pass on, each one's
// rows worked out in the task that read it (`translations` then given theirs, and `read` 1), then
// every other agent's in agent order on this thread (`read` 0), as keptPlaceMatrix reads it.
template <class Agents>
void readKeptPlaceMatrices(SimulationContext* c, const Agents& agents, const KeptAgentPlaces& places,
                           const std::vector<uint8_t>& joins, bool parallel, std::vector<MVector>* translations,
                           std::vector<uint8_t>* read) {
  const unsigned int count = agents.length();
  std::vector<uint8_t> wanted(count, 0);
  if (c->agentTransforms.length() == count && places.pooled.size() == count) {
    for (unsigned int i = 0; i < count; ++i) {
      const int32_t space = places.spaceIndices[i];
      wanted[i] = places.pooled[i] != 0 && !(space >= 0 && joins[static_cast<size_t>(space)] != 0) ? 1 : 0;
    }
  }
  const auto deriveRows = [c](size_t i) {
    const unsigned int a = static_cast<unsigned int>(i);
    deriveRowsOf(MatrixRows{c, a, a + 1});
  };
  readLocalMatricesInPool(c->agentTransforms, wanted, &c->agentMatrices, translations, read, parallel, deriveRows);
  for (unsigned int i = 0; i < count; ++i) {
    if ((*read)[i] != 0) continue;
    c->agentMatrices[i] = keptPlaceMatrix(agents[i], places.transforms[i], places, joins, i);
    deriveRows(i);
  }
}

// Fills the context's per-agent arrays for the walk's agents (the context holds their nodes and
// transforms already), their places and settings (read first when stale), with this moment's
// matrices.
void fillAgents(SimulationContext* c, const MObjectArray& agents, const KeptAgentPlaces& places,
                KeptAgentSettings* kept, std::vector<int32_t>* startGates, bool parallel) {
  KeptAgentSettings& settings = *kept;
  const unsigned int count = agents.length();
  if (settingsStale(settings)) readAgentSettings(agents, &settings);
  const std::vector<uint8_t> joins = spacesJoiningWorld(places);

  c->agentSpaces.setLength(count);
  c->agentMatrices.setLength(count);
  c->agentInverseMatrices.setLength(count);
  c->agentDirections.setLength(count);
  c->agentPositions.setLength(count);
  for (unsigned int i = 0; i < count; ++i) {
    const int32_t space = places.spaceIndices[i];
    if (space >= 0 && joins[static_cast<size_t>(space)] == 0)
      c->agentSpaces[i] = places.spaces[static_cast<unsigned int>(space)];
  }
  std::vector<uint8_t> read;
  readKeptPlaceMatrices(c, agents, places, joins, parallel, nullptr, &read);
  c->agentTypeIds = settings.typeIds;
  c->agentSoundRanges = settings.soundRanges;
  c->agentSoundFreqs = settings.soundFreqs;
  c->agentVisionX = settings.visionX;
  c->agentVisionY = settings.visionY;
  c->agentColorIndices = settings.colorIndices;
  c->agentRoadProbes = settings.roadProbes;
  c->agentDynamic = settings.dynamic;
  c->agentMuteDynamic = settings.muteDynamic;
  c->agentMuteVision = settings.muteVision;
  c->agentMuteSound = settings.muteSound;
  *startGates = settings.startGates;
}

// The kept walk's agent and transform lists, lent to the step's context and given back when the
// step ends (end(), or however the step returns), unless a scene script deleted the brain (`brain`,
// its node) with its cache.
class AgentLoan {
 public:
  AgentLoan(StepSceneCache* cache, const MObject& brain, SimulationContext* context)
      : cache_(cache),
        brain_(brain),
        context_(context),
        loan_(cache->lendAgents(&context->agentNodes, &context->agentTransforms)) {}
  ~AgentLoan() { end(); }
  AgentLoan(const AgentLoan&) = delete;
  AgentLoan& operator=(const AgentLoan&) = delete;

  void end() {
    if (cache_ == nullptr) return;
    if (!brain_.isNull()) cache_->returnAgents(loan_, &context_->agentNodes, &context_->agentTransforms);
    cache_ = nullptr;
  }

 private:
  StepSceneCache* cache_;
  MObject brain_;
  SimulationContext* context_;
  StepSceneCache::Loan loan_;
};

// The brain's per-agent arrays, lent to the step's context and given back however the step ends,
// unless a scene script deleted the brain (`node`): the context then frees them.
class AgentArraysLoan {
 public:
  AgentArraysLoan(HrdBrain* brain, const MObject& node, SimulationContext* context)
      : brain_(brain), node_(node), context_(context) {
    context->lendAgentArrays(&brain->stepArrays);
  }
  ~AgentArraysLoan() {
    if (!node_.isNull()) context_->returnAgentArrays(&brain_->stepArrays);
  }
  AgentArraysLoan(const AgentArraysLoan&) = delete;
  AgentArraysLoan& operator=(const AgentArraysLoan&) = delete;

 private:
  HrdBrain* brain_;
  MObject node_;
  SimulationContext* context_;
};

// The per-agent records the brain keeps from step to step (its sense caches, action states and
// output-filter memory, and the storage of the pose queue, empty between steps), held by the step
// while it runs and given back at its end: a scene script that an output runs may delete the
// brain, which must not take the records being read with it.
struct BorrowedRecords {
  BorrowedRecords(HrdBrain* brain, const MObject& node) : brain_(brain), node_(node) {
    senseCaches.swap(brain->senseCaches);
    actionStates.swap(brain->actionStates);
    filterMemory.swap(brain->outputFilterMemory);
    std::swap(poses, brain->stepPoses);
  }
  ~BorrowedRecords() {
    if (node_.isNull()) return;
    senseCaches.swap(brain_->senseCaches);
    actionStates.swap(brain_->actionStates);
    filterMemory.swap(brain_->outputFilterMemory);
    std::swap(poses, brain_->stepPoses);
  }
  BorrowedRecords(const BorrowedRecords&) = delete;
  BorrowedRecords& operator=(const BorrowedRecords&) = delete;

  std::vector<AgentSenseCache> senseCaches;
  std::vector<AgentActionState> actionStates;
  std::vector<std::vector<float>> filterMemory;
  PoseQueue poses;

 private:
  HrdBrain* brain_;
  MObject node_;
};

// The agent objects of the step's agent nodes, by index, kept on the brain: only a node the last
// step did not have at that index is looked up (a look-up reads the node's host records, which a
// crowd does not keep in the cache). Only ever used to ask for cache lines: a node deleted during
// the step leaves its entry pointing at freed memory, which a prefetch never reads.
const std::vector<HrdAgent*>& keepAgentObjects(HrdBrain* brain, const StepNodes& nodes) {
  const size_t count = nodes.length();
  brain->keptAgentNodes.resize(count);
  brain->keptAgents.resize(count, nullptr);
  for (size_t j = 0; j < count; ++j) {
    const MObject& node = nodes[static_cast<unsigned int>(j)];
    if (brain->keptAgentNodes[j] == node) continue;
    brain->keptAgentNodes[j] = node;
    const MFnDependencyNode fn(node);
    brain->keptAgents[j] =
        fn.typeId() == HrdAgent::kTypeId ? static_cast<HrdAgent*>(fn.userNode()) : nullptr;
  }
  return brain->keptAgents;
}

// ---- Agent types ----

struct StepTypes {
  std::vector<AgentTypeEntry> entries;
  std::vector<int32_t> typeIds;                   ///< each group's `tid`
  std::unordered_map<int32_t, int32_t> indexOf;  ///< type id -> first type index with it
  MObjectArray groups;

  /// The type index of an agent's `tempTypeId`; -1 when no type has it.
  int32_t typeIndexOf(int32_t typeId) const {
    const auto found = indexOf.find(typeId);
    return found == indexOf.end() ? -1 : found->second;
  }
};

StepTypes readAgentTypes(SimulationContext* c, const std::vector<MObject>& agentGroups) {
  StepTypes types;
  types.entries = collectAgentTypes(agentGroups);
  for (size_t t = 0; t < types.entries.size(); ++t) {
    const MObject& group = types.entries[t].group;
    const int32_t id = plugShort(group, "tid");
    types.typeIds.push_back(id);
    types.indexOf.emplace(id, static_cast<int32_t>(t));
    types.groups.append(group);
    c->typeColorIds.append(plugShort(group, "colorId"));
    c->typeSoundFreqs.append(plugShort(group, "soundFreq"));
    c->typeSoundRanges.append(plugFloat(group, "soundRange"));
  }
  return types;
}

// Sorts what lies below each type's group (the group included, depth first) into the type's
// tables: states, shells, actions, stories, the decision roots with the default decision, and the
// last enabled action proxy.
void sortTypeNodes(SimulationContext* c, const StepTypes& types) {
  for (size_t t = 0; t < types.entries.size(); ++t) {
    AgentTypeActions& actions = c->actionTypes[t];
    MObjectArray& decisions = c->typeDecisions[t];
    bool defaultFound = false;
    MItDag it;
    it.reset(types.entries[t].group, MItDag::kDepthFirst);
    for (; !it.isDone(); it.next()) {
      const MObject node = it.currentItem();
      const unsigned int id = MFnDependencyNode(node).typeId().id();
      if (id == HrdState::kTypeIdValue) {
        actions.states.append(node);
      } else if (id == HrdActionShell::kTypeIdValue) {
        actions.shells.append(node);
      } else if (id == HrdAction::id.id()) {
        actions.addAction(node);
        c->allActions.append(node);
      } else if (id == HrdStoryList::kTypeIdValue) {
        actions.addStory(node);
      } else if (id == kHrdDecisionTypeId) {
        // Child decisions are reached through their parents.
        if (isDecisionNode(node)) continue;
        if (!defaultFound && readDefaultFlag(node)) {
          c->typeDefaultDecision[static_cast<unsigned int>(t)] = node;
          defaultFound = true;
        } else {
          decisions.append(node);
        }
      } else if (id == HrdActionProxy::kTypeIdValue) {
        if (plugBool(node, "enable")) actions.actionProxy = node;
      }
    }
  }
}

void compileDecisions(HrdBrain* brain, const SimulationContext& c, size_t typeCount) {
  std::vector<std::vector<MObject>> roots(typeCount);
  for (size_t t = 0; t < typeCount; ++t) {
    const MObjectArray& decisions = c.typeDecisions[t];
    for (unsigned int i = 0; i < decisions.length(); ++i) roots[t].push_back(decisions[i]);
  }
  brain->compiledDecisions = std::make_unique<CompiledDecisionTable<MObject>>();
  compileBrainDecisions(roots, brain->compiledDecisions.get(), &brain->textInputTypeFlags, sceneDecisionAccess());
  brain->compiledTypeCount = static_cast<uint16_t>(typeCount);
}

// ---- Action tables: built, recorded, replayed ----

void recordActionTables(HrdBrain* brain, const SimulationContext& c, const std::vector<int>& pairCounts,
                        const std::vector<int>& matchedPairCounts) {
  RecordedActionTables& recorded = brain->recordedActionTables;
  recorded.types.clear();
  for (const AgentTypeActions& type : c.actionTypes) recorded.types.push_back(type.tables);
  recorded.graphNodes.clear();
  for (size_t id = 0; id < c.actionGraph.size(); ++id) recorded.graphNodes.push_back(c.actionGraph.node(static_cast<int>(id)));
  recorded.pairCounts = pairCounts;
  recorded.matchedPairCounts = matchedPairCounts;
  recorded.recorded = true;
}

void replayActionTables(const HrdBrain& brain, SimulationContext* c) {
  const RecordedActionTables& recorded = brain.recordedActionTables;
  // The graph numbers its nodes as the Record step's graph did, so the recorded numbers name the
  // same nodes.
  for (const MObject& node : recorded.graphNodes) c->actionGraph.idOf(node);
  for (size_t t = 0; t < c->actionTypes.size() && t < recorded.types.size(); ++t)
    copyStateTables(recorded.types[t], &c->actionTypes[t].tables);
}

void sendTerrainAdaptation(SimulationContext* c, size_t agent) {
  ChannelData request;
  request.code = kChannelTerrain;
  request.index = static_cast<int32_t>(agent);
  MailboxScope<SimulationContext> published(currentSimulationContext, c);
  MailboxScope<ChannelData> scope(channelDataMailbox, &request);
  pullPlug(c->agentNodes[static_cast<unsigned int>(agent)], HrdAgent::attribute(AgentMessage::kChannelData));
}

std::vector<AgentPosition> positionsOf(const SimulationContext& c) {
  std::vector<AgentPosition> positions(c.agentPositions.length());
  for (unsigned int i = 0; i < c.agentPositions.length(); ++i)
    positions[i] = {c.agentPositions[i].x, c.agentPositions[i].y, c.agentPositions[i].z};
  return positions;
}

// The lists are the same however many threads fill them (`parallel`: the brain's `tbbEnable`).
void buildNeighbourLists(SimulationContext* c, bool inSpace, bool parallel) {
  const std::vector<AgentPosition> positions = positionsOf(*c);
  std::vector<float> ranges(c->agentSoundRanges.length());
  for (unsigned int i = 0; i < c->agentSoundRanges.length(); ++i) ranges[i] = c->agentSoundRanges[i];
  const NeighbourParallelRun run = parallel ? NeighbourParallelRun(runOnHostPool) : NeighbourParallelRun();
  if (inSpace)
    buildNeighbourLists3D(positions, ranges, &c->neighbourTree, &c->agentNeighbours, run);
  else
    buildNeighbourLists2D(positions, ranges, &c->neighbourTree, &c->agentNeighbours, run);
}

// The avoidance pass: positions and ranges of this moment, then every agent pushed apart. While
// the scene holds the walk's nodes and parents (no node made, deleted or moved under another since
// the step's walk), every agent lives, its place is the kept one and its matrix is read as the scene
// stage reads it (the plain reads in the host's pool, with their inverses and positions); else each
// agent's in agent order, the inverses and positions worked out afterwards (in the host's pool for
// a large crowd with the pass on).
void avoidNeighbours(SimulationContext* c, const MObject& global, const KeptAgentPlaces& places, bool inSpace,
                     bool parallel) {
  const float strength = plugFloat(global, "avdSpd");
  const unsigned int count = c->agentNodes.length();
  std::vector<float> scales(count, 1.0f);
  const std::vector<uint8_t> joins = spacesJoiningWorld(places);
  // The ratio and the scale as the agent keeps them while their plugs are not dirtied (the poses
  // read the same scale).
  const auto readRatioAndScale = [c, &scales](unsigned int i, HrdAgent* known) {
    const MObject& agent = c->agentNodes[i];
    c->agentSoundRanges[i] *= known != nullptr ? known->stepSettings().smRRatio
                                               : agentPlug(agent, AgentSetting::kSmRRatio).asFloat();
    scales[i] = known != nullptr ? known->keptScale() : agentPlug(agent, AgentSetting::kAgentScale).asFloat();
  };
  // stepAgentObject answers only while no node was made or deleted and no parent changed since the walk.
  const bool keptPlaces = count > 0 && places.spaceIndices.size() == count && stepAgentObject(*c, 0) != nullptr;
  // The translations read with the local matrices in the pool, for the pushes.
  std::vector<MVector> translations;
  std::vector<uint8_t> read;
  if (keptPlaces) {
    translations.resize(count);
    readKeptPlaceMatrices(c, c->agentNodes, places, joins, parallel, &translations, &read);
    for (unsigned int i = 0; i < count; ++i) readRatioAndScale(i, stepAgentObject(*c, i));
  } else {
    SpaceFinder spaces;
    for (unsigned int i = 0; i < count; ++i) {
      const MObject& agent = c->agentNodes[i];
      if (agent.isNull()) {
        // Deleted by a scene script of the outputs: a range of 0 leaves it out of every list.
        c->agentSoundRanges[i] = 0.0f;
        continue;
      }
      bool joined = false;
      spaces.spaceOf(c->agentTransforms[i], &joined);
      c->agentMatrices[i] = agentMatrixOf(agent, joined);
      readRatioAndScale(i, nullptr);
    }
    // An agent gone keeps the matrix it was read with: out of every list, its rows say nothing.
    deriveMatrixRows(c, parallel);
  }
  buildNeighbourLists(c, inSpace, parallel);
  // Below a few thousand agents the tasks cost more than they save.
  constexpr unsigned int kPooledPushes = 2048;
  const bool pooled = parallel && c->agentNodes.length() >= kPooledPushes;
  pushApartNeighbours(c, strength, scales, !inSpace, pooled ? NeighbourParallelRun(runOnHostPool) : NeighbourParallelRun(),
                      ReadTranslations{&translations, &read});
  c->neighbourTree.clear();
}

// The follow requests whose agent and master both still live: a scene script of the outputs may have
// deleted either.
void dropGoneFollowers(std::vector<FollowRequest>* followers) {
  const auto gone = [](const FollowRequest& r) { return r.agent.isNull() || r.master.isNull(); };
  followers->erase(std::remove_if(followers->begin(), followers->end(), gone), followers->end());
}

// Whether the poses of the output phase may leave their bone writes for after it: only when no
// word of any agent, fired or a type's default, reads or writes bones or runs a script, and no
// terrain adaptation or zone follows the poses. Transforms still move at each pull, in agent
// order, so what an output of a later agent reads of an earlier one is what it would read anyway.
bool posesMayWait(const SimulationContext& c, const std::vector<AgentSenseCache>& caches, bool terrain,
                  bool zones) {
  if (terrain || zones) return false;
  for (const MStringArray& names : c.defaultOutputNames) {
    for (unsigned int i = 0; i < names.length(); ++i)
      if (!wordLeavesBonesAlone(names[i].asChar())) return false;
  }
  // Most agents fire the same few words: each different word is read once.
  std::vector<const std::string*> passed;
  for (const AgentSenseCache& cache : caches) {
    for (const std::string& word : cache.fired.words) {
      const bool known = std::any_of(passed.begin(), passed.end(), [&](const std::string* w) { return *w == word; });
      if (known) continue;
      if (!wordLeavesBonesAlone(word)) return false;
      passed.push_back(&word);
    }
  }
  return true;
}

bool globalElement(const MObject& global, const char* array, unsigned int index) {
  return plugElementBool(global, array, index);
}

}  // namespace

void deriveMatrixRows(SimulationContext* c, bool parallel) {
  const unsigned int count = c->agentMatrices.length();
  // Below a few thousand agents the tasks cost more than they save.
  constexpr unsigned int kTasks = 16, kLeast = 2048;
  if (!parallel || count < kLeast) {
    deriveRowsOf(MatrixRows{c, 0, count});
    return;
  }
  runRangesOnHostPool(count, kTasks, [c](size_t first, size_t end) {
    deriveRowsOf(MatrixRows{c, static_cast<unsigned int>(first), static_cast<unsigned int>(end)});
  });
}

namespace {

// An agent's fired outputs and action state, which the decision pass renews and writes: first the
// records, then (`arrays`) the arrays they point at, whose addresses the first brought in.
void prefetchDecisionRecords(const AgentSenseCache& cache, const AgentActionState& state, bool arrays) {
  const FiredOutputs& fired = cache.fired;
  if (!arrays) {
    prefetchSpan(&fired, sizeof fired);
    prefetchSpan(&state, sizeof state);
    return;
  }
  // Every word, not only the first: the output phase compares each with the others. Short words
  // lie within their strings, so that the vector's storage holds them.
  constexpr size_t kWordsAhead = 8;
  prefetchSpan(fired.words.data(), std::min(fired.words.size(), kWordsAhead) * sizeof(std::string));
  prefetchLine(fired.values.data());
  prefetchLine(fired.strengths.data());
  prefetchLine(fired.filters.data());
}

// What the outputs of an agent read of the decision pass's results: its fired outputs, action
// state and filter memory, written by the pass's tasks and so not in this thread's cache.
void prefetchDecisionResults(const AgentSenseCache& cache, const AgentActionState& state,
                             const std::vector<float>& memory, bool arrays) {
  prefetchDecisionRecords(cache, state, arrays);
  prefetchLine(arrays ? static_cast<const void*>(memory.data()) : static_cast<const void*>(&memory));
}

}  // namespace

SolverStepProfile& solverStepProfile() {
  return gProfile;
}

void stepCrowdSolver(HrdBrain* brain, const MTime& time) {
  const Clock::time_point began = Clock::now();
  gProfile = SolverStepProfile();
  const MObject brainNode = brain->thisMObject();

  const StepScene* scene = &keptScene(brain);
  applyVariationGroups(scene->agents, scene->variationGroups);

  const int32_t startFrame = startFrameOf(brainNode);
  const bool parallel = plugBool(brainNode, "tbbEnable", true);
  if (parallel && !brain->holdsThreadPool) brain->holdsThreadPool = static_cast<bool>(MThreadPool::init());
  SimulationContext context;
  context.firstStepFrame = isFirstStepFrame(startFrame) ? 1 : 0;

  const MObject global = findGlobalNode();
  // The scene author's scripts may change the scene: what the step reads is looked for again when
  // the host told of a change. A script that deleted the brain (or opened another scene) ends the
  // step.
  if (!global.isNull() && runHooksBeforeFrame(global, context.firstStepFrame != 0)) {
    if (brainNode.isNull()) return;
    scene = &keptScene(brain);
  }

  context.simpleTransitions = plugBool(global, "smpTrans") ? 1 : 0;
  context.currentTime = static_cast<float>(time.as(MTime::uiUnit()));
  context.frameOffset = elapsedFramesAt(context.currentTime, startFrame);

  TableMode mode = chooseTableMode(plugBool(global, "enableIDCM"), plugBool(brainNode, "recordClean"));
  const bool feedbackWanted = !plugBool(global, "selectionCallback");

  const StepTypes types = readAgentTypes(&context, scene->agentGroups);
  const size_t typeCount = types.entries.size();
  if (typeCount == 0) return;
  // Replayed tables and kept decisions are read only for the types they were made for.
  if (mode == TableMode::kReplay &&
      (brain->recordedActionTables.typeCount() != typeCount || brain->compiledTypeCount != typeCount))
    mode = TableMode::kRecord;
  if (mode == TableMode::kRecord) {
    releaseSolverArrays(brain);
    brain->recompileDecisions = true;
    namedPlug(brainNode, "recordClean").setValue(true);
  } else if (mode == TableMode::kBuild) {
    brain->recompileDecisions = true;
  }
  const bool compileNow = brain->recompileDecisions;
  if (compileNow) freeCompiledDecisions(&brain->compiledDecisions);
  gProfile.mode = mode;
  gProfile.compiled = compileNow;
  gProfile.types = typeCount;

  std::vector<int32_t> startGates;
  StepSceneCache& kept = brain->sceneCache;
  gProfile.settingsRead = settingsStale(kept.settings);
  AgentLoan loan(&kept, brainNode, &context);
  const AgentArraysLoan arrays(brain, brainNode, &context);
  fillAgents(&context, kept.scene.agents, kept.places, &kept.settings, &startGates, parallel);
  const size_t agentCount = context.agentNodes.length();
  gProfile.agents = agentCount;
  if (agentCount == 0) return;

  // Neighbour lists, only for decisions that listen.
  const bool listens = scanSoundInputs(scene->decisions);
  const bool inSpace = needs3DNeighbourSearch(context);
  if (listens) buildNeighbourLists(&context, inSpace, parallel);

  MStringArray geoNames, aimNames;
  brain->recompileDecisions = collectGeoAndAimTargets(scene->decisions, &geoNames, &aimNames);
  loadGeoSensorMeshes(&context, geoNames);
  loadAimTargets(&context, aimNames);
  context.allocateTypeTables(static_cast<unsigned int>(typeCount));

  sortTypeNodes(&context, types);
  compileDecisionOutputs(&context, static_cast<unsigned int>(typeCount));
  if (compileNow) compileDecisions(brain, context, typeCount);
  readActionProxies(&context);
  if (mode == TableMode::kReplay) {
    brain->compiledTypeCount = static_cast<uint16_t>(typeCount);
    replayActionTables(*brain, &context);
    buildActionGroupsAndStories(&context.actionTypes);
  } else {
    std::vector<int> pairCounts, matchedPairCounts;
    buildActionTables(&context, &pairCounts, &matchedPairCounts);
    if (mode == TableMode::kRecord) {
      brain->compiledTypeCount = static_cast<uint16_t>(typeCount);
      recordActionTables(brain, context, pairCounts, matchedPairCounts);
    }
  }
  gProfile.sceneSeconds = secondsSince(began);

  Clock::time_point stage = Clock::now();
  const EnvironmentWalk environment = gatherEnvironment(&context, scene->environment);
  if (context.firstStepFrame) {
    for (unsigned int i = 0; i < context.crossroadNodes.length(); ++i)
      pullPlug(context.crossroadNodes[i], "_ParseRoadMsg");
  }
  gProfile.environmentSeconds = secondsSince(stage);

  MailboxScope<SimulationContext> published(currentSimulationContext, &context);
  const bool terrain = context.terrainMeshes.length() > 0;

  stage = Clock::now();
  SensorGatherBuffers gathered;
  {
    MIntArray typeIds, textInputs;
    for (int32_t id : types.typeIds) typeIds.append(id);
    for (int32_t flag : brain->textInputTypeFlags) textInputs.append(flag);
    gatherSensorData(context, types.groups, typeIds, textInputs, &gathered, -1);
  }
  gProfile.sensorSeconds = secondsSince(stage);
  // Sensors may run the scene's scripts ("maya." inputs).
  if (brainNode.isNull()) return;

  BorrowedRecords records(brain, brainNode);
  records.filterMemory.resize(agentCount);
  std::vector<AgentSenseCache>& senseCaches = records.senseCaches;
  std::vector<AgentActionState>& actionStates = records.actionStates;
  senseCaches.resize(agentCount);
  actionStates.resize(agentCount);

  stage = Clock::now();
  const double decisionCpu = processCpuSeconds();
  {
    const CompiledDecisionTable<MObject> none;
    const CompiledDecisionTable<MObject>& compiled = brain->compiledDecisions ? *brain->compiledDecisions : none;
    const SceneSensorChannel sensors(context, gathered, &senseCaches);
    // What the last step left in each agent's records is cleared where the records are written.
    const auto renew = [&senseCaches, &actionStates](size_t agent) {
      senseCaches[agent].renew();
      actionStates[agent] = AgentActionState();
    };
    // A crowd's records are not in the cache: each task asks for those of its agents a few turns
    // on, the records first and then the arrays they point at.
    const auto ahead = [&senseCaches, &actionStates](size_t agent, bool near) {
      prefetchDecisionRecords(senseCaches[agent], actionStates[agent], near);
    };
    runSceneDecisionPass(&context, compiled, startGates, types.typeIds, sensors, &senseCaches, parallel, renew,
                         ahead);
  }
  gProfile.decisionSeconds = secondsSince(stage);
  gProfile.decisionCpuSeconds = processCpuSeconds() - decisionCpu;

  // The output phase, agent by agent in index order. When nothing in it reads the bones, the
  // poses' bone writes wait for its end: then they run with each agent's bones asked for ahead, in
  // the host's pool with the pass on.
  stage = Clock::now();
  const uint64_t outputTicks = profileTicks();
  PoseQueue& poses = records.poses;
  std::optional<MailboxScope<PoseQueue>> queued;
  if (posesMayWait(context, senseCaches, terrain, environment.zoneRepel)) {
    poses.reserve(agentCount);
    queued.emplace(poseQueueMailbox, &poses);
  }
  MObject marked;
  std::vector<FollowRequest> followers;
  // A crowd's agent records are not in the cache: each agent's outputs ask for those of the agent
  // a few places on, whose own work then finds them there.
  const std::vector<HrdAgent*>& agentObjects = keepAgentObjects(brain, context.agentNodes);
  if (brain->sceneCache.current()) {
    context.agentObjects = &agentObjects;
    context.sceneChanges = brain->sceneCache.changeCount();
    context.sceneChangesSeen = *context.sceneChanges;
  }
  // Whether an agent's outputs run this step, and its type index.
  const auto outputsDue = [&](size_t j, size_t* type) {
    const unsigned int a = static_cast<unsigned int>(j);
    const int32_t t = types.typeIndexOf(context.agentTypeIds[a]);
    if (!isAgentDue(startGates[j], context.frameOffset) || t < 0) return false;
    *type = static_cast<size_t>(t);
    return context.typeDecisions[*type].length() != 0 || context.defaultOutputNames[*type].length() != 0;
  };
  constexpr size_t kRecordsAhead = 8;
  std::vector<float>* const memories = records.filterMemory.data();
  // What the brain keeps goes with it: once a scene script ran, the kept objects are not read.
  const std::vector<HrdAgent*>* ahead = &agentObjects;
  for (size_t j = 0; j < agentCount; ++j) {
    const unsigned int a = static_cast<unsigned int>(j);
    const MObject& agent = context.agentNodes[a];
    // A scene script of an earlier agent's outputs may have deleted this one. An agent the step
    // knows lives: asking its node would read the node's records for nothing.
    HrdAgent* const known = stepAgentObject(context, j);
    if (known == nullptr && agent.isNull()) continue;
    if (ahead != nullptr && j + kRecordsAhead < agentCount && (*ahead)[j + kRecordsAhead] != nullptr)
      (*ahead)[j + kRecordsAhead]->prefetchStepRecords();
    if (j + 2 * kRecordsAhead < agentCount) {
      const size_t k = j + 2 * kRecordsAhead;
      prefetchDecisionResults(senseCaches[k], actionStates[k], memories[k], false);
    }
    if (j + kRecordsAhead < agentCount) {
      const size_t k = j + kRecordsAhead;
      prefetchDecisionResults(senseCaches[k], actionStates[k], memories[k], true);
    }
    // Only the brain feedback asks for the marked agent.
    if (feedbackWanted && (known != nullptr ? known->stepSettings() : stepSettingsOf(agent)).fMark) marked = agent;
    // A type without decisions gets its default outputs once, as the leftovers of its outputs
    // below: applied beforehand as well, a "tx" or "hp" would count twice.
    size_t type = 0;
    if (!outputsDue(j, &type)) continue;
    const bool muteDynamics = context.agentMuteDynamic[a] == 1;
    if (!senseCaches[j].fired.empty()) ++gProfile.fired;
    FollowChoice follow;
    const unsigned int scriptsBefore = context.scriptsRun;
    smoothFiredStrengths(&senseCaches[j].fired, &records.filterMemory[j]);
    applyAgentOutputs(&context, j, type, &senseCaches[j], &actionStates[j], true, muteDynamics, &follow);
    ++gProfile.steered;
    if (context.scriptsRun != scriptsBefore) {
      // The step ends with its brain; an agent the script deleted is done with.
      if (brainNode.isNull()) return;
      ahead = nullptr;
      if (agent.isNull()) continue;
    }
    if (follow.follow) {
      const MObject master = findMasterAgent(agent);
      if (!master.isNull()) {
        FollowRequest request;
        request.agent = agent;
        request.master = master;
        request.boneName = follow.boneName;
        std::copy(follow.offsets, follow.offsets + 6, request.offsets);
        followers.push_back(request);
      }
    }
    if (environment.zoneRepel) repelFromZones(&context, j);
    if (terrain) sendTerrainAdaptation(&context, j);
  }
  queued.reset();
  gProfile.queuedPoses = poses.size();
  const Clock::time_point bones = Clock::now();
  poses.run(parallel);
  gProfile.boneSeconds = secondsSince(bones);
  gProfile.outputSeconds = secondsSince(stage);
  const uint64_t phaseTicks = profileTicks() - outputTicks;
  if (phaseTicks > 0)
    gProfile.poseSeconds = gProfile.outputSeconds * static_cast<double>(gProfile.poseTicks) / static_cast<double>(phaseTicks);

  stage = Clock::now();
  if (context.scriptsRun != 0) dropGoneFollowers(&followers);
  applyFollowRequests(followers);
  context.releaseTypeTables();
  if (feedbackWanted && !marked.isNull()) {
    pullPlug(marked, HrdAgent::attribute(AgentMessage::kFeedback));
    // The feedback's sensors may run the scene's scripts.
    if (brainNode.isNull()) return;
  }
  updateGeoVisibility(environment.geoVisInfoNodes, context);
  if (listens) context.neighbourTree.clear();
  if (globalElement(global, "boolMaster", kBoolMasterExtraPass)) avoidNeighbours(&context, global, kept.places, inSpace, parallel);
  // The scene author's scripts may delete the brain: the lists go back before they run.
  loan.end();
  if (!global.isNull()) runHooksAfterFrame(global);
  gProfile.finishSeconds = secondsSince(stage);
  gProfile.totalSeconds = secondsSince(began);
}

// ---- The scene as a step reads it, for the brain feedback ----

bool readStepWorld(SimulationContext* context, StepWorld* world) {
  const StepScene scene = walkScene();
  const StepTypes types = readAgentTypes(context, scene.agentGroups);
  if (types.entries.empty()) return false;
  world->typeGroups = types.groups;
  world->typeIds = types.typeIds;
  world->typeIndexById = types.indexOf;
  world->decisions = scene.decisions;
  world->environment = scene.environment;
  KeptAgentPlaces places;
  findAgentPlaces(scene.agents, &places);
  KeptAgentSettings settings;
  context->agentNodes.assign(scene.agents);
  context->agentTransforms.assign(places.transforms);
  fillAgents(context, scene.agents, places, &settings, &world->startGates, false);
  if (context->agentNodes.length() == 0) return false;
  context->allocateTypeTables(static_cast<unsigned int>(types.entries.size()));
  sortTypeNodes(context, types);
  return true;
}

void readKeptStepAgents(HrdBrain* brain, SimulationContext* context, StepWorld* world) {
  const StepScene& scene = keptScene(brain);
  world->decisions = scene.decisions;
  world->environment = scene.environment;
  StepSceneCache& kept = brain->sceneCache;
  context->agentNodes.assign(kept.scene.agents);
  context->agentTransforms.assign(kept.places.transforms);
  fillAgents(context, kept.scene.agents, kept.places, &kept.settings, &world->startGates, false);
}

void buildStepNeighbourLists(SimulationContext* context, bool inSpace) {
  buildNeighbourLists(context, inSpace, false);
}

}  // namespace throng
