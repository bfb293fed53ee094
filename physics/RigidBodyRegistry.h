#pragma once
/// The kinematic bodies that move within one physics step. Kinematic actors (agent bones that
/// follow their animation, kinematic primitives) get one new pose a frame, but the scene steps in
/// several substeps: the registry keeps, for the frame, each such actor with its pose at the start
/// of the frame and its target at the end, moves every one to the pose in between before each
/// substep, and is emptied after the last. Registration happens in the post step before the
/// physics step; outside the post step the registry is empty.
///
/// The registry borrows its actors: it never releases one, and whoever releases an actor does so
/// only while the registry is empty (or clears it first). Main thread only, between simulations.

#include <foundation/PxTransform.h>
#include <foundation/PxVec3.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <vector>

namespace physx {
class PxRigidActor;
}  // namespace physx

namespace throng {

/// The rigid transform of a host matrix whose rotation part is a pure rotation: its rotation as a
/// unit quaternion, its translation row as the position.
physx::PxTransform matrixToRigidTransform(const MMatrix& matrix);
/// The host matrix of a rigid transform.
MMatrix rigidTransformToMatrix(const physx::PxTransform& transform);

class RigidBodyRegistry {
 public:
  /// One registered move: the whole actor (shapeIndex 0) or only its shape number shapeIndex,
  /// relative to the actor.
  struct Entry {
    physx::PxRigidActor* actor = nullptr;
    int shapeIndex = 0;
    /// The actor's global pose when registered, and the target at the end of the frame (unit
    /// scale), each as its position and rotation.
    MVector startPosition, endPosition;
    MQuaternion startRotation, endRotation;
    physx::PxVec3 boxSize{0.0f};  ///< full box extents when resizing, else zero
    bool resize = false;          ///< the box shape takes boxSize in every substep
  };

  /// Sets the scale of `target` (world space) to 1 and gives its rigid transform in `out`, whether
  /// or not the actor is registered. Only when `actor` is a kinematic rigid dynamic actor is an
  /// entry appended: start = its current global pose, end = the unit-scale target, and with
  /// `resize` the box size = the scale of `sizeSource` (transform space).
  void registerRigidActor(physx::PxTransform* out, MTransformationMatrix& target,
                          const MTransformationMatrix& sizeSource, physx::PxRigidActor* actor, int shapeIndex,
                          bool resize);
  /// Appends a move of the whole actor to `end` from its current global pose, without resizing.
  /// A null actor is not registered.
  void registerTarget(physx::PxRigidActor* actor, const MMatrix& end);

  /// Moves every entry, in registration order, to `fraction` (0 < fraction <= 1) of its way:
  /// positions interpolated linearly, rotations by spherical interpolation. A whole actor gets the
  /// pose as its kinematic target; a shape gets it as its local pose relative to the actor's
  /// current pose. Resizing entries give their box half their size first.
  void interpolate(float fraction) const;

  /// Forgets every entry.
  void clear() { entries_.clear(); }

  unsigned count() const { return static_cast<unsigned>(entries_.size()); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

/// The process's registry.
RigidBodyRegistry& rigidBodyRegistry();

}  // namespace throng
