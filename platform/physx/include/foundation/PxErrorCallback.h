#pragma once
/// Where the SDK reports errors and warnings. The SDK never stops the program for them: a call that
/// cannot do its work reports here and answers its failure value.

#include <foundation/PxErrors.h>

namespace physx {

class PxErrorCallback {
 public:
  virtual ~PxErrorCallback() = default;
  /// Called on the thread that met the problem; `file` and `line` name the SDK source that reported.
  virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

}  // namespace physx
