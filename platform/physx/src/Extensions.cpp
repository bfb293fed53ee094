#include "Internal.h"

#include <extensions/PxExtensionsAPI.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace physx {
namespace stub {
namespace {

PxPhysics* gExtensionsPhysics = nullptr;

constexpr PxU32 kGroupCount = 32;

// Process-wide, as the extensions keep it: it outlives every SDK object. Atomic because the shader
// runs on a dispatcher thread, pair after pair, while the main thread may switch groups.
struct GroupTable {
  std::array<std::array<std::atomic<bool>, kGroupCount>, kGroupCount> collides;
  GroupTable() {
    for (auto& row : collides)
      for (auto& pair : row) pair.store(true);
  }
};

GroupTable& groupTable() {
  static GroupTable table;
  return table;
}

const char* kindName(PxErrorCode::Enum code) {
  switch (code) {
    case PxErrorCode::eDEBUG_INFO:
      return "info";
    case PxErrorCode::eDEBUG_WARNING:
      return "warning";
    case PxErrorCode::eINVALID_PARAMETER:
      return "invalid parameter";
    case PxErrorCode::eINVALID_OPERATION:
      return "invalid operation";
    case PxErrorCode::eOUT_OF_MEMORY:
      return "out of memory";
    case PxErrorCode::eINTERNAL_ERROR:
      return "internal error";
    case PxErrorCode::eABORT:
      return "abort";
    case PxErrorCode::ePERF_WARNING:
      return "performance warning";
    default:
      return "error";
  }
}

}  // namespace

PxPhysics* extensionsPhysics() {
  return gExtensionsPhysics;
}

}  // namespace stub

void* PxDefaultAllocator::allocate(std::size_t size, const char*, const char*, int) {
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = size == 0 ? 16 : (size + 15) / 16 * 16;
  return std::aligned_alloc(16, rounded);
}

void PxDefaultAllocator::deallocate(void* ptr) {
  std::free(ptr);
}

void PxDefaultErrorCallback::reportError(PxErrorCode::Enum code, const char* message, const char* file,
                                         int line) {
  std::fprintf(stderr, "PhysX %s: %s (%s:%d)\n", stub::kindName(code), message, file, line);
}

bool PxInitExtensions(PxPhysics& physics) {
  if (stub::consumeFailure("PxInitExtensions")) return false;
  if (stub::gExtensionsPhysics != nullptr && stub::gExtensionsPhysics != &physics) {
    PXSTUB_REPORT(eINVALID_OPERATION, "PxInitExtensions: the extensions are open on another physics object");
    return false;
  }
  stub::gExtensionsPhysics = &physics;
  return true;
}

void PxCloseExtensions() {
  stub::gExtensionsPhysics = nullptr;
}

namespace {

bool validGroups(PxU16 group1, PxU16 group2, const char* call) {
  if (group1 < stub::kGroupCount && group2 < stub::kGroupCount) return true;
  char text[120];
  std::snprintf(text, sizeof text, "%s: groups are 0 to 31, not %u and %u", call, unsigned(group1),
                unsigned(group2));
  stub::report(PxErrorCode::eINVALID_PARAMETER, text, __FILE__, __LINE__);
  return false;
}

}  // namespace

void PxSetGroupCollisionFlag(PxU16 group1, PxU16 group2, bool enable) {
  if (!validGroups(group1, group2, "PxSetGroupCollisionFlag")) return;
  stub::GroupTable& table = stub::groupTable();
  table.collides[group1][group2].store(enable);
  table.collides[group2][group1].store(enable);
}

bool PxGetGroupCollisionFlag(PxU16 group1, PxU16 group2) {
  if (!validGroups(group1, group2, "PxGetGroupCollisionFlag")) return false;
  return stub::groupTable().collides[group1][group2].load();
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes, PxFilterData filterData0,
                                              PxFilterObjectAttributes, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void*, PxU32) {
  const PxU32 group0 = filterData0.word0;
  const PxU32 group1 = filterData1.word0;
  if (group0 < stub::kGroupCount && group1 < stub::kGroupCount) {
    if (!stub::groupTable().collides[group0][group1].load()) return PxFilterFlag::eSUPPRESS;
  }
  pairFlags = PxPairFlag::eCONTACT_DEFAULT;
  return PxFilterFlag::eDEFAULT;
}

}  // namespace physx
