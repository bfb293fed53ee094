#pragma once
// What the test plug-ins that run a physics world inside the host share (not part of the product):
// the world as the plug-in builds it (length scale 5, a one-thread dispatcher, gravity -9.81, the
// default filter shader), and loading and unloading a probe whose world steps at every time change.

#include <maya/MDGMessage.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MStatus.h>

#include <PxPhysicsAPI.h>

namespace probe {

struct PhysicsScene {
  physx::PxDefaultAllocator allocator;
  physx::PxDefaultErrorCallback errors;
  physx::PxFoundation* foundation = nullptr;
  physx::PxPhysics* physics = nullptr;
  physx::PxDefaultCpuDispatcher* dispatcher = nullptr;
  physx::PxScene* scene = nullptr;

  bool build() {
    using namespace physx;
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    if (foundation == nullptr) return false;
    PxTolerancesScale scale;
    scale.length = 5.0f;
    physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale);
    if (physics == nullptr || !PxInitExtensions(*physics)) return false;
    dispatcher = PxDefaultCpuDispatcherCreate(1);
    if (dispatcher == nullptr) return false;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
    desc.cpuDispatcher = dispatcher;
    desc.filterShader = PxDefaultSimulationFilterShader;
    scene = physics->createScene(desc);
    return scene != nullptr;
  }

  void release() {
    if (scene != nullptr) scene->release();
    if (physics != nullptr) physics->release();
    if (dispatcher != nullptr) dispatcher->release();
    if (foundation != nullptr) foundation->release();
    scene = nullptr;
    physics = nullptr;
    dispatcher = nullptr;
    foundation = nullptr;
  }
};

/// Loads a probe: builds `world` (its build() and release()), then has `onTimeChange` called at
/// every time change. A world that cannot be built is released and the load fails with `failure`.
template <class World>
MStatus loadProbe(World& world, MMessage::MTimeFunction onTimeChange, const char* failure,
                  MCallbackId* callback) {
  if (!world.build()) {
    world.release();
    MGlobal::displayError(failure);
    return MS::kFailure;
  }
  MStatus status;
  *callback = MDGMessage::addTimeChangeCallback(onTimeChange, nullptr, &status);
  if (!status) world.release();
  return status;
}

template <class World>
void unloadProbe(World& world, MCallbackId callback) {
  MMessage::removeCallback(callback);
  world.release();
}

}  // namespace probe
