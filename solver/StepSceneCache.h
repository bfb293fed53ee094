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

#include "agent/StepNodes.h"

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
  /// 1 when the transform is a plain transform node that no other agent of the walk stands under:
  /// its local matrix may be read in the host's pool (solver/LocalMatrixReads.h), else 0.
  std::vector<uint8_t> pooled;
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
  /// Listens to the host's messages (once), then marks what is kept as current.
  void keep();
  /// Marks what is kept as stale.
  void forget() {
    current_ = false;
    ++changes_;
  }
  /// Moves on at every keep() and forget(): while it stays, what was current is still current.
  const uint64_t* changeCount() const { return &changes_; }
  /// What lendAgents gave: whether the lists are the cache's own, and the change count then.
  struct Loan {
    bool lent = false;
    uint64_t changes = 0;
  };
  /// Fills `nodes` and `transforms` (empty) with the walk's agents and their transforms, in
  /// its order. The cache keeps them as a step's context holds them and lends them while no other
  /// step holds them: a copy of a crowd's handles, and its release, would visit every agent's
  /// nodes. A step that runs inside another gets a copy.
  Loan lendAgents(StepNodes* nodes, StepNodes* transforms);
  /// Takes back what lendAgents lent, unless the cache was kept or forgotten since (a new walk may
  /// have replaced the lists).
  void returnAgents(const Loan& loan, StepNodes* nodes, StepNodes* transforms);

  StepScene scene;
  KeptAgentPlaces places;
  KeptAgentSettings settings;

 private:
  void listen();
  MCallbackIdArray callbacks_;
  bool current_ = false;
  uint64_t changes_ = 0;
  // The step's lists as the walk of change count listsChanges_ left them, while not lent.
  StepNodes nodes_, transforms_;
  uint64_t listsChanges_ = 0;
  bool lent_ = false;
};

}  // namespace throng
