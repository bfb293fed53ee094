#pragma once
/// Views of application arrays that descriptors point into: a start and a byte stride between
/// elements, with a count for bounded ones. Nothing is copied or owned.

#include <foundation/PxSimpleTypes.h>

namespace physx {

struct PxStridedData {
  PxStridedData() : stride(0), data(nullptr) {}
  /// Bytes from one element to the next.
  PxU32 stride;
  const void* data;
};

template <typename T>
struct PxTypedStridedData {
  PxTypedStridedData() : stride(0), data(nullptr) {}
  PxU32 stride;
  const T* data;
};

struct PxBoundedData : public PxStridedData {
  PxBoundedData() : count(0) {}
  PxU32 count;
};

}  // namespace physx
