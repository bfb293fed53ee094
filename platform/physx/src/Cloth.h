#pragma once
// The cloth of the stand-in: a position-based solver of its own (Bullet's rigid world has no match
// for the SDK's cloth), stepped by the scene after each rigid step. Particles live in the cloth's
// frame as current and previous positions; the velocity is their difference.

#include "Actor.h"
#include "Fabric.h"

#include <cloth/PxCloth.h>

#include <vector>

namespace physx {
namespace stub {

class ClothImpl final : public PxCloth, public ActorCore {
 public:
  ClothImpl(PhysicsImpl& physics, const PxTransform& pose, FabricImpl& fabric,
            const PxClothParticle* particles, const PxClothCollisionData& collision, PxClothFlags flags);
  ~ClothImpl() override;

  // PxActor
  void release() override;
  PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
  PxScene* getScene() const override;
  /// Only rigid actors join aggregates.
  PxAggregate* getAggregate() const override { return nullptr; }

  // PxCloth
  PxClothFabric* getFabric() const override { return &fabric_; }
  PxClothFlags getClothFlags() const override { return flags_; }
  PxU32 getNbParticles() const override { return static_cast<PxU32>(current_.size()); }
  PxClothParticleData* lockParticleData() const override;
  PxClothReadData* lockClothReadData() const override { return lockParticleData(); }
  void setParticles(const PxClothParticle* currentParticles,
                    const PxClothParticle* previousParticles) override;
  PxTransform getGlobalPose() const override { return pose_; }
  void setGlobalPose(const PxTransform& pose) override;
  void setTargetPose(const PxTransform& pose) override;
  void setExternalAcceleration(PxVec3 acceleration) override;
  PxVec3 getExternalAcceleration() const override { return externalAcceleration_; }
  void setParticleAccelerations(const PxVec4* accelerations) override;
  bool getParticleAccelerations(PxVec4* accelerations) const override;
  void setCollisionSpheres(const PxClothCollisionSphere* spheresBuffer) override;
  PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(spheres_.size()); }
  PxU32 getNbCollisionSpherePairs() const override { return static_cast<PxU32>(pairs_.size() / 2); }
  void getCollisionData(PxClothCollisionSphere* spheresBuffer, PxU32* pairIndexBuffer) const override;
  void setFrictionCoefficient(PxReal frictionCoefficient) override;
  PxReal getFrictionCoefficient() const override { return friction_; }
  void setSolverFrequency(PxReal frequency) override;
  PxReal getSolverFrequency() const override { return solverFrequency_; }
  void setDampingCoefficient(PxReal dampingCoefficient) override;
  PxReal getDampingCoefficient() const override { return damping_; }
  void setDragCoefficient(PxReal dragCoefficient) override;
  PxReal getDragCoefficient() const override { return drag_; }
  void setInertiaScale(PxReal inertiaScale) override;
  PxReal getInertiaScale() const override { return inertiaScale_; }
  void setPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType,
                            const PxClothPhaseSolverConfig& config) override;
  PxClothPhaseSolverConfig getPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType) const override;

  // ActorCore
  void enterWorld(SceneImpl&) override {}
  void leaveWorld(SceneImpl&) override {}
  bool stepsItself() const override { return true; }
  void stepSelf(PxReal dt) override;
  void destroyWithPhysics() override;

 private:
  // The particles lent by lockParticleData: a copy taken at the lock, so that a step cannot
  // change them under the reader.
  class LentParticles final : public PxClothParticleData {
   public:
    explicit LentParticles(const ClothImpl& cloth) : cloth_(cloth) {}
    PxDataAccessFlags getDataAccessFlags() override { return PxDataAccessFlags(PxDataAccessFlag::eREADABLE); }
    void unlock() override;

   private:
    const ClothImpl& cloth_;
  };

  // Sets `field` to `value` unless it is not `valid` (reported as `call`, with the `rule` it
  // breaks) or the scene steps.
  void setValue(const char* call, PxReal value, bool valid, const char* rule, PxReal& field);
  // The same for a coefficient or scale, which lies between 0 and 1.
  void setUnitValue(const char* call, PxReal value, PxReal& field);
  // Whether `pose` may be set now (reported as `call` when not).
  bool acceptsPose(const char* call, const PxTransform& pose) const;

  // One solver iteration's parts. `frameMove` carries a point fixed in the world from the frame at
  // the iteration's start into the frame at its end (the identity while the frame rests).
  void integrate(PxReal h, const PxVec3& acceleration, PxReal keep, PxReal dragKeep, bool frameMoves,
                 const PxTransform& frameMove);
  void projectPhases();
  void projectInOrder(const DistanceConstraint* begin, const DistanceConstraint* end,
                      const PxClothPhaseSolverConfig& config);
  void projectAveraged(const DistanceConstraint* begin, const DistanceConstraint* end,
                       const PxClothPhaseSolverConfig& config);
  void collide(PxReal alphaBefore, PxReal alpha);
  // Pushes particle i out of the ball at `centre`, which moved by `move` in this iteration.
  void pushOut(std::size_t i, const PxVec3& centre, PxReal radius, const PxVec3& move,
               const PxVec3& fallback);

  FabricImpl& fabric_;
  const PxClothFlags flags_;
  std::vector<PxClothParticle> current_;
  std::vector<PxClothParticle> previous_;
  std::vector<PxVec4> particleAccelerations_;  // empty when none are set

  PxTransform pose_;
  PxTransform target_;
  bool hasTarget_ = false;

  // Spheres where the last step left them and where they are to be at the end of the next.
  std::vector<PxClothCollisionSphere> spheresBefore_;
  std::vector<PxClothCollisionSphere> spheres_;
  std::vector<PxU32> pairs_;

  PxVec3 externalAcceleration_{0.0f};
  PxReal solverFrequency_ = 60.0f;
  PxReal damping_ = 0.0f;
  PxReal drag_ = 0.0f;
  PxReal inertiaScale_ = 1.0f;
  PxReal friction_ = 0.0f;
  // By phase type value (1, 2, 4, 6 are used).
  PxClothPhaseSolverConfig configs_[PxClothFabricPhaseType::eBENDING + 1];

  // Scratch of one step.
  std::vector<PxClothCollisionSphere> stepSpheres_;  // where the iteration leaves the spheres
  std::vector<PxVec3> sphereMoves_;                  // and how far they move in it
  std::vector<PxVec3> corrections_;
  std::vector<PxU32> correctionCounts_;

  mutable bool lent_ = false;
  mutable std::vector<PxClothParticle> lentCurrent_;
  mutable std::vector<PxClothParticle> lentPrevious_;
  mutable LentParticles lentData_{*this};
};

/// Checks what PxPhysics::createCloth is given and makes the cloth; null (reported) when it is
/// refused.
PxCloth* createClothIn(PhysicsImpl& physics, const PxTransform& pose, PxClothFabric& fabric,
                       const PxClothParticle* particles, const PxClothCollisionData& collision,
                       PxClothFlags flags);

}  // namespace stub
}  // namespace physx
