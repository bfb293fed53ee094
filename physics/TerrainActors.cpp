/*
 * Builds the static ground of the physics scene: either one infinite plane at y = 0 or a
 * triangle-mesh actor per terrain mesh. TerrainSet::gather() reads meshes and their settings from
 * the host scene, then rebuildActors() replaces the ground, or update() recooks just the animated
 * terrains while the mesh list is unchanged. Results live in one process-wide state shared by the
 * functions here, which owns actors, cooked meshes and tags. Rebuilding the terrains removes the
 * plane, and resetting the plane removes the terrains.
 */
#include "physics/TerrainActors.h"

#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "physics/ActorTag.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMeshRecord.h"

#include <PxPhysics.h>
#include <PxRigidStatic.h>
#include <PxScene.h>
#include <PxShape.h>
#include <geometry/PxPlaneGeometry.h>
#include <geometry/PxTriangleMesh.h>
#include <geometry/PxTriangleMeshGeometry.h>

#include <cmath>
#include <memory>

namespace throng {
namespace {

// One terrain and what was built from it. The shape's userData points at the tag, which sits on
// the heap so that its address holds when the entry moves within the vector. A failed build leaves
// the actor null.
struct BuiltTerrain {
  MObject mesh;
  PhysicsMeshRecord record;
  physx::PxTriangleMesh* triangleMesh = nullptr;
  physx::PxRigidStatic* actor = nullptr;
  std::unique_ptr<ActorTag> tag;
};

struct GroundState {
  std::vector<BuiltTerrain> terrains;
  physx::PxRigidStatic* plane = nullptr;
  std::unique_ptr<ActorTag> planeTag;
};

GroundState& ground() {
  static GroundState state;
  return state;
}

// Requires a scene as well as a manager, because finishActor() uses both unchecked once a builder
// has passed this test.
physx::PxPhysics* livePhysics() {
  PhysicsManager* manager = getPhysicsManager();
  return manager != nullptr && manager->scene() != nullptr ? manager->physics() : nullptr;
}

std::unique_ptr<ActorTag> terrainTag() {
  auto tag = std::make_unique<ActorTag>();
  tag->name = kTerrainTagName;
  return tag;
}

// The material of the ground plane and of animated terrains: the SDK's first values, then the
// settings node's.
physx::PxMaterial* groundMaterial(physx::PxPhysics& physics) {
  physx::PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.1f);
  if (material == nullptr) return nullptr;
  const MObject global = findGlobalNode();
  material->setDynamicFriction(plugFloat(global, "dynamicFrc", 1.0f));
  material->setStaticFriction(plugFloat(global, "staticFrc", 1.0f));
  material->setRestitution(plugFloat(global, "restitution", 1.0f));
  return material;
}

// Hangs the tag on the actor's one shape, marks it for the system's queries and adds the actor to
// the scene; a shape the SDK refused leaves the actor released and null.
template <class Actor>
bool finishActor(Actor*& actor, physx::PxShape* shape, ActorTag* tag) {
  // Callers see the outcome through the actor reference: after a refusal their pointer is null, so
  // they neither store nor release it again.
  if (shape == nullptr) {
    actor->release();
    actor = nullptr;
    return false;
  }
  shape->setQueryFilterData(physx::PxFilterData(1, 0, 0, 0));
  // A raw pointer: whoever owns the tag must keep it for as long as the shape can be queried.
  shape->userData = tag;
  getPhysicsManager()->scene()->addActor(*actor);
  return true;
}

// The actor goes first, since its shape refers to both the cooked mesh and the tag. The host mesh
// handle stays, so the same entry can be passed straight to buildTerrain(). Null members are
// skipped, which covers a terrain whose build failed halfway.
void releaseTerrain(BuiltTerrain* terrain) {
  if (terrain->actor != nullptr) terrain->actor->release();
  terrain->actor = nullptr;
  if (terrain->triangleMesh != nullptr) terrain->triangleMesh->release();
  terrain->triangleMesh = nullptr;
  terrain->record.clear();
  terrain->tag.reset();
}

void releaseTerrains() {
  for (BuiltTerrain& terrain : ground().terrains) releaseTerrain(&terrain);
  ground().terrains.clear();
}

void releasePlane() {
  GroundState& state = ground();
  if (state.plane != nullptr) state.plane->release();
  state.plane = nullptr;
  state.planeTag.reset();
}

void createGroundPlane() {
  GroundState& state = ground();
  // An existing plane is kept, so a second call without a release adds nothing.
  if (state.plane != nullptr || findGlobalNode().isNull()) return;
  physx::PxPhysics* physics = livePhysics();
  if (physics == nullptr) return;
  physx::PxMaterial* material = groundMaterial(*physics);
  if (material == nullptr) return;
  // The SDK's plane is x = 0 with its normal along +x; a quarter turn about z makes it y = 0, +y.
  const float half = std::sin(static_cast<float>(M_PI) / 4.0f);
  // Sine and cosine of 45 degrees are both about 0.7071, so the quaternion (0, 0, 0.7071, 0.7071)
  // turns by 90 degrees and carries the normal (1, 0, 0) to (0, 1, 0).
  const physx::PxTransform pose(physx::PxVec3(0.0f),
                                physx::PxQuat(0.0f, 0.0f, half, std::cos(static_cast<float>(M_PI) / 4.0f)));
  physx::PxRigidStatic* plane = physics->createRigidStatic(pose);
  if (plane != nullptr) {
    auto tag = terrainTag();
    if (finishActor(plane, plane->createShape(physx::PxPlaneGeometry(), *material), tag.get())) {
      state.plane = plane;
      // Moving the unique_ptr keeps the tag's address, so the userData already set on the shape
      // remains valid.
      state.planeTag = std::move(tag);
    }
  }
  // Drops just the reference from creation; a shape made with the material holds its own.
  material->release();
}

// Cooks terrain `terrain` from its mesh's world-space points into a static actor. With
// `groundValues` the material takes the settings node's values, else the given ones.
void buildTerrain(BuiltTerrain* terrain, bool groundValues, float staticFriction, float dynamicFriction,
                  float restitution) {
  physx::PxPhysics* physics = livePhysics();
  if (physics == nullptr) return;
  terrain->tag = terrainTag();
  terrain->record.fillWorld(terrain->mesh);
  terrain->triangleMesh = cookTriangleMesh(*physics, terrain->record);
  // Without a cooked mesh there is nothing to collide with, so the entry is left without actor or
  // tag.
  if (terrain->triangleMesh == nullptr) {
    terrain->tag.reset();
    return;
  }
  physx::PxMaterial* material = groundValues
                                    ? groundMaterial(*physics)
                                    : physics->createMaterial(staticFriction, dynamicFriction, restitution);
  terrain->actor = material != nullptr ? physics->createRigidStatic(physx::PxTransform()) : nullptr;
  if (terrain->actor != nullptr) {
    physx::PxShape* shape =
        terrain->actor->createShape(physx::PxTriangleMeshGeometry(terrain->triangleMesh), *material);
    finishActor(terrain->actor, shape, terrain->tag.get());
  }
  if (material != nullptr) material->release();
  // Reached with a null actor when the material, the actor or the shape could not be made. The
  // cooked mesh stays with the entry until releaseTerrain().
  if (terrain->actor == nullptr) terrain->tag.reset();
}

}  // namespace

