#pragma once
// The physics object of the stand-in: owns its scenes.

#include "Internal.h"

#include <PxPhysics.h>

#include <vector>

namespace physx {
namespace stub {

class SceneImpl;

class PhysicsImpl final : public PxPhysics {
 public:
  PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale);

  void release() override;
  PxScene* createScene(const PxSceneDesc& desc) override;
  const PxTolerancesScale& getTolerancesScale() const override { return scale_; }
  PxFoundation& getFoundation() override { return foundation_; }

  /// A scene of this object is going away.
  void forgetScene(SceneImpl* scene);

 private:
  FoundationImpl& foundation_;
  PxTolerancesScale scale_;
  std::vector<SceneImpl*> scenes_;  // in creation order
};

}  // namespace stub
}  // namespace physx
