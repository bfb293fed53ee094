#pragma once
/// A cloth fabric: the distance constraints of one cloth mesh, in phases by type, made by
/// PxPhysics::createClothFabric from a stream that PxCooking::cookClothFabric wrote. Any number of
/// cloths share one fabric.

#include <cloth/PxClothFabricTypes.h>
#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxClothFabric {
 public:
  /// Frees the fabric. Refused (reported) while a cloth still uses it: release the cloths first.
  /// The physics object frees a fabric left alive when it goes.
  virtual void release() = 0;

  /// How many particles a cloth made of this fabric has (the mesh's point count).
  virtual PxU32 getNbParticles() const = 0;
  /// Phases in the order the solver takes them: stretching, horizontal stretching, shearing,
  /// bending, each present only when the mesh gave constraints of its type.
  virtual PxU32 getNbPhases() const = 0;
  /// The type of phase `phaseIndex`; eINVALID past the last phase.
  virtual PxClothFabricPhaseType::Enum getPhaseType(PxU32 phaseIndex) const = 0;
  /// Writes, per phase, the index one past its last constraint (phase i runs from where phase i - 1
  /// ends); answers how many it wrote (at most `bufferSize`).
  virtual PxU32 getPhases(PxU32* userBuffer, PxU32 bufferSize) const = 0;
  /// One rest length per constraint.
  virtual PxU32 getNbRestvalues() const = 0;
  virtual PxU32 getRestvalues(PxReal* userBuffer, PxU32 bufferSize) const = 0;
  /// Two particle indices per constraint.
  virtual PxU32 getNbParticleIndices() const = 0;
  virtual PxU32 getParticleIndices(PxU32* userBuffer, PxU32 bufferSize) const = 0;
  /// The application's reference and one per cloth made of it.
  virtual PxU32 getReferenceCount() const = 0;

 protected:
  virtual ~PxClothFabric() = default;
};

}  // namespace physx
