/*
 * Turns the scene's primitive nodes into kinematic PhysX actors and keeps those actors in step
 * with the nodes. Gathering fills parallel arrays with one entry per usable node; building then
 * makes one record per entry, at the same index, in a process-wide vector, so an entry without an
 * actor still holds its place. A later update compares the gathered count and kinds with that
 * vector and either rebuilds everything or only registers new poses. The vector holds raw SDK
 * pointers, so it has to be emptied while the physics world still exists.
 */
#include "physics/KinePrimSet.h"

#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"
#include "physics/ActorTag.h"
#include "physics/KinePrimNode.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMeshRecord.h"
#include "physics/RigidBodyRegistry.h"

#include <PxPhysics.h>
#include <PxRigidDynamic.h>
#include <PxScene.h>
#include <PxShape.h>
#include <extensions/PxRigidBodyExt.h>
#include <geometry/PxBoxGeometry.h>
#include <geometry/PxConvexMesh.h>
#include <geometry/PxConvexMeshGeometry.h>
#include <geometry/PxSphereGeometry.h>
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MTransformationMatrix.h>

#include <algorithm>
#include <memory>

namespace throng {
namespace {

constexpr const char* kCookFailure = "Cook failure!";

// The actor and the convex mesh are released by hand in releaseKinePrimActors(); dropping a record
// does not release them. The tag sits behind a pointer because the shape keeps its raw address,
// which must not change if the vector moves its records.
struct BuiltPrim {
  int kind = kKinePrimBox;
  physx::PxRigidDynamic* actor = nullptr;
  std::unique_ptr<ActorTag> tag;
  PhysicsMeshRecord record;
  physx::PxConvexMesh* convexMesh = nullptr;
};

std::vector<BuiltPrim>& built() {
  static std::vector<BuiltPrim> prims;
  return prims;
}

// Takes the first hit of a depth-first walk that stops only at meshes; further meshes upstream are
// ignored. A null object tells gather() to skip the node.
MObject firstMeshUpstream(MObject node) {
  MItDependencyGraph walk(node, MFn::kMesh, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kNodeLevel);
  return walk.isDone() ? MObject() : walk.thisNode();
}

// Builds entry i's actor from `geometry`; a refused shape leaves no actor and no tag.
void buildActor(const KinePrimSet& set, unsigned i, const physx::PxGeometry& geometry, BuiltPrim* prim) {
  // Not tested for null here: rebuildActors() has already checked the manager, its scene and its
  // physics object.
  PhysicsManager* manager = getPhysicsManager();
  physx::PxPhysics* physics = manager->physics();
  prim->tag = std::make_unique<ActorTag>();
  prim->tag->name = kKinePrimTagName;
  physx::PxRigidDynamic* actor = physics->createRigidDynamic(matrixToRigidTransform(set.poses[i]));
  // Each step runs only if the one before it succeeded, so the single null test on the shape below
  // covers a failed actor, material or shape.
  physx::PxMaterial* material =
      actor != nullptr
          ? physics->createMaterial(set.staticFrictions[i], set.dynamicFrictions[i], set.restitutions[i])
          : nullptr;
  physx::PxShape* shape = material != nullptr ? actor->createShape(geometry, *material) : nullptr;
  // The shape holds its own reference to the material, so the creation reference is dropped
  // whether or not the shape was made.
  if (material != nullptr) material->release();
  if (shape == nullptr) {
    if (actor != nullptr) actor->release();
    prim->tag.reset();
    return;
  }
  shape->setQueryFilterData(physx::PxFilterData(1, 0, 0, 0));
  shape->userData = prim->tag.get();
  // Set before the actor enters the scene, so that no step can move it as a free body.
  actor->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
  // Mass is worked out from the attached shape at density 1, so this has to follow createShape().
  physx::PxRigidBodyExt::updateMassAndInertia(*actor, 1.0f);
  manager->scene()->addActor(*actor);
  prim->actor = actor;
}

// On a cooking failure the entry keeps its kind but has no actor. A cooked mesh stays in the
// record even if the actor is then refused, and is released with the others.
void buildMesh(const KinePrimSet& set, unsigned i, BuiltPrim* prim) {
  physx::PxPhysics& physics = *getPhysicsManager()->physics();
  prim->record.fillLocal(set.sources[i]);
  prim->convexMesh = cookConvexMesh(physics, prim->record);
  if (prim->convexMesh == nullptr) {
    MGlobal::displayError(kCookFailure);
    prim->record.clear();
    return;
  }
  buildActor(set, i, physx::PxConvexMeshGeometry(prim->convexMesh), prim);
}

}  // namespace

void KinePrimSet::gather() {
  *this = KinePrimSet();
  for (const PluginNodeEntry& entry : scenePluginNodesOf({HrdKinePrim::kTypeIdValue})) {
    const MObject& node = entry.node;
    const int kind = plugShort(node, "kpt");
    MObject source = node;
    if (kind == kKinePrimMesh) {
      source = firstMeshUpstream(node);
      if (source.isNull()) continue;
    }
    MDagPath path;
    if (!MDagPath::getAPathTo(source, path)) continue;
    // Nothing is appended before both skips above, so all the arrays keep one length and an index
    // means the same primitive in each.
    kinds.push_back(kind);
    staticFrictions.push_back(plugFloat(node, "sfff", 0.5f));
    dynamicFrictions.push_back(plugFloat(node, "dfff", 0.5f));
    restitutions.push_back(plugFloat(node, "resti", 0.1f));
    MTransformationMatrix world(path.inclusiveMatrix());
    double scale[3];
    world.getScale(scale, MSpace::kWorld);
    // A world scale of (2, 4, 6) gives half extents (1, 2, 3). The scale is then taken out of the
    // matrix, because a rigid pose carries only rotation and translation.
    halfExtents.emplace_back(static_cast<float>(scale[0] * 0.5), static_cast<float>(scale[1] * 0.5),
                             static_cast<float>(scale[2] * 0.5));
    const double unit[3] = {1.0, 1.0, 1.0};
    world.setScale(unit, MSpace::kWorld);
    poses.push_back(world.asMatrix());
    sources.append(source);
  }
}

void KinePrimSet::rebuildActors() const {
  // Done before the world is checked: if the world is missing, the built list is left empty and a
  // later update with primitives sees a different count and tries again.
  releaseKinePrimActors();
  PhysicsManager* manager = getPhysicsManager();
  if (manager == nullptr || manager->scene() == nullptr || manager->physics() == nullptr) return;
  std::vector<BuiltPrim>& prims = built();
  prims.resize(count());
  for (unsigned i = 0; i < count(); ++i) {
    BuiltPrim& prim = prims[i];
    prim.kind = kinds[i];
    const physx::PxVec3& h = halfExtents[i];
    switch (kinds[i]) {
      case kKinePrimBox:
        buildActor(*this, i, physx::PxBoxGeometry(h), &prim);
        break;
      case kKinePrimSphere:
        // Half extents (1, 2, 3) give a sphere of radius 1.
        buildActor(*this, i, physx::PxSphereGeometry(std::min({h.x, h.y, h.z})), &prim);
        break;
      case kKinePrimMesh:
        buildMesh(*this, i, &prim);
        break;
      default:
        break;  // an unknown kind: kept as built, with no actor
    }
  }
}

void KinePrimSet::update(bool forceRebuild) const {
  const std::vector<BuiltPrim>& prims = built();
  // Equal sizes are established first, which keeps the index into the built list in range in the
  // loop below. An entry without an actor still counts by its kind, so a refused shape does not
  // cause a rebuild on every frame.
  bool same = !forceRebuild && prims.size() == count();
  for (unsigned i = 0; same && i < count(); ++i) same = prims[i].kind == kinds[i];
  if (!same) {
    rebuildActors();
    return;
  }
  // Only the pose is passed on; changed friction, restitution or mesh points wait for the next
  // rebuild.
  for (unsigned i = 0; i < count(); ++i)
    if (prims[i].actor != nullptr) rigidBodyRegistry().registerTarget(prims[i].actor, poses[i]);
}

// Actors go before the tags, which die in the final clear, because the shapes point at them. A
// second call finds an empty list and does nothing.
void releaseKinePrimActors() {
  for (BuiltPrim& prim : built()) {
    if (prim.actor != nullptr) prim.actor->release();
    if (prim.convexMesh != nullptr) prim.convexMesh->release();
  }
  built().clear();
}

void rebuildKinematicPrimitives() {
  KinePrimSet set;
  set.gather();
  if (set.count() > 0) set.rebuildActors();
}

void updateKinematicPrimitives(bool forceRebuild) {
  KinePrimSet set;
  set.gather();
  set.update(forceRebuild);
}

// The pointers hold only until the next rebuild or release.
std::vector<physx::PxRigidDynamic*> kinePrimActors() {
  std::vector<physx::PxRigidDynamic*> actors;
  for (const BuiltPrim& prim : built()) actors.push_back(prim.actor);
  return actors;
}

}  // namespace throng
