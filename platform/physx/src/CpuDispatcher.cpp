#include "Internal.h"

#include <extensions/PxDefaultCpuDispatcher.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace physx {
namespace stub {
namespace {

class CpuDispatcherImpl final : public PxDefaultCpuDispatcher {
 public:
  CpuDispatcherImpl(FoundationImpl& foundation, PxU32 workerCount) : foundation_(foundation) {
    try {
      for (PxU32 i = 0; i < workerCount; ++i) workers_.emplace_back([this] { workLoop(); });
    } catch (...) {
      // A thread that cannot start: the ones already running must be joined before the vector goes.
      stopWorkers();
      throw;
    }
    foundation_.addDependent();
  }

  void submitTask(PxBaseTask& task) override {
    if (workers_.empty()) {
      task.run();
      task.release();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(&task);
    }
    wake_.notify_one();
  }

  PxU32 getWorkerCount() const override { return static_cast<PxU32>(workers_.size()); }

  void release() override {
    stopWorkers();
    foundation_.removeDependent();
    noteReleased("PxDefaultCpuDispatcher");
    destroyIn(foundation_.getAllocatorCallback(), this);
  }

 private:
  void workLoop() {
    for (;;) {
      PxBaseTask* task = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Tasks submitted before release still run: a scene may be waiting for one.
        if (queue_.empty()) return;
        task = queue_.front();
        queue_.pop_front();
      }
      task->run();
      task->release();
    }
  }

  void stopWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  FoundationImpl& foundation_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<PxBaseTask*> queue_;
  bool stopping_ = false;
};

}  // namespace
}  // namespace stub

PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32* /*affinityMasks*/) {
  if (stub::consumeFailure("PxDefaultCpuDispatcherCreate")) return nullptr;
  stub::FoundationImpl* foundation = stub::currentFoundation();
  if (foundation == nullptr) {
    PXSTUB_REPORT(eINVALID_OPERATION, "PxDefaultCpuDispatcherCreate: there is no foundation");
    return nullptr;
  }
  auto* dispatcher = stub::createIn<stub::CpuDispatcherImpl>(
      foundation->getAllocatorCallback(), "PxDefaultCpuDispatcher", *foundation, numThreads);
  if (dispatcher == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxDefaultCpuDispatcherCreate: no memory or no threads");
    return nullptr;
  }
  stub::noteCreated();
  return dispatcher;
}

}  // namespace physx
