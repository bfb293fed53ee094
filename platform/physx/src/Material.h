#pragma once
// Materials and the shared reference count of objects that shapes use (materials and meshes): the
// application holds one reference until it releases the object, each shape one more.

#include "Internal.h"

#include <PxMaterial.h>

namespace physx {
namespace stub {

/// The reference counting of an object that shapes share.
class Shared : public Owned {
 public:
  using Owned::Owned;

  void addReference() { ++references_; }
  /// Drops one reference; frees the object when none is left.
  void removeReference() {
    if (--references_ == 0) destroyWithPhysics();
  }
  PxU32 referenceCount() const { return references_; }
  /// The application's release: reported when it already released its reference.
  void releaseByApplication(const char* call);

 private:
  PxU32 references_ = 1;  // the application's
  bool releasedByApplication_ = false;
};

class MaterialImpl final : public PxMaterial, public Shared {
 public:
  MaterialImpl(PhysicsImpl& physics, PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);

  /// Whether the SDK takes these values (reports the first that it does not).
  static bool validValues(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution,
                          const char* call);

  void release() override { releaseByApplication("PxMaterial::release"); }
  void setDynamicFriction(PxReal coefficient) override;
  PxReal getDynamicFriction() const override { return dynamicFriction_; }
  void setStaticFriction(PxReal coefficient) override;
  PxReal getStaticFriction() const override { return staticFriction_; }
  void setRestitution(PxReal restitution) override;
  PxReal getRestitution() const override { return restitution_; }
  PxU32 getReferenceCount() const override { return referenceCount(); }

  void destroyWithPhysics() override;

 private:
  PxReal staticFriction_;
  PxReal dynamicFriction_;
  PxReal restitution_;
};

/// The live material of ours behind `material`, or null.
MaterialImpl* liveMaterial(const PxMaterial* material);

}  // namespace stub
}  // namespace physx
