#pragma once
/// The host's pool of worker threads. A parallel region collects tasks under a root and runs
/// them on real worker threads; executeAndJoin returns when every task has finished.

#include <maya/MStatus.h>

typedef void* MThreadRetVal;
typedef MThreadRetVal (*MThreadFunc)(void* data);

class MThreadRootTask;
typedef void (*MThreadCallbackFunc)(void* data, MThreadRootTask* root);

class MThreadPool {
 public:
  /// Starts the workers (once; later calls only count).
  static MStatus init();
  /// Calls func(data, root) on this thread; the function creates tasks and joins them.
  static MStatus newParallelRegion(MThreadCallbackFunc func, void* data);
  static MStatus createTask(MThreadFunc func, void* data, MThreadRootTask* root);
  /// Runs the root's tasks in parallel (the calling thread helps) and waits for all of them.
  static MStatus executeAndJoin(MThreadRootTask* root);
  /// Balances init(); the workers stop when the count reaches zero.
  static void release();
};
