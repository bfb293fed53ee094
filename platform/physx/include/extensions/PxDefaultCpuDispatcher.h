#pragma once
/// The extensions' CPU dispatcher: a fixed pool of worker threads that run tasks in submission
/// order.

#include <task/PxCpuDispatcher.h>

namespace physx {

class PxDefaultCpuDispatcher : public PxCpuDispatcher {
 public:
  /// Runs the tasks already submitted, stops and joins the workers, and frees the dispatcher. Every
  /// scene that uses it must be released first.
  virtual void release() = 0;
};

/// A dispatcher with `numThreads` workers (0: tasks run on the submitting thread). The affinity masks
/// are accepted and ignored. Needs a live foundation, whose allocator it uses; returns null (reported
/// to the foundation's error callback when there is one) without one or when threads cannot start.
PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32* affinityMasks = nullptr);

}  // namespace physx
