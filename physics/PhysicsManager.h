#pragma once
/// The process's one physics world: a foundation, a physics object, a one-thread CPU dispatcher and
/// one scene, held by a single `PhysicsManager`. Plug-in load starts it, plug-in unload ends it; every
/// physics user reaches the SDK objects through getPhysicsManager() and must expect them to be null
/// (the world failed to start, or was shut down while the plug-in stayed loaded). Main thread only.

namespace physx {
class PxDefaultCpuDispatcher;
class PxFoundation;
class PxPhysics;
class PxScene;
}  // namespace physx

namespace throng {

class PhysicsManager {
 public:
  PhysicsManager(const PhysicsManager&) = delete;
  PhysicsManager& operator=(const PhysicsManager&) = delete;

  /// Starts the world: foundation, physics object (tolerance scale length 5, mass 1000, speed 10,
  /// with articulations, height fields and PCM), extensions, then createScene(). True when the world
  /// is ready, also when it already was (nothing is replaced). On failure shows the failing step's
  /// error ("PxInitExtensions() failed." and the texts of createScene(); a foundation or physics
  /// object that cannot be made shows nothing here), releases whatever this call made, and answers
  /// false with the manager empty, so that a later call can start afresh.
  bool initPhysics();

  /// Makes the dispatcher (1 worker) and the scene (gravity (0, -9.81, 0), the extensions' default
  /// filter shader) and switches off collisions of group 2 with groups 0 and 1. Needs the physics
  /// object; keeps a scene that exists. Shows "PxDefaultCpuDispatcherCreate() failed." or
  /// "SDK->createScene() failed." and answers false when one cannot be made. Part of initPhysics().
  bool createScene();

  /// Advances the scene by `dt` seconds and waits for the results. False, with nothing done, when
  /// there is no scene or the SDK refuses the step (dt not positive and finite).
  bool stepScene(float dt);

  /// Shows "Shutdown PhysX." and releases the scene, the dispatcher, the physics object and the
  /// foundation, in that order, each only when present. The manager stays, empty; running it again
  /// releases nothing.
  void shutDown();

  /// The SDK objects; null when absent. Owned by the manager: never release them.
  physx::PxPhysics* physics() const { return physics_; }
  physx::PxScene* scene() const { return scene_; }
  physx::PxFoundation* foundation() const { return foundation_; }
  physx::PxDefaultCpuDispatcher* dispatcher() const { return dispatcher_; }

 private:
  friend PhysicsManager* getPhysicsManager();
  friend void destroyPhysicsManager();

  PhysicsManager() = default;
  ~PhysicsManager() = default;

  // Releases in dependency order and nulls the fields; silent.
  void releaseWorld();

  physx::PxPhysics* physics_ = nullptr;
  physx::PxScene* scene_ = nullptr;
  physx::PxFoundation* foundation_ = nullptr;
  physx::PxDefaultCpuDispatcher* dispatcher_ = nullptr;
};

/// The process's manager, made empty on first use; the same object until destroyPhysicsManager().
/// Null only when there is no memory for it.
PhysicsManager* getPhysicsManager();

/// Shuts the manager's world down and frees the manager, when there is one; the next
/// getPhysicsManager() makes a new, empty one.
void destroyPhysicsManager();

}  // namespace throng