void TerrainSet::gather() {
  meshes = collectTerrainMeshes();
  const MObjectArray nodes = collectTerrainNodesWithMesh();
  animFlags.clear();
  dynamicFrictions.clear();
  staticFrictions.clear();
  restitutions.clear();
  // These lists are indexed by terrain node while `meshes` comes from a separate scan; entry i of
  // each is taken to describe the same terrain.
  for (unsigned i = 0; i < nodes.length(); ++i) {
    animFlags.push_back(plugBool(nodes[i], "isAnim") ? 1 : 0);
    dynamicFrictions.push_back(plugFloat(nodes[i], "dynamicFriction", 0.5f));
    staticFrictions.push_back(plugFloat(nodes[i], "staticFriction", 0.5f));
    restitutions.push_back(plugFloat(nodes[i], "restitution", 0.5f));
  }
}

void TerrainSet::rebuildActors() const {
  // Runs before the disabled test, so a rebuild with terrain switched off leaves no ground at all.
  releaseGroundActors();
  if (isTerrainDisabled()) return;
  GroundState& state = ground();
  // The list was just emptied, so every entry starts blank. It gets its full size before building
  // because buildTerrain() works on pointers into it.
  state.terrains.resize(meshes.length());
  for (unsigned i = 0; i < meshes.length(); ++i) {
    state.terrains[i].mesh = meshes[i];
    // The two scans list terrains alike; a shorter value list would be a scene changing under us.
    const bool known = i < staticFrictions.size();
    buildTerrain(&state.terrains[i], false, known ? staticFrictions[i] : 0.5f,
                 known ? dynamicFrictions[i] : 0.5f, known ? restitutions[i] : 0.5f);
  }
}

void TerrainSet::update() const {
  if (isTerrainDisabled()) return;
  GroundState& state = ground();
  // Compares count, identity and order: meshes A, B against built B, A is a mismatch and rebuilds
  // everything.
  bool same = state.terrains.size() == meshes.length();
  for (unsigned i = 0; same && i < meshes.length(); ++i) same = state.terrains[i].mesh == meshes[i];
  if (!same) {
    rebuildActors();
    return;
  }
  for (unsigned i = 0; i < meshes.length(); ++i) {
    if (i >= animFlags.size() || animFlags[i] != 1) continue;
    // buildTerrain() overwrites the entry's pointers without releasing them, so the old actor and
    // mesh must go first.
    releaseTerrain(&state.terrains[i]);
    // The zeros are ignored, because the true flag selects the settings node's friction and
    // restitution.
    buildTerrain(&state.terrains[i], true, 0.0f, 0.0f, 0.0f);
  }
}

// A scene without the settings node counts as disabled, just like one whose `noTerrain` is on.
bool isTerrainDisabled() {
  const MObject global = findGlobalNode();
  return global.isNull() || plugBool(global, "noTerrain");
}

void resetGroundPlane() {
  releaseGroundActors();
  if (!isTerrainDisabled()) createGroundPlane();
}

int rebuildTerrainActors() {
  TerrainSet set;
  set.gather();
  // With no terrain found, the existing ground, such as the plane, is left alone. The count
  // returned is of terrains found, not of actors built.
  if (set.count() > 0) set.rebuildActors();
  return static_cast<int>(set.count());
}

void updateTerrain() {
  TerrainSet set;
  set.gather();
  set.update();
}

void releaseGroundActors() {
  releaseTerrains();
  releasePlane();
}

physx::PxRigidStatic* groundPlaneActor() {
  return ground().plane;
}

// Keeps one element per terrain in build order, so an element is null where the build failed;
// callers must check each.
std::vector<physx::PxRigidStatic*> terrainActors() {
  std::vector<physx::PxRigidStatic*> actors;
  for (const BuiltTerrain& terrain : ground().terrains) actors.push_back(terrain.actor);
  return actors;
}

}  // namespace throng
