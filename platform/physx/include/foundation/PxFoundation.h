#pragma once
/// The SDK's foundation: the process's one allocator and error callback, on which every other SDK
/// object is built.

#include <foundation/PxAllocatorCallback.h>
#include <foundation/PxErrorCallback.h>
#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxFoundation {
 public:
  /// Destroys the foundation. Refused (reported as an invalid operation, the foundation stays) while
  /// an object built on it (a physics object, a CPU dispatcher) is still alive.
  virtual void release() = 0;
  /// The callbacks given at creation; they must outlive the foundation.
  virtual PxErrorCallback& getErrorCallback() = 0;
  virtual PxAllocatorCallback& getAllocatorCallback() = 0;

 protected:
  virtual ~PxFoundation() = default;
};

}  // namespace physx

/// Creates the process's foundation. `version` must be PX_PHYSICS_VERSION. Returns null (reported to
/// `errorCallback`) on a version mismatch, while another foundation exists, or when there is no memory.
/// The callbacks must outlive the foundation.
physx::PxFoundation* PxCreateFoundation(physx::PxU32 version, physx::PxAllocatorCallback& allocator,
                                        physx::PxErrorCallback& errorCallback);
