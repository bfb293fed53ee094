#pragma once
/// The extensions' error callback: prints each report on standard error as
/// "PhysX <kind>: <message> (<file>:<line>)".

#include <foundation/PxErrorCallback.h>

namespace physx {

class PxDefaultErrorCallback : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

}  // namespace physx
