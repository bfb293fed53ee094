#pragma once
/// Limits of joint motions. Limits here are hard: `restitution`, `spring` and `damping` are kept
/// and read back, and a limit is held as if they were zero.

#include <foundation/PxSimpleTypes.h>

#include <algorithm>
#include <cmath>

namespace physx {

class PxJointLimitParameters {
 public:
  PxJointLimitParameters() : restitution(0.0f), spring(0.0f), damping(0.0f), contactDistance(0.0f) {}
  bool isValid() const {
    return std::isfinite(restitution) && restitution >= 0.0f && restitution <= 1.0f &&
           std::isfinite(spring) && spring >= 0.0f && std::isfinite(damping) && damping >= 0.0f &&
           std::isfinite(contactDistance) && contactDistance >= 0.0f;
  }

  PxReal restitution;
  PxReal spring;
  PxReal damping;
  /// How far from the limit the solver starts to watch it.
  PxReal contactDistance;
};

/// A distance limit.
class PxJointLimit : public PxJointLimitParameters {
 public:
  /// A contact distance of -1 takes 0.01.
  explicit PxJointLimit(PxReal limit, PxReal contactDist = -1.0f) : value(limit) {
    contactDistance = contactDist == -1.0f ? 0.01f : contactDist;
  }
  bool isValid() const { return PxJointLimitParameters::isValid() && std::isfinite(value) && value >= 0.0f; }

  PxReal value;
};

/// An angle range, radians, lower below upper.
class PxJointLimitPair : public PxJointLimitParameters {
 public:
  /// A contact distance of -1 takes the smaller of 0.1 and 0.49 times the range.
  PxJointLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist = -1.0f)
      : upper(upperLimit), lower(lowerLimit) {
    contactDistance = contactDist == -1.0f ? std::min(0.1f, 0.49f * (upperLimit - lowerLimit)) : contactDist;
  }
  bool isValid() const {
    return PxJointLimitParameters::isValid() && std::isfinite(upper) && std::isfinite(lower) &&
           upper >= lower;
  }

  PxReal upper;
  PxReal lower;
};

/// An elliptical cone about the joint's x axis: `yAngle` the largest turn about y, `zAngle` about
/// z, radians, each above 0 and below pi.
class PxJointLimitCone : public PxJointLimitParameters {
 public:
  /// A contact distance of -1 takes the smaller of 0.1 and 0.49 times the smaller angle.
  PxJointLimitCone(PxReal yLimitAngle, PxReal zLimitAngle, PxReal contactDist = -1.0f)
      : yAngle(yLimitAngle), zAngle(zLimitAngle) {
    contactDistance =
        contactDist == -1.0f ? std::min(0.1f, 0.49f * std::min(yLimitAngle, zLimitAngle)) : contactDist;
  }
  bool isValid() const {
    const PxReal pi = 3.14159265358979f;
    return PxJointLimitParameters::isValid() && std::isfinite(yAngle) && std::isfinite(zAngle) &&
           yAngle > 0.0f && zAngle > 0.0f && yAngle < pi && zAngle < pi;
  }

  PxReal yAngle;
  PxReal zAngle;
};

}  // namespace physx
