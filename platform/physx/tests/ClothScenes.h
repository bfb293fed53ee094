#pragma once
// Cloth set-ups shared by the physics stand-in's tests, its benchmark and the host program's cloth
// probe, through the SDK's interface alone: square grids, their fabrics, measures of a draped cloth,
// and the drape of a square over a bar that the probe plays in the host and the tests play here.

#include <PxPhysicsAPI.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace physxtest {

using namespace physx;

/// A square of n x n points, `size` on a side, flat at height `centre.y`, centred on `centre`:
/// point (i, j) is i along x and j along z, index i + n j; two triangles per cell, split along the
/// diagonal from (i, j) to (i + 1, j + 1).
struct ClothGrid {
  PxU32 n = 0;
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles;

  PxU32 index(PxU32 i, PxU32 j) const { return i + n * j; }
};

inline ClothGrid squareGrid(PxU32 n, PxReal size, const PxVec3& centre) {
  ClothGrid grid;
  grid.n = n;
  const PxReal spacing = size / static_cast<PxReal>(n - 1);
  for (PxU32 j = 0; j < n; ++j)
    for (PxU32 i = 0; i < n; ++i)
      grid.points.emplace_back(centre.x - 0.5f * size + spacing * static_cast<PxReal>(i), centre.y,
                               centre.z - 0.5f * size + spacing * static_cast<PxReal>(j));
  for (PxU32 j = 0; j + 1 < n; ++j) {
    for (PxU32 i = 0; i + 1 < n; ++i) {
      const PxU32 a = grid.index(i, j), b = grid.index(i + 1, j), c = grid.index(i + 1, j + 1),
                  d = grid.index(i, j + 1);
      grid.triangles.insert(grid.triangles.end(), {a, b, c, a, c, d});
    }
  }
  return grid;
}

/// A mesh descriptor over the caller's points and 32-bit triangles (three indices each).
inline PxClothMeshDesc clothMeshDesc(const std::vector<PxVec3>& points, const std::vector<PxU32>& triangles) {
  PxClothMeshDesc desc;
  desc.points.count = static_cast<PxU32>(points.size());
  desc.points.stride = sizeof(PxVec3);
  desc.points.data = points.data();
  desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
  desc.triangles.stride = 3 * sizeof(PxU32);
  desc.triangles.data = triangles.empty() ? nullptr : triangles.data();
  return desc;
}

inline PxClothMeshDesc clothMeshDesc(const ClothGrid& grid) {
  return clothMeshDesc(grid.points, grid.triangles);
}

/// Collision data over the caller's spheres and pair indices (two per capsule).
inline PxClothCollisionData collisionData(const PxClothCollisionSphere* spheres, PxU32 sphereCount,
                                          const PxU32* pairs = nullptr, PxU32 capsuleCount = 0) {
  PxClothCollisionData data;
  data.numSpheres = sphereCount;
  data.spheres = spheres;
  data.numPairs = capsuleCount;
  data.pairIndexBuffer = pairs;
  return data;
}

/// Cooks the grid with gravity (0, -9.8, 0), as the plug-in cooks its cloths, and makes the fabric;
/// null when either refuses.
inline PxClothFabric* cookFabric(PxCooking& cooking, PxPhysics& physics, const ClothGrid& grid,
                                 const PxVec3& gravity = PxVec3(0.0f, -9.8f, 0.0f)) {
  PxDefaultMemoryOutputStream out;
  if (!cooking.cookClothFabric(clothMeshDesc(grid), gravity, out)) return nullptr;
  PxDefaultMemoryInputData in(out.getData(), out.getSize());
  return physics.createClothFabric(in);
}

/// The grid's points as particles of inverse weight 1.
inline std::vector<PxClothParticle> particlesOf(const ClothGrid& grid) {
  std::vector<PxClothParticle> particles;
  for (const PxVec3& p : grid.points) particles.emplace_back(p, 1.0f);
  return particles;
}

/// The particles as they stand now (a locked read).
inline std::vector<PxClothParticle> readParticles(const PxCloth& cloth) {
  std::vector<PxClothParticle> out;
  PxClothParticleData* data = cloth.lockParticleData();
  if (data == nullptr) return out;
  out.assign(data->particles, data->particles + cloth.getNbParticles());
  data->unlock();
  return out;
}

