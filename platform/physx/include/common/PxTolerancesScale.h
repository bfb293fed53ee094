#pragma once
/// The sizes a simulation works at, from which the SDK derives its tolerances: a typical object
/// length (scene units), mass and speed (scene units per second).

#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxTolerancesScale {
 public:
  PxReal length;
  PxReal mass;
  PxReal speed;

  /// Length 1, mass 1000, speed 10.
  PxTolerancesScale() : length(1.0f), mass(1000.0f), speed(10.0f) {}
  /// Every value positive.
  bool isValid() const { return length > 0.0f && mass > 0.0f && speed > 0.0f; }
};

}  // namespace physx
