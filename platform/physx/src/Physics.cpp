#include "Physics.h"

#include "Aggregate.h"
#include "BulletMath.h"
#include "Cloth.h"
#include "Fabric.h"
#include "Mesh.h"
#include "Rigid.h"
#include "Scene.h"

#include <PxPhysicsVersion.h>
#include <extensions/PxExtensionsAPI.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

namespace physx {
namespace stub {
namespace {

std::unordered_map<const void*, Owned*>& ownedRegistry() {
  static std::unordered_map<const void*, Owned*> registry;
  return registry;
}

}  // namespace

void registerOwned(const void* key, Owned& object) {
  ownedRegistry()[key] = &object;
  static_cast<PhysicsImpl&>(object.physics()).adopt(object);
}

void unregisterOwned(const void* key) {
  auto& registry = ownedRegistry();
  auto it = registry.find(key);
  if (it == registry.end()) return;
  it->second->physics().disown(*it->second);
  registry.erase(it);
}

void Owned::destroyRegistered(const void* key) {
  unregisterOwned(key);
  PxAllocatorCallback& allocator = physics_.allocator();
  noteDestroyed();
  destroyPolymorphic(allocator, this);
}

Owned* findOwned(const void* key, Owned::Rank rank) {
  if (key == nullptr) return nullptr;
  auto& registry = ownedRegistry();
  auto it = registry.find(key);
  if (it == registry.end() || it->second->rank() != rank) return nullptr;
  return it->second;
}

/// The physics object the extensions are open on, or null (Extensions.cpp).
PxPhysics* extensionsPhysics();

PhysicsImpl::PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale)
    : foundation_(foundation), scale_(scale) {
  foundation_.addDependent();
}

PhysicsImpl::~PhysicsImpl() = default;

std::size_t PhysicsImpl::BoxKeyHash::operator()(const BoxKey& key) const {
  std::uint32_t bits[3];
  std::memcpy(bits, &key.halfExtents.x, sizeof bits);
  return (std::size_t(bits[0]) * 73856093u) ^ (std::size_t(bits[1]) * 19349663u) ^
         (std::size_t(bits[2]) * 83492791u);
}

btBoxShape* PhysicsImpl::acquireBox(const PxVec3& halfExtents) {
  SharedBox& entry = boxes_[BoxKey{halfExtents}];
  if (!entry.shape) {
    entry.shape = std::make_unique<btBoxShape>(toBt(halfExtents));
    // Thin against the box, so that small boxes keep their size; Bullet counts the margin inside.
    const btScalar smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    entry.shape->setMargin(std::min(btScalar(0.04), btScalar(0.1) * smallest));
    boxKeys_[entry.shape.get()] = BoxKey{halfExtents};
  }
  ++entry.users;
  return entry.shape.get();
}

void PhysicsImpl::releaseBox(btBoxShape* box) {
  auto key = boxKeys_.find(box);
  if (key == boxKeys_.end()) return;
  auto entry = boxes_.find(key->second);
  if (--entry->second.users > 0) return;
  boxKeys_.erase(key);
  boxes_.erase(entry);
}

void PhysicsImpl::release() {
  // No step may run while the objects go; then they go by rank, what refers to others first.
  for (SceneImpl* scene : scenes_) scene->waitForStep();
  // Each object takes itself out of owned_ as it goes.
  for (auto& rank : owned_) {
    while (!rank.empty()) (*rank.begin())->destroyWithPhysics();
  }
  while (!scenes_.empty()) scenes_.back()->release();
  if (extensionsPhysics() == this) PxCloseExtensions();
  foundation_.removeDependent();
  noteReleased("PxPhysics");
  destroyIn(foundation_.getAllocatorCallback(), this);
}

PxScene* PhysicsImpl::createScene(const PxSceneDesc& desc) {
  if (consumeFailure("PxPhysics::createScene")) return nullptr;
  if (!desc.isValid()) {
    PXSTUB_REPORT(
        eINVALID_PARAMETER,
        "PxPhysics::createScene: the scene description is not valid (filter shader, CPU dispatcher, "
        "gravity, shader data or tolerance scale)");
    return nullptr;
  }
  SceneImpl* scene = createIn<SceneImpl>(foundation_.getAllocatorCallback(), "PxScene", *this, desc);
  if (scene == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxPhysics::createScene: no memory");
    return nullptr;
  }
  scenes_.push_back(scene);
  noteCreated();
  return scene;
}

namespace {

template <class Impl>
Impl* createActor(PhysicsImpl& physics, const PxTransform& pose, const char* call) {
  if (!validPose(pose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the pose must be finite with a unit quaternion");
    return nullptr;
  }
  Impl* actor = createIn<Impl>(physics.allocator(), call, physics, pose);
  if (actor == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
    return nullptr;
  }
  noteCreated();
  return actor;
}

}  // namespace

PxRigidStatic* PhysicsImpl::createRigidStatic(const PxTransform& pose) {
  return createActor<RigidStaticImpl>(*this, pose, "PxPhysics::createRigidStatic");
}

PxRigidDynamic* PhysicsImpl::createRigidDynamic(const PxTransform& pose) {
  return createActor<RigidDynamicImpl>(*this, pose, "PxPhysics::createRigidDynamic");
}

PxMaterial* PhysicsImpl::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) {
  if (!MaterialImpl::validValues(staticFriction, dynamicFriction, restitution, "PxPhysics::createMaterial"))
    return nullptr;
  MaterialImpl* material =
      createIn<MaterialImpl>(allocator(), "PxMaterial", *this, staticFriction, dynamicFriction, restitution);
  if (material == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxPhysics::createMaterial: no memory");
    return nullptr;
  }
  noteCreated();
  return material;
}

namespace {

template <class Mesh>
Mesh* createMesh(PhysicsImpl& physics, PxInputStream& stream, MeshKind kind, const char* call) {
  MeshData data;
  const char* problem = nullptr;
  bool read = false;
  try {
    read = readCookedMesh(kind, stream, data, problem);
  } catch (const std::bad_alloc&) {
    problem = "no memory";
  }
  if (!read) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, problem);
    return nullptr;
  }
  Mesh* mesh = createIn<Mesh>(physics.allocator(), call, physics, std::move(data));
  if (mesh == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
    return nullptr;
  }
  noteCreated();
  return mesh;
}

}  // namespace