/// The mean of |length - rest| / rest over the grid's mesh edges (its rows and columns).
inline double meanEdgeStrain(const ClothGrid& grid, const std::vector<PxClothParticle>& particles) {
  double sum = 0.0;
  int edges = 0;
  const PxReal rest = (grid.points[1] - grid.points[0]).magnitude();
  for (PxU32 j = 0; j < grid.n; ++j) {
    for (PxU32 i = 0; i < grid.n; ++i) {
      const PxVec3& p = particles[grid.index(i, j)].pos;
      if (i + 1 < grid.n) {
        sum += std::fabs((particles[grid.index(i + 1, j)].pos - p).magnitude() - rest) / rest;
        ++edges;
      }
      if (j + 1 < grid.n) {
        sum += std::fabs((particles[grid.index(i, j + 1)].pos - p).magnitude() - rest) / rest;
        ++edges;
      }
    }
  }
  return edges > 0 ? sum / edges : 0.0;
}

inline PxReal lowestPoint(const std::vector<PxClothParticle>& particles) {
  PxReal lowest = particles.empty() ? 0.0f : particles[0].pos.y;
  for (const PxClothParticle& p : particles) lowest = std::min(lowest, p.pos.y);
  return lowest;
}

/// The distance from `x` to the segment from `a` to `b`.
inline PxReal distanceToSegment(const PxVec3& x, const PxVec3& a, const PxVec3& b) {
  const PxVec3 axis = b - a;
  const PxReal t = std::min(1.0f, std::max(0.0f, (x - a).dot(axis) / axis.magnitudeSquared()));
  return (x - (a + axis * t)).magnitude();
}

/// A 20 x 20 square of side 2 dropped from height 1 onto a bar: the capsule joining spheres at
/// (-1, 0, 0) and (1, 0, 0) of radius 0.5. Stretch stiffness 1 and friction 0.5 (without friction
/// a cloth balanced on a bar slides off one side), the rest as made; one frame is one step of 1/24 s
/// at solver frequency 120.
struct BarDrape {
  static constexpr PxU32 kSide = 20;
  static constexpr PxReal kFrame = 1.0f / 24.0f;
  static constexpr PxReal kRadius = 0.5f;
  static PxVec3 barEnd(int k) { return PxVec3(k == 0 ? -1.0f : 1.0f, 0.0f, 0.0f); }
  /// The bar as collision data: two spheres and the capsule between them.
  static PxClothCollisionData barCollision() {
    static const PxClothCollisionSphere spheres[2] = {{barEnd(0), kRadius}, {barEnd(1), kRadius}};
    static const PxU32 pair[2] = {0, 1};
    return collisionData(spheres, 2, pair, 1);
  }

  ClothGrid grid = squareGrid(kSide, 2.0f, PxVec3(0.0f, 1.0f, 0.0f));
  PxClothFabric* fabric = nullptr;
  PxCloth* cloth = nullptr;

  /// Makes the fabric and the cloth and puts the cloth into `scene`; false when a call refused.
  bool build(PxCooking& cooking, PxPhysics& physics, PxScene& scene) {
    fabric = cookFabric(cooking, physics, grid);
    if (fabric == nullptr) return false;
    const std::vector<PxClothParticle> particles = particlesOf(grid);
    cloth = physics.createCloth(PxTransform(), *fabric, particles.data(), barCollision(), PxClothFlags());
    if (cloth == nullptr) return false;
    cloth->setSolverFrequency(120.0f);
    cloth->setFrictionCoefficient(0.5f);
    for (PxClothFabricPhaseType::Enum type :
         {PxClothFabricPhaseType::eSTRETCHING, PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL}) {
      PxClothPhaseSolverConfig config = cloth->getPhaseSolverConfig(type);
      config.stiffness = 1.0f;
      cloth->setPhaseSolverConfig(type, config);
    }
    scene.addActor(*cloth);
    return true;
  }

  static void frame(PxScene& scene) {
    scene.simulate(kFrame);
    scene.fetchResults(true);
  }

  void release() {
    if (cloth != nullptr) cloth->release();
    if (fabric != nullptr) fabric->release();
    cloth = nullptr;
    fabric = nullptr;
  }
};

}  // namespace physxtest
