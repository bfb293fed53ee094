#include "solver/DecisionPass.h"

#include <array>

namespace throng {

long agentDecisionType(const DecisionPass& pass, size_t agent) {
  if (agent >= pass.agentTypeIds.size() || agent >= pass.startGates.size()) return -1;
  // Subtracting in 64 bits: a gate or a frame count near the ends of the int range cannot wrap.
  if (static_cast<int64_t>(pass.startGates[agent]) - pass.elapsedFrames > 0) return -1;
  const int32_t typeId = pass.agentTypeIds[agent];
  for (size_t t = 0; t < pass.typeIds.size(); ++t) {
    if (pass.typeIds[t] != typeId) continue;
    if (t >= pass.typeHasWork.size() || !pass.typeHasWork[t]) return -1;
    return static_cast<long>(t);
  }
  return -1;
}

namespace {

constexpr size_t kAheadTurns = 8;

// Asks for the records of the agents this task takes 2 x kAheadTurns and kAheadTurns turns on.
void askAhead(const DecisionPass& pass, size_t agent, size_t stride, size_t count) {
  if (!pass.ahead) return;
  if (agent + 2 * kAheadTurns * stride < count) pass.ahead(agent + 2 * kAheadTurns * stride, false);
  if (agent + kAheadTurns * stride < count) pass.ahead(agent + kAheadTurns * stride, true);
}

}  // namespace

MThreadRetVal decisionTaskMain(void* block) {
  const DecisionTask& task = *static_cast<const DecisionTask*>(block);
  const DecisionPass& pass = *task.pass;
  const size_t n = pass.agentCount();
  // Indices are as wide as the crowd: stepping by 16 never wraps before the end.
  for (size_t a = static_cast<size_t>(task.taskIndex); a < n; a += kDecisionTaskCount) {
    askAhead(pass, a, kDecisionTaskCount, n);
    if (pass.prepare) pass.prepare(a);
    const long type = agentDecisionType(pass, a);
    if (type >= 0) pass.evaluate(a, static_cast<size_t>(type));
  }
  return nullptr;
}

void runDecisionRegion(void* block, MThreadRootTask* root) {
  const DecisionTask& arguments = *static_cast<const DecisionTask*>(block);
  const DecisionPass& pass = *arguments.pass;
  if (pass.spareLock) *pass.spareLock = std::make_unique<MMutexLock>();
  if (pass.geometryLock) *pass.geometryLock = std::make_unique<MMutexLock>();
  // The 16 copies live on this frame until every task has joined.
  std::array<DecisionTask, kDecisionTaskCount> tasks;
  for (int32_t i = 0; i < kDecisionTaskCount; ++i) {
    tasks[static_cast<size_t>(i)] = arguments;
    tasks[static_cast<size_t>(i)].taskIndex = i;
    MThreadPool::createTask(decisionTaskMain, &tasks[static_cast<size_t>(i)], root);
  }
  MThreadPool::executeAndJoin(root);
  if (pass.spareLock) pass.spareLock->reset();
  if (pass.geometryLock) pass.geometryLock->reset();
}

void runDecisionPass(const DecisionPass& pass, bool parallel) {
  if (!pass.evaluate) return;
  if (!parallel) {
    for (size_t a = 0; a < pass.agentCount(); ++a) {
      askAhead(pass, a, 1, pass.agentCount());
      if (pass.prepare) pass.prepare(a);
      const long type = agentDecisionType(pass, a);
      if (type >= 0) pass.evaluate(a, static_cast<size_t>(type));
    }
    return;
  }
  DecisionTask block;
  block.pass = &pass;
  if (!MThreadPool::init()) {
    // Without workers the agents are still evaluated, in one loop.
    runDecisionPass(pass, false);
    return;
  }
  MThreadPool::newParallelRegion(runDecisionRegion, &block);
  MThreadPool::release();
}

}  // namespace throng
