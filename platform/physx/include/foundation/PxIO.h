#pragma once
/// Byte streams through which cooked data travels (the cooker writes, the physics object reads).

#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxInputStream {
 public:
  /// Reads up to `count` bytes into `dest`; answers how many it read (fewer at the end).
  virtual PxU32 read(void* dest, PxU32 count) = 0;
  virtual ~PxInputStream() = default;
};

/// An input stream of known length that can be repositioned.
class PxInputData : public PxInputStream {
 public:
  virtual PxU32 getLength() const = 0;
  /// Moves to `offset` (clamped to the length).
  virtual void seek(PxU32 offset) = 0;
  virtual PxU32 tell() const = 0;
};

class PxOutputStream {
 public:
  /// Writes `count` bytes from `src`; answers how many it wrote.
  virtual PxU32 write(const void* src, PxU32 count) = 0;
  virtual ~PxOutputStream() = default;
};

}  // namespace physx
