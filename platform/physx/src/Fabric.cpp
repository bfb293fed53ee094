#include "Fabric.h"

#include "Mesh.h"
#include "Physics.h"

#include <PxPhysicsVersion.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <utility>

namespace physx {
namespace stub {
namespace {

constexpr PxU32 kFabricKind = 0x42414643;  // "CFAB"
// Bounds a damaged stream cannot talk the reader past.
constexpr PxU32 kMaxParticles = 1u << 24;
constexpr PxU32 kMaxConstraints = 1u << 26;
constexpr PxU32 kMaxPhases = 16;

// An edge is a quad's diagonal when it is longer than both other edges of each triangle beside it
// by more than this ratio of squared lengths; equilateral meshes then have no diagonals at all.
constexpr PxReal kDiagonalMargin = 1.001f;
// Edges within 45 degrees of gravity stretch along it.
constexpr PxReal kVerticalCosine = 0.70710678f;

struct Header {
  PxU32 kind;
  PxU32 version;
  PxU32 particleCount;
  PxU32 phaseCount;
  PxU32 constraintCount;
};

// A triangle's side: its two corners (lower index first), the triangle, and the corner opposite.
struct Side {
  PxU32 low, high;
  PxU32 triangle;
  PxU32 opposite;
  bool operator<(const Side& other) const {
    if (low != other.low) return low < other.low;
    if (high != other.high) return high < other.high;
    return triangle < other.triangle;
  }
};

PxReal squaredLength(const std::vector<PxVec3>& points, PxU32 a, PxU32 b) {
  return (points[b] - points[a]).magnitudeSquared();
}

// Whether side (a, b) of the triangle with opposite corner c is longer than its two other sides.
bool longestSide(const std::vector<PxVec3>& points, PxU32 a, PxU32 b, PxU32 c) {
  const PxReal side = squaredLength(points, a, b);
  return side > kDiagonalMargin * squaredLength(points, a, c) &&
         side > kDiagonalMargin * squaredLength(points, b, c);
}

}  // namespace

bool isPhaseType(PxU32 value) {
  return value == PxClothFabricPhaseType::eSTRETCHING ||
         value == PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL ||
         value == PxClothFabricPhaseType::eSHEARING || value == PxClothFabricPhaseType::eBENDING;
}

void deriveFabric(const std::vector<PxVec3>& points, const std::vector<PxU32>& triangles,
                  const PxVec3& gravity, FabricData& out) {
  // Every side of every triangle, sorted so that the sides of one edge sit together, in an order
  // that depends on the mesh alone.
  std::vector<Side> sides;
  sides.reserve(triangles.size());
  for (PxU32 t = 0; t < triangles.size() / 3; ++t) {
    const PxU32* corner = &triangles[3 * t];
    for (int k = 0; k < 3; ++k) {
      const PxU32 a = corner[k], b = corner[(k + 1) % 3], c = corner[(k + 2) % 3];
      sides.push_back({std::min(a, b), std::max(a, b), t, c});
    }
  }
  std::sort(sides.begin(), sides.end());

  const PxVec3 down = gravity.getNormalized();
  std::vector<std::pair<PxU32, PxU32>> vertical, horizontal, shearing, bending;
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t end = i + 1;
    while (end < sides.size() && sides[end].low == sides[i].low && sides[end].high == sides[i].high) ++end;
    const PxU32 a = sides[i].low, b = sides[i].high;
    bool diagonal = false;
    if (end - i == 2) {
      const PxU32 c = sides[i].opposite, d = sides[i + 1].opposite;
      diagonal = c != d && longestSide(points, a, b, c) && longestSide(points, a, b, d);
      if (diagonal) {
        shearing.emplace_back(a, b);
        shearing.emplace_back(std::min(c, d), std::max(c, d));
      } else if (c != d) {
        bending.emplace_back(std::min(c, d), std::max(c, d));
      }
    }
    if (!diagonal) {
      const PxVec3 along = (points[b] - points[a]).getNormalized();
      (std::fabs(along.dot(down)) >= kVerticalCosine ? vertical : horizontal).emplace_back(a, b);
    }
    i = end;
  }

