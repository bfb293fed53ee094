#pragma once
// Shared by the stand-in's sources: object allocation through the foundation's allocator, error
// reports, and the bookkeeping behind physxstub/Stub.h.

#include <foundation/PxFoundation.h>

#include <atomic>
#include <new>
#include <utility>

namespace physx {
namespace stub {

class FoundationImpl;

/// The process's foundation, or null.
FoundationImpl* currentFoundation();

/// Reports to the foundation's error callback, or to standard error when there is no foundation.
void report(PxErrorCode::Enum code, const char* message, const char* file, int line);

/// True, once per arming, when the test harness armed a failure of `call`.
bool consumeFailure(const char* call);

/// Bookkeeping of live objects and of the release order.
void noteCreated();
void noteReleased(const char* className);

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
