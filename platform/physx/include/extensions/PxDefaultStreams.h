#pragma once
/// In-memory streams for cooking: the cooker writes into an output stream, the physics object reads
/// the bytes back through an input stream.

#include <foundation/PxIO.h>

namespace physx {

/// A growing block of bytes. Not copyable.
class PxDefaultMemoryOutputStream : public PxOutputStream {
 public:
  PxDefaultMemoryOutputStream();
  ~PxDefaultMemoryOutputStream() override;
  PxDefaultMemoryOutputStream(const PxDefaultMemoryOutputStream&) = delete;
  PxDefaultMemoryOutputStream& operator=(const PxDefaultMemoryOutputStream&) = delete;

  /// Appends; answers `count`, or 0 when there is no memory (nothing is appended then).
  PxU32 write(const void* src, PxU32 count) override;
  PxU32 getSize() const { return mSize; }
  /// The bytes written so far; valid until the next write or the stream's end.
  PxU8* getData() const { return mData; }

 private:
  PxU8* mData;
  PxU32 mSize;
  PxU32 mCapacity;
};

/// Reads a block of bytes that the caller keeps alive.
class PxDefaultMemoryInputData : public PxInputData {
 public:
  PxDefaultMemoryInputData(PxU8* data, PxU32 length);

  PxU32 read(void* dest, PxU32 count) override;
  PxU32 getLength() const override { return mSize; }
  void seek(PxU32 pos) override;
  PxU32 tell() const override { return mPos; }

 private:
  const PxU8* mData;
  PxU32 mSize;
  PxU32 mPos;
};

}  // namespace physx
