#include "Physics.h"

#include "Scene.h"

#include <PxPhysicsVersion.h>
#include <extensions/PxExtensionsAPI.h>

#include <algorithm>
#include <cstdio>

namespace physx {
namespace stub {

/// The physics object the extensions are open on, or null (Extensions.cpp).
PxPhysics* extensionsPhysics();

PhysicsImpl::PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale)
    : foundation_(foundation), scale_(scale) {
  foundation_.addDependent();
}

void PhysicsImpl::release() {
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
