#pragma once
/// The scene's kinematic primitives: every HrdKinePrim node (box, sphere or mesh) becomes one
/// kinematic rigid actor that bodies collide with and that follows the node's animation smoothly
/// across the substeps of each frame.
///
/// A KinePrimSet is gathered in every post step; the actors it builds live in process-wide state
/// until the next rebuild, which comes when the number or kinds of primitives change or the
/// settings node's `updKPShape` asks for one (then every frame). Between rebuilds each actor is
/// registered in the kinematic body registry with its new pose, and keeps the size it was built
/// with. Everything is released before the physics world goes (releaseKinePrimActors). Main
/// thread only, between simulations.

#include <foundation/PxVec3.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>

#include <vector>

namespace physx {
class PxRigidDynamic;
}  // namespace physx

namespace throng {

/// The kinds of primitive (`primType`).
enum KinePrimKind : int { kKinePrimBox = 0, kKinePrimSphere = 1, kKinePrimMesh = 2 };

struct KinePrimSet {
  std::vector<int> kinds;
  /// World matrix of the node (a mesh primitive: of its mesh) with unit scale.
  std::vector<MMatrix> poses;
  /// Half the scale of that world matrix.
  std::vector<physx::PxVec3> halfExtents;
  std::vector<float> staticFrictions, dynamicFrictions, restitutions;
  /// The HrdKinePrim node, or for a mesh primitive its mesh.
  MObjectArray sources;

  unsigned count() const { return static_cast<unsigned>(kinds.size()); }
  /// Every HrdKinePrim of the scene in the host's locator order; a mesh primitive that reaches no
  /// mesh upstream is left out.
  void gather();
  /// Releases the built actors and builds one per entry: a box of the half extents, a sphere of
  /// the smallest half extent, or a convex mesh cooked from the mesh's object-space points. An
  /// entry whose geometry the SDK refuses (zero scale; "Cook failure!" for a mesh) gets no actor.
  void rebuildActors() const;
  /// Rebuilds when `forceRebuild` or the count or a kind differs from what is built; otherwise
  /// registers each built actor's move to its new pose.
  void update(bool forceRebuild) const;
};

/// Releases every primitive actor with its tag and convex mesh, and empties the built state.
void releaseKinePrimActors();

/// Start frame: gathers the primitives and, when there are any, rebuilds their actors.
void rebuildKinematicPrimitives();
/// Every other frame: gathers the primitives and updates them.
void updateKinematicPrimitives(bool forceRebuild);

/// The built actors in order (null where none was built).
std::vector<physx::PxRigidDynamic*> kinePrimActors();

}  // namespace throng
