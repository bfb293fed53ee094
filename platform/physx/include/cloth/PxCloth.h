#pragma once
/// A cloth: particles held together by the distance constraints of a fabric, simulated position by
/// position in its own frame as its scene steps, colliding with its own spheres and capsules. Made
/// by PxPhysics::createCloth; enters a scene with PxScene::addActor.
///
/// Each step of dt seconds runs ceil(dt x solver frequency) solver iterations of equal length. An
/// iteration moves every particle of positive inverse weight by its velocity (damped and dragged) and by the
/// scene's gravity, the external acceleration and its own acceleration; projects the fabric's
/// phases in order, each by its type's solver configuration; and pushes particles out of the
/// spheres and capsules. Particles of inverse weight 0 never move. The frame and the spheres move
/// to the values set since the last step over the step's iterations. The same inputs give the same
/// particles, bit for bit.
///
/// Like every actor, a cloth is changed and read only outside a step (before simulate or after
/// fetchResults); calls in between are refused (reported).

#include <PxActor.h>
#include <cloth/PxClothCollisionData.h>
#include <cloth/PxClothFabric.h>
#include <cloth/PxClothReadData.h>
#include <cloth/PxClothTypes.h>
#include <foundation/PxTransform.h>
#include <foundation/PxVec4.h>

namespace physx {

/// How a cloth solves the phases of one type.
struct PxClothPhaseSolverConfig {
  enum SolverType {
    /// The phase is not solved.
    eINVALID = 0,
    /// Each constraint's correction is averaged into its particles after the sweep over the phase
    /// (softer than eSTIFF at the same stiffness, and independent of the constraints' order).
    eFAST = 1,
    /// Constraints are corrected one after the other, each seeing the corrections before it.
    eSTIFF = 2,
    /// As eSTIFF; meant for the bending phase.
    eBENDING = 3,
    /// As eSTIFF, but only a stretched constraint is corrected: compression is free.
    eZEROSTRETCH = 4
  };

  explicit PxClothPhaseSolverConfig(SolverType type = eSTIFF)
      : solverType(type), stiffness(1.0f), stretchStiffness(1.0f), stretchLimit(1.0f) {}

  SolverType solverType;
  /// The portion of a constraint's error that one solver iteration corrects, 0 to 1.
  PxReal stiffness;
  /// Multiplies `stiffness` while a constraint is stretched by at most `stretchLimit` times its
  /// rest length (a softer or stiffer first stretch); 0 to 1. With a limit of 1 it never applies.
  PxReal stretchStiffness;
  /// At least 1.
  PxReal stretchLimit;
};

class PxCloth : public PxActor {
 public:
  /// The fabric the cloth was made of.
  virtual PxClothFabric* getFabric() const = 0;
  virtual PxClothFlags getClothFlags() const = 0;

  virtual PxU32 getNbParticles() const = 0;
  /// Lends the particles as they stand, for reading, until the data's unlock. Null (reported)
  /// while the particles are lent already or the scene steps.
  virtual PxClothParticleData* lockParticleData() const = 0;
  /// The same lock under the SDK's older name.
  virtual PxClothReadData* lockClothReadData() const = 0;
  /// Replaces the particles (positions and inverse weights) and where they were before (which
  /// gives their velocities): `getNbParticles()` each. A null `previousParticles` leaves the
  /// previous positions as they are. Equal arrays start every particle at rest. Refused (reported)
  /// for a null `currentParticles`, a position that is not finite, an inverse weight that is
  /// negative or not finite, while the particles are lent, or while the scene steps.
  virtual void setParticles(const PxClothParticle* currentParticles,
                            const PxClothParticle* previousParticles) = 0;

  /// The cloth's frame in world space; particles, spheres and per-particle accelerations are in it.
  virtual PxTransform getGlobalPose() const = 0;
  /// Moves the frame at once; the particles keep their places in it (they move with it).
  virtual void setGlobalPose(const PxTransform& pose) = 0;
  /// The frame reaches `pose` at the end of the next step, moving evenly over its iterations. The
  /// particles resist that motion by the inertia scale.
  virtual void setTargetPose(const PxTransform& pose) = 0;

