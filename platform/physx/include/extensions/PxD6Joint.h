#pragma once
/// The configurable joint: each of the six motions of actor 1's frame relative to actor 0's is
/// locked, limited or free. Linear motions along x, y, z; twist is the turn about x, swing 1 about
/// y and swing 2 about z. Every motion starts locked.
///
/// Limited swings (both of them) form an elliptical cone about x; twist is then limited by a pair,
/// locked or free. Other mixes hold each limited angle separately, and linear limits per axis.

#include <extensions/PxJoint.h>
#include <extensions/PxJointLimit.h>

namespace physx {

class PxPhysics;

struct PxD6Axis {
  enum Enum { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5, eCOUNT = 6 };
};

struct PxD6Motion {
  enum Enum { eLOCKED, eLIMITED, eFREE };
};

class PxD6Joint : public PxJoint {
 public:
  virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) = 0;
  virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;

  /// The distance limit of limited linear motions. Refused (reported) when not valid.
  virtual void setLinearLimit(const PxJointLimit& limit) = 0;
  virtual PxJointLimit getLinearLimit() const = 0;
  /// The twist range, within -pi to pi. Refused (reported) when not valid.
  virtual void setTwistLimit(const PxJointLimitPair& limit) = 0;
  virtual PxJointLimitPair getTwistLimit() const = 0;
  /// The swing cone. Refused (reported) when not valid.
  virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
  virtual PxJointLimitCone getSwingLimit() const = 0;

 protected:
  PxD6Joint() = default;
};

/// A D6 joint with every motion locked. Either actor may be null (the world), not both, and not the
/// same actor twice. Null (reported) for released or foreign actors, actors in different scenes, or
/// frames that are not finite rigid transforms.
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);

}  // namespace physx
