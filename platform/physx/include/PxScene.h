#pragma once
/// A simulated world. Made by PxPhysics::createScene, owned by that physics object.
///
/// A step is two calls: simulate(dt) hands the work to the scene's CPU dispatcher and returns at
/// once; fetchResults(true) waits for it. Between the two the scene must not be changed.

#include <PxActor.h>
#include <PxFiltering.h>
#include <PxSceneQueryFiltering.h>
#include <foundation/PxFlags.h>
#include <foundation/PxTransform.h>
#include <foundation/PxVec3.h>
#include <task/PxCpuDispatcher.h>
#include <task/PxTask.h>

namespace physx {

class PxAggregate;
class PxGeometry;
class PxPhysics;
class PxShape;

/// Which kinds of actor getNbActors and getActors count.
struct PxActorTypeSelectionFlag {
  enum Enum {
    eRIGID_STATIC = (1 << 0),
    eRIGID_DYNAMIC = (1 << 1),
    ePARTICLE_SYSTEM = (1 << 2),
    ePARTICLE_FLUID = (1 << 3),
    eCLOTH = (1 << 5)
  };
};
typedef PxFlags<PxActorTypeSelectionFlag::Enum, PxU16> PxActorTypeSelectionFlags;
PX_FLAGS_OPERATORS(PxActorTypeSelectionFlag::Enum, PxU16)

class PxScene {
 public:
  /// Waits for a running step, takes every actor and aggregate out (they stay alive, owned by the
  /// physics object), then destroys the scene; also done by releasing its physics object. The scene
  /// must not be used afterwards.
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

  /// Puts an actor that is in no scene and no aggregate into this scene, after the actors already
  /// there. Refused (reported) otherwise, for a released or foreign actor, or while a step runs.
  virtual void addActor(PxActor& actor) = 0;
  /// Takes an actor out of this scene; it stays alive. Refused (reported) when it is not here, when
  /// it belongs to an aggregate (remove the aggregate), or while a step runs.
  virtual void removeActor(PxActor& actor) = 0;
  /// Puts an aggregate that is in no scene into this one, with all its actors, in their order.
  virtual void addAggregate(PxAggregate& aggregate) = 0;
  /// Takes an aggregate of this scene out, with all its actors.
  virtual void removeAggregate(PxAggregate& aggregate) = 0;

  /// How many actors of the selected kinds the scene holds (aggregates' actors included).
  virtual PxU32 getNbActors(PxActorTypeSelectionFlags types) const = 0;
  /// Writes up to `bufferSize` actors of the selected kinds, in the order they entered the scene,
  /// skipping the first `startIndex` of them; returns how many it wrote.
  virtual PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** userBuffer, PxU32 bufferSize,
                          PxU32 startIndex = 0) const = 0;

  /// The shapes that overlap a box (`geometry`, a PxBoxGeometry) at `pose`, filtered by
  /// `filterData`, in the order the shapes were created. Writes at most `hitBufferSize` of them and
  /// answers their count, or -1 when more overlap than fit (the buffer then holds the first ones).
  /// A touching shape overlaps; a plane overlaps what reaches its back side. Reported and 0 for
  /// another geometry, an invalid box or pose, or while a step runs.
  virtual PxI32 overlapMultiple(
      const PxGeometry& geometry, const PxTransform& pose, PxShape** hitBuffer, PxU32 hitBufferSize,
      const PxSceneQueryFilterData& filterData = PxSceneQueryFilterData()) const = 0;
  /// Whether any shape overlaps the box; `hit` receives the first in creation order (else null).
  virtual bool overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxShape*& hit,
                          const PxSceneQueryFilterData& filterData = PxSceneQueryFilterData()) const = 0;

  virtual PxSimulationFilterShader getFilterShader() const = 0;
  virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
  virtual PxPhysics& getPhysics() = 0;

 protected:
  virtual ~PxScene() = default;
};

}  // namespace physx