PxTriangleMesh* PhysicsImpl::createTriangleMesh(PxInputStream& stream) {
  return createMesh<TriangleMeshImpl>(*this, stream, MeshKind::kTriangle, "PxPhysics::createTriangleMesh");
}

PxConvexMesh* PhysicsImpl::createConvexMesh(PxInputStream& stream) {
  return createMesh<ConvexMeshImpl>(*this, stream, MeshKind::kConvex, "PxPhysics::createConvexMesh");
}

PxClothFabric* PhysicsImpl::createClothFabric(PxInputStream& stream) {
  return createFabricIn(*this, stream);
}

PxCloth* PhysicsImpl::createCloth(const PxTransform& globalPose, PxClothFabric& fabric,
                                  const PxClothParticle* particles, const PxClothCollisionData& collisionData,
                                  PxClothFlags flags) {
  return createClothIn(*this, globalPose, fabric, particles, collisionData, flags);
}

PxAggregate* PhysicsImpl::createAggregate(PxU32 maxSize, bool enableSelfCollision) {
  if (maxSize < 1 || maxSize > 128) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxPhysics::createAggregate: an aggregate holds 1 to 128 actors");
    return nullptr;
  }
  AggregateImpl* aggregate =
      createIn<AggregateImpl>(allocator(), "PxAggregate", *this, maxSize, enableSelfCollision);
  if (aggregate == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxPhysics::createAggregate: no memory");
    return nullptr;
  }
  noteCreated();
  return aggregate;
}

void PhysicsImpl::forgetScene(SceneImpl* scene) {
  scenes_.erase(std::remove(scenes_.begin(), scenes_.end(), scene), scenes_.end());
}

namespace {

bool checkVersion(PxU32 version, const char* call) {
  if (version == PX_PHYSICS_VERSION) return true;
  char text[160];
  std::snprintf(text, sizeof text, "%s: wrong version: the SDK is 0x%08x, the caller asked for 0x%08x", call,
                static_cast<unsigned>(PX_PHYSICS_VERSION), static_cast<unsigned>(version));
  report(PxErrorCode::eINVALID_PARAMETER, text, __FILE__, __LINE__);
  return false;
}

}  // namespace
}  // namespace stub
}  // namespace physx

physx::PxPhysics* PxCreateBasePhysics(physx::PxU32 version, physx::PxFoundation& foundation,
                                      const physx::PxTolerancesScale& scale,
                                      bool /*trackOutstandingAllocations*/,
                                      physx::PxProfileZoneManager* /*profileZoneManager*/) {
  using namespace physx::stub;
  if (consumeFailure("PxCreateBasePhysics")) return nullptr;
  if (!checkVersion(version, "PxCreateBasePhysics")) return nullptr;
  // Compared by address only: a released foundation must not be touched.
  FoundationImpl* live = currentFoundation();
  if (live == nullptr || static_cast<physx::PxFoundation*>(live) != &foundation) {
    PXSTUB_REPORT(eINVALID_PARAMETER,
                  "PxCreateBasePhysics: the foundation is not the process's live foundation");
    return nullptr;
  }
  if (!scale.isValid()) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxCreateBasePhysics: the tolerance scale is not valid");
    return nullptr;
  }
  PhysicsImpl* physics = createIn<PhysicsImpl>(live->getAllocatorCallback(), "PxPhysics", *live, scale);
  if (physics == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxCreateBasePhysics: no memory");
    return nullptr;
  }
  noteCreated();
  return physics;
}

physx::PxPhysics* PxCreatePhysics(physx::PxU32 version, physx::PxFoundation& foundation,
                                  const physx::PxTolerancesScale& scale, bool trackOutstandingAllocations,
                                  physx::PxProfileZoneManager* profileZoneManager) {
  if (physx::stub::consumeFailure("PxCreatePhysics")) return nullptr;
  physx::PxPhysics* physics =
      PxCreateBasePhysics(version, foundation, scale, trackOutstandingAllocations, profileZoneManager);
  if (physics != nullptr) {
    PxRegisterArticulations(*physics);
    PxRegisterHeightFields(*physics);
  }
  return physics;
}

void PxRegisterArticulations(physx::PxPhysics&) {}
void PxRegisterHeightFields(physx::PxPhysics&) {}
void PxRegisterPCM(physx::PxPhysics&) {}
