#pragma once
// Shared by the stand-in's sources: object allocation through the foundation's allocator, error
// reports, and the bookkeeping behind physxstub/Stub.h.

#include <foundation/PxFoundation.h>
#include <foundation/PxSimpleTypes.h>

#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace physx {
namespace stub {

class FoundationImpl;

/// The process's foundation, or null.
FoundationImpl* currentFoundation();

/// Reports to the foundation's error callback, or to standard error when there is no foundation.
void report(PxErrorCode::Enum code, const char* message, const char* file, int line);
/// Reports "<call>: <problem>".
void reportCall(PxErrorCode::Enum code, const char* call, const char* problem, const char* file, int line);

/// True, once per arming, when the test harness armed a failure of `call`.
bool consumeFailure(const char* call);

/// Bookkeeping of live objects and of the release order. World objects (foundation, physics,
/// dispatcher, scene, cooking) are logged by class name; the many small ones (actors, shapes,
/// materials, meshes, aggregates, joints) only counted, so the log stays small.
void noteCreated();
void noteReleased(const char* className);
void noteDestroyed();

/// Numbers shapes in creation order, across the process (queries report hits in that order).
PxU64 nextShapeSerial();

class PhysicsImpl;

/// Every object a physics object makes and frees with itself when the application has not: the
/// process's registry of them answers whether a pointer handed to the SDK is a live object of ours.
/// Main thread only.
class Owned {
 public:
  /// The order in which a physics object frees what is left: what refers to others goes first.
  enum Rank { kJoint, kActor, kAggregate, kClothFabric, kTriangleMesh, kConvexMesh, kMaterial, kRankCount };

  Owned(PhysicsImpl& physics, Rank rank) : physics_(physics), rank_(rank) {}
  virtual ~Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  PhysicsImpl& physics() const { return physics_; }
  Rank rank() const { return rank_; }
  /// Frees the object whatever still refers to it (its physics object is going; what refers to it
  /// went first, by rank).
  virtual void destroyWithPhysics() = 0;

 protected:
  /// The last of every destroyWithPhysics: leaves the registry, where it stood under `key`, and
  /// frees the whole object (made by createIn on the physics object's allocator).
  void destroyRegistered(const void* key);

  PhysicsImpl& physics_;
  const Rank rank_;
};

/// Enters `object` under `key`, the public pointer the application holds (PxActor*, PxMaterial*, ...).
void registerOwned(const void* key, Owned& object);
void unregisterOwned(const void* key);
/// The live object under `key` with that rank, or null (never made, released, or another kind).
Owned* findOwned(const void* key, Owned::Rank rank);

/// Builds a T in a block from `allocator`. Null when there is no memory or the constructor throws
/// (no exception leaves an SDK call).
template <class T, class... Args>
T* createIn(PxAllocatorCallback& allocator, const char* typeName, Args&&... args) {
  static_assert(alignof(T) <= 16, "the SDK's allocator aligns to 16 bytes");
  void* block = allocator.allocate(sizeof(T), typeName, __FILE__, __LINE__);
  if (block == nullptr) return nullptr;
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    allocator.deallocate(block);
    return nullptr;
  }
}

/// Destroys an object made by createIn and gives its block back.
template <class T>
void destroyIn(PxAllocatorCallback& allocator, T* object) {
  object->~T();
  allocator.deallocate(object);
}

/// Destroys an object made by createIn through a pointer to any of its polymorphic bases.
template <class T>
void destroyPolymorphic(PxAllocatorCallback& allocator, T* object) {
  void* block = dynamic_cast<void*>(object);
  object->~T();
  allocator.deallocate(block);
}

/// The foundation behind every other object: holds the callbacks and counts the objects built on it.
class FoundationImpl final : public PxFoundation {
 public:
  FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
      : allocator_(allocator), errorCallback_(errorCallback) {}

  void release() override;
  PxErrorCallback& getErrorCallback() override { return errorCallback_; }
  PxAllocatorCallback& getAllocatorCallback() override { return allocator_; }

  /// A physics object or dispatcher starts or stops depending on this foundation.
  void addDependent() { ++dependents_; }
  void removeDependent() { --dependents_; }

 private:
  PxAllocatorCallback& allocator_;
  PxErrorCallback& errorCallback_;
  std::atomic<int> dependents_{0};
};

}  // namespace stub
}  // namespace physx

#define PXSTUB_REPORT(code, message) \
  ::physx::stub::report(::physx::PxErrorCode::code, message, __FILE__, __LINE__)
/// Reports a call refused, and why.
#define PXSTUB_REFUSE(code, call, problem) \
  ::physx::stub::reportCall(::physx::PxErrorCode::code, call, problem, __FILE__, __LINE__)
