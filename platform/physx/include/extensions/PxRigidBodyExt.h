#pragma once
/// Helpers for rigid bodies.

#include <PxRigidBody.h>

namespace physx {

class PxRigidBodyExt {
 public:
  /// Sets the body's mass, centre of mass frame and principal inertia from its shapes at `density`
  /// (mass per unit volume): boxes, spheres and convex meshes count; planes and triangle meshes
  /// have no volume and are skipped. With `massLocalPose` the centre of mass is put there instead
  /// and the inertia taken about it. False (reported), changing nothing, for a density that is not
  /// positive and finite, a released body, or shapes without volume.
  static bool updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose = nullptr);
};

}  // namespace physx
