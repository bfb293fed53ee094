#include "Internal.h"

#include <PxPhysicsVersion.h>
#include <extensions/PxDefaultErrorCallback.h>
#include <physxstub/Stub.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace physx {
namespace stub {
namespace {

std::atomic<FoundationImpl*> gFoundation{nullptr};
std::atomic<int> gLiveObjects{0};
std::atomic<PxU64> gShapeSerial{0};

// The harness's armed failures and the release record; tests may run SDK work on other threads.
std::mutex gStubMutex;
std::map<std::string, int> gArmedFailures;
std::vector<std::string> gReleaseLog;

const char* const kFailableCalls[] = {
    "PxCreateFoundation", "PxCreateBasePhysics",          "PxCreatePhysics",
    "PxInitExtensions",   "PxDefaultCpuDispatcherCreate", "PxPhysics::createScene"};

}  // namespace

FoundationImpl* currentFoundation() {
  return gFoundation.load();
}

void report(PxErrorCode::Enum code, const char* message, const char* file, int line) {
  if (FoundationImpl* foundation = gFoundation.load()) {
    foundation->getErrorCallback().reportError(code, message, file, line);
  } else {
    PxDefaultErrorCallback().reportError(code, message, file, line);
  }
}

void reportCall(PxErrorCode::Enum code, const char* call, const char* problem, const char* file, int line) {
  char text[320];
  std::snprintf(text, sizeof text, "%s: %s", call, problem);
  report(code, text, file, line);
}

bool consumeFailure(const char* call) {
  std::lock_guard<std::mutex> lock(gStubMutex);
  auto it = gArmedFailures.find(call);
  if (it == gArmedFailures.end()) return false;
  if (--it->second == 0) gArmedFailures.erase(it);
  return true;
}

void noteCreated() {
  ++gLiveObjects;
}

void noteReleased(const char* className) {
  --gLiveObjects;
  std::lock_guard<std::mutex> lock(gStubMutex);
  gReleaseLog.emplace_back(className);
}

void noteDestroyed() {
  --gLiveObjects;
}

PxU64 nextShapeSerial() {
  return ++gShapeSerial;
}

void FoundationImpl::release() {
  if (dependents_.load() > 0) {
    PXSTUB_REPORT(eINVALID_OPERATION,
                  "PxFoundation::release: objects built on the foundation are still alive; release the "
                  "physics object and the CPU dispatchers first");
    return;
  }
  gFoundation.store(nullptr);
  noteReleased("PxFoundation");
  PxAllocatorCallback& allocator = allocator_;
  destroyIn(allocator, this);
}

}  // namespace stub
}  // namespace physx

using physx::stub::FoundationImpl;

physx::PxFoundation* PxCreateFoundation(physx::PxU32 version, physx::PxAllocatorCallback& allocator,
                                        physx::PxErrorCallback& errorCallback) {
  if (physx::stub::consumeFailure("PxCreateFoundation")) return nullptr;
  if (version != PX_PHYSICS_VERSION) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "PxCreateFoundation: wrong version: the SDK is 0x%08x, the caller asked for 0x%08x",
                  static_cast<unsigned>(PX_PHYSICS_VERSION), static_cast<unsigned>(version));
    errorCallback.reportError(physx::PxErrorCode::eINVALID_PARAMETER, text, __FILE__, __LINE__);
    return nullptr;
  }
  if (physx::stub::currentFoundation() != nullptr) {
    errorCallback.reportError(physx::PxErrorCode::eINVALID_OPERATION,
                              "PxCreateFoundation: a foundation exists already; a process has only one",
                              __FILE__, __LINE__);
    return nullptr;
  }
  FoundationImpl* foundation =
      physx::stub::createIn<FoundationImpl>(allocator, "PxFoundation", allocator, errorCallback);
  if (foundation == nullptr) {
    errorCallback.reportError(physx::PxErrorCode::eOUT_OF_MEMORY, "PxCreateFoundation: no memory", __FILE__,
                              __LINE__);
    return nullptr;
  }
  physx::stub::gFoundation.store(foundation);
  physx::stub::noteCreated();
  return foundation;
}

namespace physxstub {

bool failNext(const std::string& call) {
  for (const char* known : physx::stub::kFailableCalls) {
    if (call == known) {
      std::lock_guard<std::mutex> lock(physx::stub::gStubMutex);
      ++physx::stub::gArmedFailures[call];
      return true;
    }
  }
  return false;
}

void clearFailures() {
  std::lock_guard<std::mutex> lock(physx::stub::gStubMutex);
  physx::stub::gArmedFailures.clear();
}

std::vector<std::string> takeReleaseLog() {
  std::lock_guard<std::mutex> lock(physx::stub::gStubMutex);
  std::vector<std::string> log;
  log.swap(physx::stub::gReleaseLog);
  return log;
}

int liveObjectCount() {
  return physx::stub::gLiveObjects.load();
}

}  // namespace physxstub
