#pragma once
// Cloth fabrics: the constraints the cooker derives from a mesh, their stream format (written by
// the cooker, read by the physics object), and the fabric object that cloths share.

#include "Internal.h"

#include <cloth/PxClothFabric.h>
#include <foundation/PxIO.h>
#include <foundation/PxVec3.h>

#include <vector>

namespace physx {
namespace stub {

/// One distance constraint: two particles and the length between them at rest.
struct DistanceConstraint {
  PxU32 first;
  PxU32 second;
  PxReal restLength;
};

/// What a fabric holds: its particle count and its constraints, grouped into phases in solver order.
struct FabricData {
  struct Phase {
    PxU32 type;  // a PxClothFabricPhaseType value, kept as an integer as the stream holds it
    PxU32 end;   // one past the phase's last constraint
  };
  PxU32 particleCount = 0;
  std::vector<Phase> phases;
  std::vector<DistanceConstraint> constraints;
};

/// Whether `value` names a fabric phase type (1, 2, 4 or 6).
bool isPhaseType(PxU32 value);

/// Derives the fabric of a mesh whose triangles (three indices each, every index below the point
/// count, none repeated within a triangle, each with an area) are given, with `gravity` not zero:
/// stretching along and across gravity from the edges, shearing from the quads' diagonals, bending
/// across the other inner edges (see PxCooking::cookClothFabric).
void deriveFabric(const std::vector<PxVec3>& points, const std::vector<PxU32>& triangles,
                  const PxVec3& gravity, FabricData& out);

/// Writes `data` as a cooked fabric stream; false when the stream takes less than it is given.
bool writeCookedFabric(const FabricData& data, PxOutputStream& stream);
/// Reads a cooked fabric stream into `data`; on failure answers false with `problem` set. Checks the
/// header, the counts, the phases, every index and every rest length, and allocates only as data
/// arrives.
bool readCookedFabric(PxInputStream& stream, FabricData& data, const char*& problem);

class FabricImpl final : public PxClothFabric, public Owned {
 public:
  FabricImpl(PhysicsImpl& physics, FabricData data);

  void release() override;
  PxU32 getNbParticles() const override { return data_.particleCount; }
  PxU32 getNbPhases() const override { return static_cast<PxU32>(data_.phases.size()); }
  PxClothFabricPhaseType::Enum getPhaseType(PxU32 phaseIndex) const override;
  PxU32 getPhases(PxU32* userBuffer, PxU32 bufferSize) const override;
  PxU32 getNbRestvalues() const override { return static_cast<PxU32>(data_.constraints.size()); }
  PxU32 getRestvalues(PxReal* userBuffer, PxU32 bufferSize) const override;
  PxU32 getNbParticleIndices() const override { return 2 * static_cast<PxU32>(data_.constraints.size()); }
  PxU32 getParticleIndices(PxU32* userBuffer, PxU32 bufferSize) const override;
  PxU32 getReferenceCount() const override { return 1 + users_; }

  void destroyWithPhysics() override;

  const FabricData& data() const { return data_; }
  /// A cloth starts or stops using the fabric (main thread).
  void addUser() { ++users_; }
  void removeUser() { --users_; }

 private:
  FabricData data_;
  PxU32 users_ = 0;
};

/// Reads a cooked stream and makes the fabric (PxPhysics::createClothFabric); null (reported) when
/// it is refused.
PxClothFabric* createFabricIn(PhysicsImpl& physics, PxInputStream& stream);

/// The live fabric of ours behind `fabric`, or null.
FabricImpl* liveFabric(const PxClothFabric* fabric);

}  // namespace stub
}  // namespace physx
