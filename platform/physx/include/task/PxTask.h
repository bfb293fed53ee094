#pragma once
/// A unit of work that a CPU dispatcher runs.

namespace physx {

class PxBaseTask {
 public:
  virtual ~PxBaseTask() = default;
  /// The work. Runs on one of the dispatcher's threads.
  virtual void run() = 0;
  /// A name for diagnostics; the text lives as long as the task.
  virtual const char* getName() const = 0;
  /// Called by the dispatcher once run() has returned; the task may be reused or freed from here on.
  virtual void release() = 0;
};

}  // namespace physx
