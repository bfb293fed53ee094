#pragma once
// The cloth tests' fixture: the SDK world of SdkTestSupport.h with a cooker, and helpers that make
// cloths of square grids and set their phases.

#include "ClothScenes.h"
#include "SdkTestSupport.h"

#include <initializer_list>
#include <vector>

namespace physxtest {

class ClothWorld : public SdkWorld {
 protected:
  void SetUp() override {
    SdkWorld::SetUp();
    if (HasFatalFailure()) return;
    cooking_ = PxCreateCooking(PX_PHYSICS_VERSION, *foundation_, PxCookingParams());
    ASSERT_NE(cooking_, nullptr);
  }

  void TearDown() override {
    if (cooking_ != nullptr) cooking_->release();
    SdkWorld::TearDown();
  }

  /// A cloth of `grid` with `particles` (the grid's points at inverse weight 1 when empty), at
  /// solver frequency 120, in the scene unless told otherwise. Its fabric is `fabric_`. The
  /// physics object frees both with the fixture.
  PxCloth* makeCloth(const ClothGrid& grid, std::vector<PxClothParticle> particles = {},
                     const PxClothCollisionData& collision = PxClothCollisionData(), bool inScene = true) {
    fabric_ = cookFabric(*cooking_, *physics_, grid);
    EXPECT_NE(fabric_, nullptr);
    if (fabric_ == nullptr) return nullptr;
    if (particles.empty()) particles = particlesOf(grid);
    PxCloth* cloth =
        physics_->createCloth(PxTransform(), *fabric_, particles.data(), collision, PxClothFlags());
    EXPECT_NE(cloth, nullptr);
    if (cloth == nullptr) return nullptr;
    cloth->setSolverFrequency(120.0f);
    if (inScene) scene_->addActor(*cloth);
    return cloth;
  }

  /// Sets the solver type and stiffness of the phases of `types`, keeping the rest of each
  /// configuration.
  static void setPhases(PxCloth& cloth, std::initializer_list<PxClothFabricPhaseType::Enum> types,
                        PxClothPhaseSolverConfig::SolverType solverType, PxReal stiffness) {
    for (PxClothFabricPhaseType::Enum type : types) {
      PxClothPhaseSolverConfig config = cloth.getPhaseSolverConfig(type);
      config.solverType = solverType;
      config.stiffness = stiffness;
      cloth.setPhaseSolverConfig(type, config);
    }
  }

  static constexpr std::initializer_list<PxClothFabricPhaseType::Enum> kAllPhases = {
      PxClothFabricPhaseType::eSTRETCHING, PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL,
      PxClothFabricPhaseType::eSHEARING, PxClothFabricPhaseType::eBENDING};

  void run(int steps, PxReal dt) {
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(step(*scene_, dt)) << "step " << i;
  }

  PxCooking* cooking_ = nullptr;
  PxClothFabric* fabric_ = nullptr;
};

}  // namespace physxtest
