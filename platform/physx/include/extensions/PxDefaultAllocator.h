#pragma once
/// The extensions' allocator: the C library's aligned allocation, 16-byte aligned.

#include <foundation/PxAllocatorCallback.h>

namespace physx {

class PxDefaultAllocator : public PxAllocatorCallback {
 public:
  /// Null when there is no memory.
  void* allocate(std::size_t size, const char* typeName, const char* filename, int line) override;
  void deallocate(void* ptr) override;
};

}  // namespace physx
