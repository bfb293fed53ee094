#pragma once
/// StepSceneCache: what the solver step's scene walk found, kept on the brain from step to step.
/// A crowd's scene holds tens of thousands of nodes, and the walk, every agent's transform and
/// enclosing space and every agent's settings cost the step a visit of each agent's nodes; none of
/// it changes while no node is made or deleted and no DAG parent changes, which the host announces
/// (MDGMessage node added and removed, MDagMessage parent added and removed, MSceneMessage after
/// new and open). Any such message marks the cache stale, and the next step walks again in full.
/// What can change without them is read every step: each agent's matrix, and each space's
/// "joinWorld" (once per space). The agents' step settings are kept while no agent forgot its own
/// (agentStepSettingsGeneration).
///
/// The brain owns one; its callbacks are added at the first step that keeps a walk and removed
/// when the cache goes with the brain. Main thread only.

#include <maya/MCallbackIdArray.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <cstdint>
#include <vector>

namespace throng {

/// Everything the step looks for by type, met in one walk of the scene's dependency nodes.
struct StepScene {
  MObjectArray agents;  ///< HrdAgent locators
  MObjectArray variationGroups;
  std::vector<MObject> agentGroups;
  MObjectArray decisions;
  MObjectArray environment;  ///< the nodes the environment gathering may take
};

/// Per agent of StepScene::agents, in its order: what stays while the DAG keeps its parents.
struct KeptAgentPlaces {
  MObjectArray transforms;  ///< the agent's first DAG parent
  /// 1 when the transform is a transform node (its local matrix is the agent's), else 0.
  std::vector<uint8_t> composes;
  /// The agent's enclosing space (the transform itself or its nearest ancestor of the space
  /// type), as an index into `spaces`; -1 when there is none.
  std::vector<int32_t> spaceIndices;
  MObjectArray spaces;  ///< every enclosing space met, once
};

/// Per agent, the context's settings arrays as the step fills them from AgentStepSettings.
struct KeptAgentSettings {
  uint64_t generation = 0;  ///< agentStepSettingsGeneration() when read; 0: not read
  std::vector<int32_t> startGates;
  MIntArray typeIds, soundFreqs, colorIndices, dynamic, muteDynamic, muteVision, muteSound;
  MFloatArray soundRanges, visionX, visionY, roadProbes;
};

class StepSceneCache {
 public:
  StepSceneCache() = default;
  /// Removes the cache's callbacks.
  ~StepSceneCache();
  StepSceneCache(const StepSceneCache&) = delete;
  StepSceneCache& operator=(const StepSceneCache&) = delete;

  /// True when a walk is kept and no message since has marked it stale.
  bool current() const { return current_; }
  /// Moves on at every keep() and forget(): while it stays, what was current is still current.
  const uint64_t* changeCount() const { return &changes_; }
  /// Listens to the host's messages (once), then marks what is kept as current.
  void keep();
  /// Marks what is kept as stale.
  void forget() {
    current_ = false;
    ++changes_;
  }

  /// Moves the walk's agent nodes and their transforms into `agents` and `transforms` (a step's
  /// context, for the step) instead of copying them: a copy counts on every node's record, which a
  /// crowd does not keep in the cache. Until takeBack() or the next walk, agents() and transforms()
  /// read them there. False, with nothing moved, while they are lent already.
  bool lend(MObjectArray* agents, MObjectArray* transforms);
  /// Takes back what lend() gave to these arrays, unless a walk since keeps its own.
  void takeBack(MObjectArray* agents, MObjectArray* transforms);
  /// The walk's agent nodes and their transforms (KeptAgentPlaces::transforms), wherever they are.
  const MObjectArray& agents() const { return lentAgents_ != nullptr ? *lentAgents_ : scene.agents; }
  const MObjectArray& transforms() const {
    return lentTransforms_ != nullptr ? *lentTransforms_ : places.transforms;
  }

  StepScene scene;
  KeptAgentPlaces places;
  KeptAgentSettings settings;

 private:
  void listen();
  MCallbackIdArray callbacks_;
  bool current_ = false;
  uint64_t changes_ = 0;
  MObjectArray* lentAgents_ = nullptr;
  MObjectArray* lentTransforms_ = nullptr;
};

/// The walk's agents lent to a step's arrays for as long as it lives (StepSceneCache::lend).
class LentAgents {
 public:
  LentAgents(StepSceneCache* cache, MObjectArray* agents, MObjectArray* transforms)
      : cache_(cache), agents_(agents), transforms_(transforms), lent_(cache->lend(agents, transforms)) {}
  ~LentAgents() {
    if (lent_) cache_->takeBack(agents_, transforms_);
  }
  LentAgents(const LentAgents&) = delete;
  LentAgents& operator=(const LentAgents&) = delete;

 private:
  StepSceneCache* cache_;
  MObjectArray* agents_;
  MObjectArray* transforms_;
  bool lent_;
};

}  // namespace throng
