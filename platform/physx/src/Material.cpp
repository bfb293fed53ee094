#include "Material.h"

#include "Physics.h"

#include <cmath>
#include <cstdio>

namespace physx {
namespace stub {

void Shared::releaseByApplication(const char* call) {
  if (releasedByApplication_) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the object was released already");
    return;
  }
  releasedByApplication_ = true;
  removeReference();
}

MaterialImpl::MaterialImpl(PhysicsImpl& physics, PxReal staticFriction, PxReal dynamicFriction,
                           PxReal restitution)
    : Shared(physics, kMaterial),
      staticFriction_(staticFriction),
      dynamicFriction_(dynamicFriction),
      restitution_(restitution) {
  registerOwned(static_cast<const PxMaterial*>(this), *this);
}

bool MaterialImpl::validValues(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution,
                               const char* call) {
  const char* problem = nullptr;
  if (!std::isfinite(staticFriction) || staticFriction < 0.0f)
    problem = "the static friction";
  else if (!std::isfinite(dynamicFriction) || dynamicFriction < 0.0f)
    problem = "the dynamic friction";
  else if (!std::isfinite(restitution) || restitution < 0.0f || restitution > 1.0f)
    problem = "the restitution";
  if (problem == nullptr) return true;
  char text[200];
  std::snprintf(text, sizeof text, "%s: %s must be finite and not negative (restitution at most 1)", call,
                problem);
  report(PxErrorCode::eINVALID_PARAMETER, text, __FILE__, __LINE__);
  return false;
}

void MaterialImpl::setDynamicFriction(PxReal coefficient) {
  if (validValues(staticFriction_, coefficient, restitution_, "PxMaterial::setDynamicFriction"))
    dynamicFriction_ = coefficient;
}

void MaterialImpl::setStaticFriction(PxReal coefficient) {
  if (validValues(coefficient, dynamicFriction_, restitution_, "PxMaterial::setStaticFriction"))
    staticFriction_ = coefficient;
}

void MaterialImpl::setRestitution(PxReal restitution) {
  if (validValues(staticFriction_, dynamicFriction_, restitution, "PxMaterial::setRestitution"))
    restitution_ = restitution;
}

void MaterialImpl::destroyWithPhysics() {
  destroyRegistered(static_cast<const PxMaterial*>(this));
}

MaterialImpl* liveMaterial(const PxMaterial* material) {
  return static_cast<MaterialImpl*>(findOwned(material, Owned::kMaterial));
}

}  // namespace stub
}  // namespace physx
