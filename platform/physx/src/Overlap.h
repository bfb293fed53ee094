#pragma once
// Exact overlap tests of a query box against one shape, in world space. Touching counts as
// overlapping; a plane is the solid half space behind it.

#include <foundation/PxTransform.h>

#include <LinearMath/btTransform.h>

namespace physx {
namespace stub {

class ShapeImpl;

/// An oriented box of a query, with its world bounds.
struct QueryBox {
  QueryBox(const PxVec3& halfExtents, const PxTransform& pose);

  btTransform pose;  // centre and axes
  btVector3 half;
  btVector3 boundsMin, boundsMax;
};

/// Whether `box` touches or overlaps `shape` placed at `shapePose`.
bool boxOverlapsShape(const QueryBox& box, const ShapeImpl& shape, const btTransform& shapePose);

}  // namespace stub
}  // namespace physx
