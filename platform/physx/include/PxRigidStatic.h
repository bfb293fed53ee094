#pragma once
/// A rigid actor that never moves by simulation (ground, terrain). Made by
/// PxPhysics::createRigidStatic.

#include <PxRigidActor.h>

namespace physx {

class PxRigidStatic : public PxRigidActor {
 protected:
  PxRigidStatic() = default;
};

}  // namespace physx
