#pragma once
/// Where the SDK takes its memory. Every block must be 16-byte aligned.

#include <cstddef>

namespace physx {

class PxAllocatorCallback {
 public:
  virtual ~PxAllocatorCallback() = default;
  /// A block of at least `size` bytes, 16-byte aligned, or null when there is no memory.
  /// `typeName`, `filename` and `line` say what the block is for (for tracking only).
  virtual void* allocate(std::size_t size, const char* typeName, const char* filename, int line) = 0;
  /// Gives back a block from allocate (null is allowed and ignored).
  virtual void deallocate(void* ptr) = 0;
};

}  // namespace physx