  /// An acceleration in world space added to the scene's gravity for every particle.
  virtual void setExternalAcceleration(PxVec3 acceleration) = 0;
  virtual PxVec3 getExternalAcceleration() const = 0;
  /// One acceleration per particle in the cloth's frame (x, y, z; w is not used), added to the
  /// others on every step until replaced; null clears them. Refused (reported) when one is not
  /// finite.
  virtual void setParticleAccelerations(const PxVec4* accelerations) = 0;
  /// Writes `getNbParticles()` accelerations; false (nothing written) when none are set.
  virtual bool getParticleAccelerations(PxVec4* accelerations) const = 0;

  /// Replaces the collision spheres, `getNbCollisionSpheres()` of them, in the cloth's frame; the
  /// capsules keep their pairs. Refused (reported) for a centre or radius that is not finite or a
  /// radius below zero.
  virtual void setCollisionSpheres(const PxClothCollisionSphere* spheresBuffer) = 0;
  virtual PxU32 getNbCollisionSpheres() const = 0;
  /// The number of capsules.
  virtual PxU32 getNbCollisionSpherePairs() const = 0;
  /// Writes the spheres and the capsules' pair indices (two per capsule); either buffer may be null.
  virtual void getCollisionData(PxClothCollisionSphere* spheresBuffer, PxU32* pairIndexBuffer) const = 0;

  /// How much a particle touching a sphere or capsule is held from sliding along it, 0 to 1 (0 when
  /// made): its slide over an iteration is cut by up to this portion of how deep it went in.
  virtual void setFrictionCoefficient(PxReal frictionCoefficient) = 0;
  virtual PxReal getFrictionCoefficient() const = 0;

  /// Solver iterations per second (above 0; 60 when made).
  virtual void setSolverFrequency(PxReal frequency) = 0;
  virtual PxReal getSolverFrequency() const = 0;
  /// The portion of each particle's velocity in the cloth's frame lost per tenth of a second, 0 to
  /// 1 (0 when made). The solver spreads it over its iterations, so the result does not depend on
  /// the solver frequency.
  virtual void setDampingCoefficient(PxReal dampingCoefficient) = 0;
  virtual PxReal getDampingCoefficient() const = 0;
  /// The portion of each particle's velocity in world space that still air takes per tenth of a
  /// second, 0 to 1 (0 when made): it slows a falling cloth, and a cloth whose frame moves trails
  /// behind it. Spread over the iterations as damping is.
  virtual void setDragCoefficient(PxReal dragCoefficient) = 0;
  virtual PxReal getDragCoefficient() const = 0;
  /// The portion of the frame's motion that the particles resist, 0 to 1 (1 when made): at 1 they
  /// keep their course in world space as the frame moves under them, at 0 they move with the frame
  /// as if glued to it.
  virtual void setInertiaScale(PxReal inertiaScale) = 0;
  virtual PxReal getInertiaScale() const = 0;

  /// The solver configuration of the phases of `phaseType`. When made, every phase type has
  /// PxClothPhaseSolverConfig() (eSTIFF, all 1), bending eBENDING. A type the fabric has no phase
  /// of is kept for nothing. Refused (reported) for a value that is not a phase type, a solver type
  /// that does not exist, a stiffness outside 0 to 1, or a stretch limit below 1.
  virtual void setPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType,
                                    const PxClothPhaseSolverConfig& config) = 0;
  /// The configuration of `phaseType`; for a type that is not a phase type, an eINVALID one.
  virtual PxClothPhaseSolverConfig getPhaseSolverConfig(PxClothFabricPhaseType::Enum phaseType) const = 0;

 protected:
  ~PxCloth() override = default;
};

}  // namespace physx
