// Cloth fabrics: what the cooker derives from a mesh (phases by type, rest lengths), meshes it
// refuses, and the streams the physics object refuses.

#include "ClothTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace physxtest;

struct FabricCase {
  const char* name;
  ClothGrid mesh;
  PxVec3 gravity;
  std::vector<PxU32> types;
  std::vector<PxU32> phaseEnds;
  std::vector<PxReal> restLengths;  // one per phase: every constraint of a phase has it
  // The index step between the two particles of each constraint of the first phase (0: mixed).
  PxU32 firstPhaseStep;
};

// Two equilateral triangles sharing an edge: no quad, so no shearing.
ClothGrid rhombus() {
  ClothGrid mesh;
  const PxReal h = std::sqrt(3.0f) / 2.0f;
  mesh.points = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0.5f, 0, h), PxVec3(0.5f, 0, -h)};
  mesh.triangles = {0, 1, 2, 1, 0, 3};
  return mesh;
}

std::vector<FabricCase> fabricCases() {
  const PxReal r2 = std::sqrt(2.0f), r5 = std::sqrt(5.0f), r3 = std::sqrt(3.0f);
  // A 3 x 3 grid of spacing 1 in the x-z plane: 6 edges along x, 6 along z, 8 cell diagonals (two
  // per cell), and 4 inner edges, across each of which two far corners bend (a knight's move).
  return {
      {"gravity along z: the z edges stretch vertically, the x edges horizontally",
       squareGrid(3, 2.0f, PxVec3(0.0f)),
       PxVec3(0.0f, 0.0f, -9.8f),
       {1, 2, 4, 6},
       {6, 12, 20, 24},
       {1.0f, 1.0f, r2, r5},
       3},
      {"gravity along x: the x edges stretch vertically",
       squareGrid(3, 2.0f, PxVec3(0.0f)),
       PxVec3(-1.0f, 0, 0),
       {1, 2, 4, 6},
       {6, 12, 20, 24},
       {1.0f, 1.0f, r2, r5},
       1},
      {"gravity across the plane: every edge stretches horizontally",
       squareGrid(3, 2.0f, PxVec3(0.0f)),
       PxVec3(0.0f, -9.8f, 0.0f),
       {2, 4, 6},
       {12, 20, 24},
       {1.0f, r2, r5},
       0},
      {"two equilateral triangles: five edges and one bend, no shear",
       rhombus(),
       PxVec3(0.0f, -9.8f, 0.0f),
       {2, 6},
       {5, 6},
       {1.0f, r3},
       0},
  };
}

class FabricCooking : public ClothWorld, public ::testing::WithParamInterface<FabricCase> {};

