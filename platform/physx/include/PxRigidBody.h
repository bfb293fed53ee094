#pragma once
/// A rigid actor with mass: its mass, inertia and centre of mass, its velocities and the forces on it.

#include <PxRigidActor.h>
#include <foundation/PxVec3.h>

namespace physx {

struct PxForceMode {
  enum Enum {
    eFORCE,            ///< a force (mass x length / time^2), acting over the next step
    eIMPULSE,          ///< an impulse (mass x length / time), changing the velocity by impulse / mass at once
    eVELOCITY_CHANGE,  ///< a velocity change, applied at once whatever the mass
    eACCELERATION      ///< an acceleration, acting over the next step whatever the mass
  };
};

class PxRigidBody : public PxRigidActor {
 public:
  /// The centre of mass frame (position and principal axes of inertia) in the actor's frame.
  /// Identity until set or computed (PxRigidBodyExt::updateMassAndInertia).
  virtual void setCMassLocalPose(const PxTransform& pose) = 0;
  virtual PxTransform getCMassLocalPose() const = 0;
  /// Mass, positive and finite; 1 until set.
  virtual void setMass(PxReal mass) = 0;
  virtual PxReal getMass() const = 0;
  /// Inertia about the principal axes, each component zero or positive and finite; (1, 1, 1) until
  /// set. A zero component makes the body unable to turn about that axis.
  virtual void setMassSpaceInertiaTensor(const PxVec3& m) = 0;
  virtual PxVec3 getMassSpaceInertiaTensor() const = 0;

  /// Velocity of the centre of mass, world space, length per second.
  virtual PxVec3 getLinearVelocity() const = 0;
  /// Ignored for a kinematic actor, which moves only by its targets. Refused (reported) when not
  /// finite or while the scene steps.
  virtual void setLinearVelocity(const PxVec3& linVel, bool autowake = true) = 0;
  /// Radians per second about world axes.
  virtual PxVec3 getAngularVelocity() const = 0;
  virtual void setAngularVelocity(const PxVec3& angVel, bool autowake = true) = 0;

  /// Pushes the centre of mass (see PxForceMode). The actor must be in a scene and not kinematic;
  /// otherwise, or for a force that is not finite, or while the scene steps, the call is reported
  /// and ignored. A sleeping actor wakes when `autowake`.
  virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE,
                        bool autowake = true) = 0;

 protected:
  PxRigidBody() = default;
};

}  // namespace physx
