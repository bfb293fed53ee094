#include <extensions/PxDefaultStreams.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace physx {

PxDefaultMemoryOutputStream::PxDefaultMemoryOutputStream() : mData(nullptr), mSize(0), mCapacity(0) {}

PxDefaultMemoryOutputStream::~PxDefaultMemoryOutputStream() {
  std::free(mData);
}

PxU32 PxDefaultMemoryOutputStream::write(const void* src, PxU32 count) {
  if (count == 0) return 0;
  if (src == nullptr || count > 0xffffffffu - mSize) return 0;
  const PxU32 needed = mSize + count;
  if (needed > mCapacity) {
    PxU32 capacity = std::max<PxU32>(needed, mCapacity < 0x80000000u ? mCapacity * 2 : needed);
    capacity = std::max<PxU32>(capacity, 4096);
    auto* grown = static_cast<PxU8*>(std::realloc(mData, capacity));
    if (grown == nullptr) return 0;
    mData = grown;
    mCapacity = capacity;
  }
  std::memcpy(mData + mSize, src, count);
  mSize = needed;
  return count;
}

PxDefaultMemoryInputData::PxDefaultMemoryInputData(PxU8* data, PxU32 length)
    : mData(data), mSize(data != nullptr ? length : 0), mPos(0) {}

PxU32 PxDefaultMemoryInputData::read(void* dest, PxU32 count) {
  const PxU32 n = std::min(count, mSize - mPos);
  if (n > 0) std::memcpy(dest, mData + mPos, n);
  mPos += n;
  return n;
}

void PxDefaultMemoryInputData::seek(PxU32 pos) {
  mPos = std::min(pos, mSize);
}

}  // namespace physx
