#pragma once
/// A hinge: actor 1's frame turns relative to actor 0's about their common x axis only.

#include <extensions/PxJoint.h>
#include <extensions/PxJointLimit.h>
#include <foundation/PxFlags.h>

namespace physx {

class PxPhysics;

struct PxRevoluteJointFlag {
  enum Enum {
    eLIMIT_ENABLED = (1 << 0)  ///< hold the turn inside the limit pair
  };
};
typedef PxFlags<PxRevoluteJointFlag::Enum, PxU16> PxRevoluteJointFlags;
PX_FLAGS_OPERATORS(PxRevoluteJointFlag::Enum, PxU16)

class PxRevoluteJoint : public PxJoint {
 public:
  /// The turn's range, radians, within -2 pi to 2 pi (the lower -pi/2, the upper pi/2 until set).
  /// Refused (reported) when not valid.
  virtual void setLimit(const PxJointLimitPair& limit) = 0;
  virtual PxJointLimitPair getLimit() const = 0;

  virtual void setRevoluteJointFlags(PxRevoluteJointFlags flags) = 0;
  virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
  virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;

 protected:
  PxRevoluteJoint() = default;
};

/// A revolute joint without limit; the same rules as PxD6JointCreate.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1);

}  // namespace physx
