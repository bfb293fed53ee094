#pragma once
/// Runs of independent work on the host's thread pool: body(0) … body(count - 1) as tasks of one
/// parallel region, which returns when every one has run. Header only, so that code linking only
/// the host (a benchmark) runs its work as the product does.

#include <maya/MThreadPool.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace throng {

namespace hostpoolrun {

struct Task {
  const std::function<void(size_t)>* body;
  size_t index;
};

inline MThreadRetVal runTask(void* task) {
  const Task& t = *static_cast<const Task*>(task);
  (*t.body)(t.index);
  return nullptr;
}

inline void runRegion(void* tasks, MThreadRootTask* root) {
  for (Task& task : *static_cast<std::vector<Task>*>(tasks)) MThreadPool::createTask(runTask, &task, root);
  MThreadPool::executeAndJoin(root);
}

}  // namespace hostpoolrun

/// body(0) … body(count - 1) in tasks of the host's pool (started and released around them; cheap
/// while someone else holds it); in one loop here when the pool does not start.
inline void runOnHostPool(size_t count, const std::function<void(size_t)>& body) {
  if (!MThreadPool::init()) {
    for (size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::vector<hostpoolrun::Task> tasks;
  tasks.reserve(count);
  for (size_t i = 0; i < count; ++i) tasks.push_back(hostpoolrun::Task{&body, i});
  MThreadPool::newParallelRegion(hostpoolrun::runRegion, &tasks);
  MThreadPool::release();
}

/// body(first, end) over [0, count) cut into `runs` runs of nearly equal length (one a value when
/// there are fewer values), each a task of the host's pool as runOnHostPool runs them.
inline void runRangesOnHostPool(size_t count, size_t runs, const std::function<void(size_t, size_t)>& body) {
  runs = std::min(runs, count);
  if (runs == 0) return;
  runOnHostPool(runs, [&](size_t run) { body(count * run / runs, count * (run + 1) / runs); });
}

}  // namespace throng
