#pragma once
// The decision pass of a solver step: every agent that is due and of a known agent type with
// something to evaluate is handed to the pass's evaluator, either in 16 tasks of the host's thread
// pool (the brain's `tbbEnable`) or in one loop in agent order. Task i takes the agents i, i + 16,
// i + 32 …, so each agent, and everything that belongs to it, is evaluated by exactly one task.
//
// The pass knows agents only by index: what an evaluation reads (the step's context, the
// records) and writes (the agent's own sense cache) is the evaluator's business
// (SceneDecisionPass.h binds it to a solver step). Nothing here pulls a message or touches the
// scene; the region returns only after every task has ended.

#include <maya/MMutexLock.h>
#include <maya/MThreadPool.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace throng {

/// The plain lists of one pass. Read by every task at once, written by none while it runs.
struct DecisionPass {
  /// Whole frames since the brain's start time: an agent is due when its start gate minus this is
  /// 0 or less.
  int32_t elapsedFrames = 0;
  std::vector<int32_t> startGates;    ///< per agent
  std::vector<int32_t> agentTypeIds;  ///< per agent, its `tempTypeId`; the agent count is this size
  std::vector<int32_t> typeIds;       ///< per agent type, the type id its agents name
  /// Per agent type: it has decisions or default outputs. A type without either is skipped.
  std::vector<uint8_t> typeHasWork;
  /// Evaluates agent `agent` of type index `type`. Called at most once per agent and pass, from
  /// worker threads in the parallel form: it may write only what belongs to that agent.
  std::function<void(size_t agent, size_t type)> evaluate;
  /// When set, called once for every agent of the pass, due or not, before its evaluation and by
  /// the task that evaluates it: it may likewise write only what belongs to that agent.
  std::function<void(size_t agent)> prepare;
  /// When set, called by each task for the agents it will prepare and evaluate a few turns on
  /// (`near`: the nearer of two distances), so that it may ask for their records ahead. It may
  /// only read.
  std::function<void(size_t agent, bool near)> ahead;
  /// Where the parallel region keeps its two locks while it runs; both are null before and after.
  /// The sensors take the geometry lock around their curve queries; nothing takes the spare one.
  /// Either may be null (no place to keep it).
  std::unique_ptr<MMutexLock>* spareLock = nullptr;
  std::unique_ptr<MMutexLock>* geometryLock = nullptr;

  size_t agentCount() const { return agentTypeIds.size(); }
};

/// The number of tasks of the parallel pass, whatever the number of processors.
constexpr int32_t kDecisionTaskCount = 16;

/// The argument block of one task: the pass and the task's number (0 to 15).
struct DecisionTask {
  int32_t taskIndex = 0;
  const DecisionPass* pass = nullptr;
};

/// The type index of agent `agent` when the pass should evaluate it: it is due, its type id is
/// among the pass's type ids, and that type has work. -1 otherwise.
long agentDecisionType(const DecisionPass& pass, size_t agent);

/// The body of one task (an MThreadFunc): evaluates the agents taskIndex, taskIndex + 16, … that
/// agentDecisionType accepts. Answers null.
MThreadRetVal decisionTaskMain(void* task);

/// The parallel region (an MThreadCallbackFunc, `block` a DecisionTask whose pass is set): makes
/// the two locks, creates the 16 tasks under `root`, runs and joins them, frees the locks.
void runDecisionRegion(void* block, MThreadRootTask* root);

/// Runs the pass: with `parallel`, the host's thread pool is started, the region runs, and the
/// pool is released; otherwise the agents are evaluated here, in index order, with the same tests.
/// Main thread.
void runDecisionPass(const DecisionPass& pass, bool parallel);

}  // namespace throng
