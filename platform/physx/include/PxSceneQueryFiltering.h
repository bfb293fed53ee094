#pragma once
/// What a scene query looks at: static or dynamic actors, and the filter data its shapes must match.

#include <PxFiltering.h>
#include <foundation/PxFlags.h>

namespace physx {

struct PxSceneQueryFilterFlag {
  enum Enum {
    eSTATIC = (1 << 0),  ///< shapes of static actors
    eDYNAMIC = (1 << 1)  ///< shapes of dynamic actors, kinematic ones included
  };
};
typedef PxFlags<PxSceneQueryFilterFlag::Enum, PxU16> PxSceneQueryFilterFlags;
PX_FLAGS_OPERATORS(PxSceneQueryFilterFlag::Enum, PxU16)

/// A shape is tested when its actor's kind is in `flags` and, unless all four words of `data` are
/// zero, the bitwise AND of `data` with the shape's query filter data is not zero in some word.
struct PxSceneQueryFilterData {
  /// No filter data; static and dynamic shapes.
  PxSceneQueryFilterData()
      : data(), flags(PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC) {}
  PxSceneQueryFilterData(const PxFilterData& fd, PxSceneQueryFilterFlags f) : data(fd), flags(f) {}
  explicit PxSceneQueryFilterData(PxSceneQueryFilterFlags f) : data(), flags(f) {}

  PxFilterData data;
  PxSceneQueryFilterFlags flags;
};

}  // namespace physx
