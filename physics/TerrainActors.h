#pragma once
/// The ground that bodies land on: the meshes of the scene's HrdTerrain nodes cooked into static
/// triangle-mesh actors, or, when the scene has no terrain, one infinite ground plane y = 0. The
/// settings node's `noTerrain` (or a scene without a settings node) turns both off.
///
/// The actors live in process-wide state from one post step to the next: the start frame rebuilds
/// them (rebuildTerrainActors, or resetGroundPlane without terrain); later frames rebuild them when
/// the list of terrain meshes changed and otherwise cook only the animated terrains again
/// (updateTerrain). The plane and terrain actors never exist together. Everything is released
/// before the physics world goes (releaseGroundActors), and nothing is built without a world.
/// Main thread only, between simulations.

#include <maya/MObjectArray.h>

#include <vector>

namespace physx {
class PxRigidStatic;
}  // namespace physx

namespace throng {

/// The terrains of the scene as one post step gathers them: per HrdTerrain node that reaches a
/// mesh, the mesh and the node's contact values, in the scene's order.
struct TerrainSet {
  MObjectArray meshes;
  std::vector<int> animFlags;
  std::vector<float> dynamicFrictions;
  std::vector<float> staticFrictions;
  std::vector<float> restitutions;

  unsigned count() const { return meshes.length(); }
  void gather();
  /// Releases every terrain actor and the plane, then, unless terrain is disabled, builds one
  /// static actor per mesh (none at all for an empty set).
  void rebuildActors() const;
  /// Nothing when terrain is disabled. Rebuilds when the meshes differ from those built;
  /// otherwise cooks each animated terrain again from its current world-space points, with the
  /// settings node's ground frictions and restitution.
  void update() const;
};

/// True when the scene has no HrdGlobal node or its `noTerrain` is on.
bool isTerrainDisabled();

/// Releases the terrain actors and the plane, then makes the plane unless terrain is disabled.
void resetGroundPlane();
/// Start frame: gathers the terrains and, when there are any, rebuilds their actors. Answers how
/// many were gathered.
int rebuildTerrainActors();
/// Every other frame: gathers the terrains and updates their actors.
void updateTerrain();
/// Releases the terrain actors (with their meshes and tags) and the ground plane.
void releaseGroundActors();

/// What is built: the ground plane (null when absent) and the terrain actors in order (an entry
/// is null for a terrain the SDK refused).
physx::PxRigidStatic* groundPlaneActor();
std::vector<physx::PxRigidStatic*> terrainActors();

}  // namespace throng
