#include "physics/PhysicsManager.h"

#include "physics/PostStepPhysics.h"

#include <PxPhysicsAPI.h>
#include <maya/MGlobal.h>

#include <new>

namespace throng {
namespace {

PhysicsManager* gManager = nullptr;

// The typical length, mass and speed of the world's bodies, from which the SDK derives its tolerances.
physx::PxTolerancesScale worldScale() {
  physx::PxTolerancesScale scale;
  scale.length = 5.0f;
  scale.mass = 1000.0f;
  scale.speed = 10.0f;
  return scale;
}

const physx::PxVec3 kStartGravity(0.0f, -9.81f, 0.0f);

// Group 2 holds emitted bodies whose contacts are found by queries; they must pass through the
// agents and the ground (groups 0 and 1) and meet only one another.
constexpr physx::PxU16 kQueryOnlyGroup = 2;

// Outlive the foundation, which keeps references to them.
physx::PxDefaultAllocator gAllocator;
physx::PxDefaultErrorCallback gErrorCallback;

}  // namespace

bool PhysicsManager::initPhysics() {
  if (scene_ != nullptr) return true;
  if (physics_ == nullptr) {
    foundation_ = PxCreateFoundation(PX_PHYSICS_VERSION, gAllocator, gErrorCallback);
    if (foundation_ == nullptr) return false;
    physics_ = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation_, worldScale(), false, nullptr);
    if (physics_ == nullptr) {
      releaseWorld();
      return false;
    }
    PxRegisterArticulations(*physics_);
    PxRegisterHeightFields(*physics_);
    PxRegisterPCM(*physics_);
  }
  if (!physx::PxInitExtensions(*physics_)) {
    MGlobal::displayError("PxInitExtensions() failed.");
    releaseWorld();
    return false;
  }
  if (!createScene()) {
    releaseWorld();
    return false;
  }
  return true;
}

bool PhysicsManager::createScene() {
  if (scene_ != nullptr) return true;
  if (physics_ == nullptr) {
    MGlobal::displayError("SDK->createScene() failed.");
    return false;
  }
  physx::PxSceneDesc desc(physics_->getTolerancesScale());
  desc.gravity = kStartGravity;
  if (dispatcher_ == nullptr) dispatcher_ = physx::PxDefaultCpuDispatcherCreate(1);
  if (dispatcher_ == nullptr) {
    MGlobal::displayError("PxDefaultCpuDispatcherCreate() failed.");
    return false;
  }
  desc.cpuDispatcher = dispatcher_;
  desc.filterShader = physx::PxDefaultSimulationFilterShader;
  scene_ = physics_->createScene(desc);
  physx::PxSetGroupCollisionFlag(kQueryOnlyGroup, 0, false);
  physx::PxSetGroupCollisionFlag(kQueryOnlyGroup, 1, false);
  if (scene_ == nullptr) {
    MGlobal::displayError("SDK->createScene() failed.");
    return false;
  }
  return true;
}

bool PhysicsManager::stepScene(float dt) {
  if (scene_ == nullptr) return false;
  scene_->simulate(dt);
  return scene_->fetchResults(true);
}

void PhysicsManager::shutDown() {
  MGlobal::displayInfo("Shutdown PhysX.");
  releaseWorld();
}

void PhysicsManager::releaseWorld() {
  // What the post step keeps between frames goes with the world, so that no later start (a
  // reload) finds actors of a world that is gone.
  if (physics_ != nullptr) releaseSceneActors();
  // The scene runs on the dispatcher and both belong to the physics object's foundation.
  if (scene_ != nullptr) {
    scene_->release();
    scene_ = nullptr;
  }
  if (dispatcher_ != nullptr) {
    dispatcher_->release();
    dispatcher_ = nullptr;
  }
  if (physics_ != nullptr) {
    physx::PxCloseExtensions();
    physics_->release();
    physics_ = nullptr;
  }
  if (foundation_ != nullptr) {
    foundation_->release();
    foundation_ = nullptr;
  }
}

PhysicsManager* getPhysicsManager() {
  if (gManager == nullptr) gManager = new (std::nothrow) PhysicsManager();
  return gManager;
}

void destroyPhysicsManager() {
  if (gManager == nullptr) return;
  PhysicsManager* manager = gManager;
  gManager = nullptr;
  manager->shutDown();
  delete manager;
}

}  // namespace throng