TEST_P(FabricCooking, SortsTheMeshConstraintsIntoPhasesWithTheMeshLengths) {
  const FabricCase& c = GetParam();
  PxClothFabric* fabric = cookFabric(*cooking_, *physics_, c.mesh, c.gravity);
  ASSERT_NE(fabric, nullptr);
  EXPECT_EQ(fabric->getNbParticles(), c.mesh.points.size());
  ASSERT_EQ(fabric->getNbPhases(), c.types.size());
  std::vector<PxU32> ends(c.types.size());
  EXPECT_EQ(fabric->getPhases(ends.data(), static_cast<PxU32>(ends.size())), ends.size());
  EXPECT_EQ(ends, c.phaseEnds);
  for (PxU32 p = 0; p < c.types.size(); ++p) EXPECT_EQ(fabric->getPhaseType(p), c.types[p]) << "phase " << p;
  EXPECT_EQ(fabric->getPhaseType(static_cast<PxU32>(c.types.size())), PxClothFabricPhaseType::eINVALID);

  const PxU32 count = c.phaseEnds.back();
  ASSERT_EQ(fabric->getNbRestvalues(), count);
  ASSERT_EQ(fabric->getNbParticleIndices(), 2 * count);
  std::vector<PxReal> rest(count);
  std::vector<PxU32> indices(2 * count);
  fabric->getRestvalues(rest.data(), count);
  fabric->getParticleIndices(indices.data(), 2 * count);
  PxU32 begin = 0;
  for (std::size_t p = 0; p < c.phaseEnds.size(); ++p) {
    for (PxU32 k = begin; k < c.phaseEnds[p]; ++k) {
      EXPECT_NEAR(rest[k], c.restLengths[p], 1e-6f) << "constraint " << k;
      if (p == 0 && c.firstPhaseStep > 0) {
        EXPECT_EQ(indices[2 * k + 1] - indices[2 * k], c.firstPhaseStep);
      }
    }
    begin = c.phaseEnds[p];
  }
  EXPECT_EQ(fabric->getReferenceCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Meshes, FabricCooking, ::testing::ValuesIn(fabricCases()),
                         [](const ::testing::TestParamInfo<FabricCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

struct RefusedMesh {
  const char* name;
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles;
  PxVec3 gravity;
};

TEST_F(ClothWorld, DegenerateMeshesAndGravityAreRefusedWithNothingWritten) {
  const PxReal nan = std::nanf("");
  const std::vector<PxVec3> line = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(2, 0, 0)};
  const std::vector<PxVec3> corner = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 0, 1)};
  const RefusedMesh cases[] = {
      {"every triangle on a line", line, {0, 1, 2}, PxVec3(0, -9.8f, 0)},
      {"a corner repeated", corner, {0, 1, 1}, PxVec3(0, -9.8f, 0)},
      {"an index past the points", corner, {0, 1, 3}, PxVec3(0, -9.8f, 0)},
      {"a point that is not a number",
       {PxVec3(0, 0, 0), PxVec3(1, nan, 0), PxVec3(0, 0, 1)},
       {0, 1, 2},
       PxVec3(0, -9.8f, 0)},
      {"no gravity", corner, {0, 1, 2}, PxVec3(0.0f)},
      {"gravity that is not a number", corner, {0, 1, 2}, PxVec3(0, nan, 0)},
      {"no triangles", corner, {}, PxVec3(0, -9.8f, 0)},
  };
  for (const RefusedMesh& c : cases) {
    const PxClothMeshDesc desc = clothMeshDesc(c.points, c.triangles);
    PxDefaultMemoryOutputStream out;
    errors_.messages.clear();
    EXPECT_FALSE(cooking_->cookClothFabric(desc, c.gravity, out)) << c.name;
    EXPECT_EQ(out.getSize(), 0u) << c.name;
    ASSERT_EQ(errors_.messages.size(), 1u) << c.name;
    EXPECT_EQ(errors_.messages[0].rfind("PxCooking::cookClothFabric: ", 0), 0u) << errors_.messages[0];
  }
}

// The stream is our own layout: a 20-byte header (kind, version, particles, phases, constraints),
// 8 bytes per phase (type, end), 12 per constraint (two indices, rest length).
TEST_F(ClothWorld, DamagedFabricStreamsAreRefused) {
  const ClothGrid grid = squareGrid(3, 2.0f, PxVec3(0.0f));
  PxDefaultMemoryOutputStream cooked;
  ASSERT_TRUE(cooking_->cookClothFabric(clothMeshDesc(grid), PxVec3(0, 0, -9.8f), cooked));
  const std::vector<PxU8> good(cooked.getData(), cooked.getData() + cooked.getSize());
  ASSERT_EQ(good.size(), 20u + 4 * 8 + 24 * 12);
  const std::size_t firstConstraint = 20 + 4 * 8;

  auto poke = [&good](std::size_t offset, PxU32 value) {
    std::vector<PxU8> bytes = good;
    std::memcpy(&bytes[offset], &value, sizeof value);
    return bytes;
  };
  PxReal nan = std::nanf("");
  PxU32 nanBits;
  std::memcpy(&nanBits, &nan, sizeof nanBits);
  std::vector<PxU8> truncated(good.begin(), good.end() - 1);
  struct Damage {
    const char* name;
    std::vector<PxU8> bytes;
  } cases[] = {
      {"cut short", truncated},
      {"another kind", poke(0, 0x48534d54)},
      {"another version", poke(4, 0x03030000)},
      {"no particles", poke(8, 0)},
      {"a phase type that does not exist", poke(20, 3)},
      {"phases out of order", poke(20 + 4, 13)},
      {"an index past the particles", poke(firstConstraint + 4, 9)},
      {"a constraint joining a particle to itself", poke(firstConstraint + 4, good[firstConstraint])},
      {"a rest length that is not a number", poke(firstConstraint + 8, nanBits)},
  };
  for (Damage& c : cases) {
    PxDefaultMemoryInputData in(c.bytes.data(), static_cast<PxU32>(c.bytes.size()));
    errors_.messages.clear();
    EXPECT_EQ(physics_->createClothFabric(in), nullptr) << c.name;
    ASSERT_EQ(errors_.messages.size(), 1u) << c.name;
    EXPECT_EQ(errors_.messages[0].rfind("PxPhysics::createClothFabric: ", 0), 0u) << errors_.messages[0];
  }
  std::vector<PxU8> bytes = good;
  PxDefaultMemoryInputData in(bytes.data(), static_cast<PxU32>(bytes.size()));
  EXPECT_NE(physics_->createClothFabric(in), nullptr);
}

}  // namespace
