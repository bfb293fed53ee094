#pragma once
/// HrdBrain, the node that turns a change of the host's time into one simulated frame of the
/// whole crowd. The frame driver (core/FrameDriver.h) sets `inTime` to the new time and reads
/// `outTime`; that read runs compute() on the main thread, which decides from the new time, the
/// time of the last visit (`lastTime`) and `startTime`:
///   - a jump (backwards, before the start, or by more than one frame) puts the brain in break
///     state: no step runs until the time is set at or before `startTime`;
///   - a time at or before `startTime` resets the brain once (the output smoothing memory) and
///     ends the break;
///   - the next frame is played from the agent cache while a reset is pending and a cache plays,
///     else simulated by one solver step (solver/SolverStep.h) unless `pause` is on;
///   - while a LiveStepHold lives (core/Mailboxes.h: a command samples the scene at another time)
///     a pending cache run shows the cache frame of the time, nothing is stepped, and `lastTime`,
///     break and reset state stay as they were.
/// Every HrdBrainPost node hears of break, reset and end of break through its "_BreakMsg",
/// "_ResetMsg" and "_UnBreakMsg".
///
/// The node keeps, between steps, what the step reuses: the smoothing memory of the filtered
/// decision outputs, the compiled decisions and the action tables recorded at the start of a
/// playback run. It owns them and frees them when they are replaced and when it is destroyed.

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AttributeTable.h"
#include "perception/DecisionScene.h"
#include "motion/ActionPlayback.h"
#include "motion/ActionTables.h"
#include "solver/StepSceneCache.h"

#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace throng {

class HrdAgent;

/// The action tables of every agent type as a Record step built them, kept in the brain for the
/// Replay steps of the same playback run. Graph nodes in the tables are numbers of the graph the
/// Record step walked; `graphNodes` lists that graph's nodes by number, so that a Replay step
/// numbers them alike before it reads the tables.
struct RecordedActionTables {
  std::vector<ActionTables> types;  ///< one per agent type of the Record step
  std::vector<MObject> graphNodes;
  std::vector<int> pairCounts;         ///< per type: n(n-1) state pairs of collectActionTables
  std::vector<int> matchedPairCounts;  ///< per type: the pair lists of matchActionNameLists
  bool recorded = false;

  /// The number of agent types the tables were recorded for.
  size_t typeCount() const { return types.size(); }
};

class HrdBrain : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140891;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdBrain"

  /// In break state, no reset pending, decisions to be compiled, nothing compiled or recorded.
  HrdBrain();
  /// Frees the recorded tables and the compiled decisions.
  ~HrdBrain() override;
  HrdBrain(const HrdBrain&) = delete;
  HrdBrain& operator=(const HrdBrain&) = delete;

  static void* creator();
  /// Creates the 14 attributes of attributeTable() and declares that `inTime` affects `outTime`.
  static MStatus initialize();
  static AttrTable attributeTable();

  /// `outTime`: the brain's frame logic (see the header); success in every case, also when the
  /// frame was not simulated. Any other plug: kUnknownParameter.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  // ---- State between steps ----
  /// A reset at or before `startTime` happened and no solver step has run since; cache playback
  /// is tried while it is set.
  bool startPending = false;
  /// The brain runs no step until the time is set at or before `startTime`.
  bool breakFlag = true;
  /// Per agent index: the smoothed strengths of its filtered outputs (solver step, output filter).
  std::vector<std::vector<float>> outputFilterMemory;
  /// The compiled decisions of the last compilation, one entry per agent type (null before the
  /// first compilation), the number of types they were compiled for, and per type 1 when some
  /// input of its decisions falls to no keyword family (the gathering then asks the agents for
  /// their current action's name).
  std::unique_ptr<CompiledDecisionTable<MObject>> compiledDecisions;
  uint16_t compiledTypeCount = 0;
  std::vector<int32_t> textInputTypeFlags;
  /// The next Replay step compiles the decisions again (some decision node has an upstream
  /// connection, so its inputs may change while the timeline plays).
  bool recompileDecisions = true;
  RecordedActionTables recordedActionTables;

  /// The value compute() last gave `outTime`.
  MTime outTimeValue;
  /// The brain's share of the host's thread pool, taken at its first parallel step and given back
  /// when the brain goes: the workers then live from step to step instead of being started and
  /// joined for every frame.
  bool holdsThreadPool = false;
  /// Per agent index: the sense cache and action state of a step, kept from step to step so that
  /// a step neither makes nor frees them (1.5 kB an agent, and the pages under them). The decision
  /// pass makes each new before its agent's evaluation, in the task that evaluates it.
  std::vector<AgentSenseCache> senseCaches;
  std::vector<AgentActionState> actionStates;
  /// The step's scene walk, the agents' transforms, spaces and settings, kept while the host
  /// announces no change that could alter them.
  StepSceneCache sceneCache;
  /// Per agent index: the agent node of the last step and its node object (null for a node of
  /// another type), looked up again only where the step's walk found another node; the output
  /// phase asks for the records of the agents ahead through them.
  std::vector<MObject> keptAgentNodes;
  std::vector<HrdAgent*> keptAgents;
  /// The storage of the step's per-agent arrays (matrices, rows, settings), lent to each step's
  /// context and given back at its end, so that a crowd's steps after its first touch no fresh
  /// pages for them.
  AgentStepArrays stepArrays;
  /// The storage of the output phase's pose queue, lent to each step and empty between steps (a
  /// step runs every pose it queued before it gives the queue back).
  PoseQueue stepPoses;
};

/// Empties the brain's output smoothing memory and sends "_ResetMsg" to every HrdBrainPost.
void resetBrain(HrdBrain* brain);

/// Pulls the message attribute `message` ("_BreakMsg", "_UnBreakMsg" or "_ResetMsg") of every
/// HrdBrainPost node of the scene, in the scene's node order. A post node without it is skipped.
void broadcastBreakState(const MString& message);

/// Frees the recorded action tables (their per-type lists and the graph numbering) and marks them
/// unrecorded. The compiled decisions are not touched.
void releaseSolverArrays(HrdBrain* brain);

/// How the brain plays one frame from the agent cache: true when the frame counts as played (the
/// brain then runs no step for it). It may set the brain's breakFlag (a cache file that cannot be
/// opened).
using AgentCachePlayer = bool (*)(HrdBrain& brain);
/// Replaces the player (null: the agent cache playback of CachePlayback.h, the brain's own).
void setAgentCachePlayer(AgentCachePlayer player);

}  // namespace throng