  // A pair of particles is constrained once, by the first phase that names it.
  out.particleCount = static_cast<PxU32>(points.size());
  out.phases.clear();
  out.constraints.clear();
  std::set<std::pair<PxU32, PxU32>> taken;
  const std::pair<PxClothFabricPhaseType::Enum, const std::vector<std::pair<PxU32, PxU32>>*> byType[] = {
      {PxClothFabricPhaseType::eSTRETCHING, &vertical},
      {PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL, &horizontal},
      {PxClothFabricPhaseType::eSHEARING, &shearing},
      {PxClothFabricPhaseType::eBENDING, &bending}};
  for (const auto& [type, pairs] : byType) {
    for (const auto& pair : *pairs) {
      if (!taken.insert(pair).second) continue;
      out.constraints.push_back(
          {pair.first, pair.second, std::sqrt(squaredLength(points, pair.first, pair.second))});
    }
    const PxU32 end = static_cast<PxU32>(out.constraints.size());
    if (out.phases.empty() ? end > 0 : end > out.phases.back().end)
      out.phases.push_back({static_cast<PxU32>(type), end});
  }
}

bool writeCookedFabric(const FabricData& data, PxOutputStream& stream) {
  const Header header{kFabricKind, static_cast<PxU32>(PX_PHYSICS_VERSION), data.particleCount,
                      static_cast<PxU32>(data.phases.size()), static_cast<PxU32>(data.constraints.size())};
  const PxU32 phaseBytes = static_cast<PxU32>(data.phases.size() * sizeof(FabricData::Phase));
  const PxU32 constraintBytes = static_cast<PxU32>(data.constraints.size() * sizeof(DistanceConstraint));
  return stream.write(&header, sizeof header) == sizeof header &&
         stream.write(data.phases.data(), phaseBytes) == phaseBytes &&
         stream.write(data.constraints.data(), constraintBytes) == constraintBytes;
}

bool readCookedFabric(PxInputStream& stream, FabricData& data, const char*& problem) {
  static_assert(sizeof(FabricData::Phase) == 8 && sizeof(DistanceConstraint) == 12, "the stream's layout");
  Header header{};
  if (stream.read(&header, sizeof header) != sizeof header) {
    problem = "the stream ends before its header";
    return false;
  }
  if (header.kind != kFabricKind) {
    problem = "the stream holds another kind of cooked data";
    return false;
  }
  if (header.version != static_cast<PxU32>(PX_PHYSICS_VERSION)) {
    problem = "the stream was cooked for another SDK version";
    return false;
  }
  if (header.particleCount < 1 || header.particleCount > kMaxParticles || header.phaseCount > kMaxPhases ||
      header.constraintCount > kMaxConstraints) {
    problem = "the stream's counts are out of range";
    return false;
  }
  if (!readStreamArray(stream, header.phaseCount, data.phases) ||
      !readStreamArray(stream, header.constraintCount, data.constraints)) {
    problem = "the stream ends before its data";
    return false;
  }
  PxU32 start = 0;
  for (const FabricData::Phase& phase : data.phases) {
    if (!isPhaseType(phase.type) || phase.end < start || phase.end > header.constraintCount) {
      problem = "the stream holds a phase of no known type or out of order";
      return false;
    }
    start = phase.end;
  }
  if (start != header.constraintCount) {
    problem = "the stream holds constraints outside its phases";
    return false;
  }
  for (const DistanceConstraint& c : data.constraints) {
    if (c.first >= header.particleCount || c.second >= header.particleCount || c.first == c.second) {
      problem = "the stream holds a particle index out of range";
      return false;
    }
    if (!std::isfinite(c.restLength) || c.restLength < 0.0f) {
      problem = "the stream holds a rest length that is negative or not finite";
      return false;
    }
  }
  data.particleCount = header.particleCount;
  return true;
}

FabricImpl::FabricImpl(PhysicsImpl& physics, FabricData data)
    : Owned(physics, kClothFabric), data_(std::move(data)) {
  registerOwned(static_cast<const PxClothFabric*>(this), *this);
}

void FabricImpl::release() {
  if (users_ > 0) {
    PXSTUB_REFUSE(eINVALID_OPERATION, "PxClothFabric::release",
                  "cloths still use the fabric; release them first");
    return;
  }
  destroyWithPhysics();
}

void FabricImpl::destroyWithPhysics() {
  destroyRegistered(static_cast<const PxClothFabric*>(this));
}

PxClothFabricPhaseType::Enum FabricImpl::getPhaseType(PxU32 phaseIndex) const {
  return phaseIndex < data_.phases.size()
             ? static_cast<PxClothFabricPhaseType::Enum>(data_.phases[phaseIndex].type)
             : PxClothFabricPhaseType::eINVALID;
}

PxU32 FabricImpl::getPhases(PxU32* userBuffer, PxU32 bufferSize) const {
  if (userBuffer == nullptr) return 0;
  const PxU32 n = std::min(bufferSize, getNbPhases());
  for (PxU32 i = 0; i < n; ++i) userBuffer[i] = data_.phases[i].end;
  return n;
}

PxU32 FabricImpl::getRestvalues(PxReal* userBuffer, PxU32 bufferSize) const {
  if (userBuffer == nullptr) return 0;
  const PxU32 n = std::min(bufferSize, getNbRestvalues());
  for (PxU32 i = 0; i < n; ++i) userBuffer[i] = data_.constraints[i].restLength;
  return n;
}

PxU32 FabricImpl::getParticleIndices(PxU32* userBuffer, PxU32 bufferSize) const {
  if (userBuffer == nullptr) return 0;
  const PxU32 n = std::min(bufferSize, getNbParticleIndices());
  for (PxU32 i = 0; i < n; ++i) {
    const DistanceConstraint& c = data_.constraints[i / 2];
    userBuffer[i] = i % 2 == 0 ? c.first : c.second;
  }
  return n;
}

PxClothFabric* createFabricIn(PhysicsImpl& physics, PxInputStream& stream) {
  const char* call = "PxPhysics::createClothFabric";
  FabricData data;
  const char* problem = nullptr;
  bool read = false;
  try {
    read = readCookedFabric(stream, data, problem);
  } catch (const std::bad_alloc&) {
    problem = "no memory";
  }
  if (!read) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, problem);
    return nullptr;
  }
  FabricImpl* fabric = createIn<FabricImpl>(physics.allocator(), call, physics, std::move(data));
  if (fabric == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
    return nullptr;
  }
  noteCreated();
  return fabric;
}

FabricImpl* liveFabric(const PxClothFabric* fabric) {
  return static_cast<FabricImpl*>(findOwned(fabric, Owned::kClothFabric));
}

}  // namespace stub
}  // namespace physx
