#pragma once
/// A rigid body that the simulation moves, or, when kinematic, that the application moves by
/// targets and that pushes other bodies without being pushed. Made by PxPhysics::createRigidDynamic.

#include <PxRigidBody.h>
#include <foundation/PxFlags.h>

namespace physx {

struct PxRigidDynamicFlag {
  enum Enum {
    eKINEMATIC = (1 << 0)  ///< moved only by setKinematicTarget and setGlobalPose
  };
};
typedef PxFlags<PxRigidDynamicFlag::Enum, PxU16> PxRigidDynamicFlags;
PX_FLAGS_OPERATORS(PxRigidDynamicFlag::Enum, PxU16)

class PxRigidDynamic : public PxRigidBody {
 public:
  /// Where a kinematic actor is to be at the end of the next step; it moves there during the step
  /// at the velocity that takes it there, pushing dynamic bodies on its way. Without a new target
  /// it stays. Refused (reported) when the actor is not kinematic or not in a scene, the pose is
  /// not a finite rigid transform, or the scene steps.
  virtual void setKinematicTarget(const PxTransform& destination) = 0;
  /// The target set since the last step, when there is one.
  virtual bool getKinematicTarget(PxTransform& target) const = 0;

  /// Turning eKINEMATIC on stops the body where it is; turning it off hands it to the simulation at
  /// rest. Refused (reported) while the scene steps, and turning it off is refused while the actor
  /// has a plane or triangle mesh shape.
  virtual void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) = 0;
  virtual void setRigidDynamicFlags(PxRigidDynamicFlags flags) = 0;
  virtual PxRigidDynamicFlags getRigidDynamicFlags() const = 0;

  /// Whether the simulation has put the body to sleep (it rests until something wakes it). An
  /// actor outside a scene counts as sleeping.
  virtual bool isSleeping() const = 0;
  virtual void wakeUp() = 0;

 protected:
  PxRigidDynamic() = default;
};

}  // namespace physx
