#pragma once
/// A simulated world. Made by PxPhysics::createScene, owned by that physics object.
///
/// A step is two calls: simulate(dt) hands the work to the scene's CPU dispatcher and returns at
/// once; fetchResults(true) waits for it. Between the two the scene must not be changed.

#include <PxFiltering.h>
#include <foundation/PxVec3.h>
#include <task/PxCpuDispatcher.h>
#include <task/PxTask.h>

namespace physx {

class PxPhysics;

class PxScene {
 public:
  /// Waits for a running step, then destroys the scene; also done by releasing its physics object.
  /// The scene must not be used afterwards.
  virtual void release() = 0;

  /// Scene units per second squared. Refused (reported) while a step runs or when not finite.
  virtual void setGravity(const PxVec3& gravity) = 0;
  virtual PxVec3 getGravity() const = 0;

  /// Starts one step of `elapsedTime` seconds on the dispatcher. Refused (reported, nothing starts)
  /// when `elapsedTime` is not positive and finite or a step is still running. `completionTask`, when
  /// given, runs after the step; the scratch block is a memory hint this SDK does not need;
  /// `controlSimulation` is accepted as the scene always runs its own steps.
  virtual void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr,
                        void* scratchMemBlock = nullptr, PxU32 scratchMemBlockSize = 0,
                        bool controlSimulation = true) = 0;
  /// Whether the step is done. Non-blocking unless `block`, which waits for it. Answers false when
  /// no step was started. When true, the step's results are visible and a new step may start.
  /// `errorState`, when given, receives 0.
  virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;

  virtual PxSimulationFilterShader getFilterShader() const = 0;
  virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
  virtual PxPhysics& getPhysics() = 0;

 protected:
  virtual ~PxScene() = default;
};

}  // namespace physx
