#pragma once
/// The physics SDK stand-in's own interface for tests and the host program, never for product code:
/// failure injection, a record of releases, a count of live SDK objects, and the Bullet world behind
/// a scene.

#include <string>
#include <vector>

class btDiscreteDynamicsWorld;

namespace physx {
class PxScene;
}

namespace physxstub {

/// Makes the next call of the named creation fail as if the SDK could not do it (no memory, library
/// missing): it answers null or false without creating anything. Names: "PxCreateFoundation",
/// "PxCreateBasePhysics", "PxCreatePhysics", "PxInitExtensions", "PxDefaultCpuDispatcherCreate",
/// "PxPhysics::createScene". Returns false, and arms nothing, for any other name.
bool failNext(const std::string& call);
/// Disarms every pending failure.
void clearFailures();

/// The class names of the SDK objects released since the last call ("PxScene",
/// "PxDefaultCpuDispatcher", "PxPhysics", "PxFoundation"), in release order; clears the record.
std::vector<std::string> takeReleaseLog();

/// How many foundations, physics objects, dispatchers and scenes are alive.
int liveObjectCount();

/// The Bullet world that simulates `scene`; it lives as long as the scene. For tests that need
/// bodies before the SDK's actors exist.
btDiscreteDynamicsWorld* bulletWorldOf(physx::PxScene& scene);

}  // namespace physxstub
