#pragma once
/// What a scene hands its simulation work to. The application may supply its own.

#include <foundation/PxSimpleTypes.h>
#include <task/PxTask.h>

namespace physx {

class PxCpuDispatcher {
 public:
  /// Runs `task.run()` and then `task.release()`, now or later, on a thread of the dispatcher's
  /// choosing. The task must stay alive until release() is called.
  virtual void submitTask(PxBaseTask& task) = 0;
  /// How many worker threads run the tasks (0: submitTask runs them on the caller's thread).
  virtual PxU32 getWorkerCount() const = 0;

 protected:
  virtual ~PxCpuDispatcher() = default;
};

}  // namespace physx
