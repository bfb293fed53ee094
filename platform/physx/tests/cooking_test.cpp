// Cooking triangle and convex meshes into memory streams and making meshes from them; what the
// cooker refuses; damaged streams; smooth normals; meshes shared by shapes and their releases.

#include "SdkTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace physx;
using physxtest::BodyScene;

namespace {

// A 2 x 2 grid of quads on y = 0 over [-2, 2] in x and z: 9 points, 8 triangles wound upwards.
struct Grid {
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles;
  Grid() {
    for (int z = 0; z < 3; ++z)
      for (int x = 0; x < 3; ++x) points.emplace_back(-2.0f + 2.0f * x, 0.0f, -2.0f + 2.0f * z);
    for (PxU32 z = 0; z < 2; ++z)
      for (PxU32 x = 0; x < 2; ++x) {
        const PxU32 a = z * 3 + x, b = a + 1, c = a + 3, d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
  }
  PxTriangleMeshDesc desc() const {
    return physxtest::meshDesc<PxTriangleMeshDesc>(points.data(), PxU32(points.size()), triangles.data(),
                                                   PxU32(triangles.size() / 3));
  }
};

// A cube of side 2 centred at `centre`: 8 corners, 12 triangles wound outwards.
struct Cube {
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
  explicit Cube(const PxVec3& centre = PxVec3(0.0f)) {
    const PxVec3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const PxVec3& c : corners) points.push_back(c + centre);
  }
  PxConvexMeshDesc desc() const {
    return physxtest::meshDesc<PxConvexMeshDesc>(points.data(), PxU32(points.size()), triangles.data(),
                                                 PxU32(triangles.size() / 3));
  }
};

class Cooking : public BodyScene {
 protected:
  void SetUp() override {
    BodyScene::SetUp();
    if (HasFatalFailure()) return;
    PxCookingParams params;
    params.skinWidth = 0.1f;
    params.suppressTriangleMeshRemapTable = true;
    cooking_ = PxCreateCooking(PX_PHYSICS_VERSION, *foundation_, params);
    ASSERT_NE(cooking_, nullptr);
  }
  void TearDown() override {
    if (cooking_ != nullptr) cooking_->release();
    BodyScene::TearDown();
  }
  PxTriangleMesh* triangleMesh(const PxTriangleMeshDesc& desc) {
    return physxtest::cookMesh(*cooking_, *physics_, desc);
  }
  PxConvexMesh* convexMesh(const PxConvexMeshDesc& desc) {
    return physxtest::cookMesh(*cooking_, *physics_, desc);
  }

  PxCooking* cooking_ = nullptr;
};

TEST_F(Cooking, ATriangleMeshKeepsItsPointsAndTrianglesAndCarriesABox) {
  Grid grid;
  // A triangle repeating a corner and one without area are dropped.
  grid.triangles.insert(grid.triangles.end(), {0, 0, 1, 0, 1, 2});
  PxTriangleMeshDesc desc = grid.desc();
  PxTriangleMesh* mesh = triangleMesh(desc);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getNbVertices(), 9u);
  EXPECT_EQ(std::memcmp(mesh->getVertices(), grid.points.data(), 9 * sizeof(PxVec3)), 0);
  ASSERT_EQ(mesh->getNbTriangles(), 8u);
  EXPECT_FALSE(mesh->has16BitTriangleIndices());
  EXPECT_EQ(std::memcmp(mesh->getTriangles(), grid.triangles.data(), 24 * sizeof(PxU32)), 0);

  PxRigidStatic* terrain = physics_->createRigidStatic(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
  ASSERT_NE(terrain->createShape(PxTriangleMeshGeometry(mesh), *material_), nullptr);
  scene_->addActor(*terrain);
  EXPECT_EQ(mesh->getReferenceCount(), 2u);
  mesh->release();  // the shape keeps it
  PxRigidDynamic* box = addBox(PxTransform(PxVec3(0.5f, 3.0f, -0.5f)), PxVec3(0.5f));
  run(180, 1.0f / 60.0f);
  EXPECT_NEAR(box->getGlobalPose().p.y, 1.5f, 0.01f);

  // 16-bit indices, wound the other way: the same mesh with its triangles' corners swapped.
  std::vector<PxU16> narrow(grid.triangles.begin(), grid.triangles.begin() + 24);
  desc.triangles.count = 8;
  desc.triangles.stride = 3 * sizeof(PxU16);
  desc.triangles.data = narrow.data();
  desc.flags = PxMeshFlag::e16_BIT_INDICES | PxMeshFlag::eFLIPNORMALS;
  PxTriangleMesh* flipped = triangleMesh(desc);
  ASSERT_NE(flipped, nullptr);
  const auto* indices = static_cast<const PxU32*>(flipped->getTriangles());
  EXPECT_EQ(indices[0], grid.triangles[0]);
  EXPECT_EQ(indices[1], grid.triangles[2]);
  EXPECT_EQ(indices[2], grid.triangles[1]);
}

TEST_F(Cooking, TheCookerRefusesDegenerateTriangleMeshesAndWritesNothing) {
  const std::vector<std::function<void(Grid&, PxTriangleMeshDesc&)>> breakages = {
      [](Grid&, PxTriangleMeshDesc& d) { d.points.count = 2; },
      [](Grid&, PxTriangleMeshDesc& d) { d.triangles.count = 0; },
      [](Grid&, PxTriangleMeshDesc& d) { d.points.data = nullptr; },
      [](Grid&, PxTriangleMeshDesc& d) { d.points.stride = 8; },
      [](Grid& g, PxTriangleMeshDesc&) { g.triangles[4] = 9; },
      [](Grid& g, PxTriangleMeshDesc&) { g.points[3].y = NAN; },
      [](Grid& g, PxTriangleMeshDesc&) {
        for (PxVec3& p : g.points) p = PxVec3(1.0f, 2.0f, 3.0f);
      },
  };
  for (std::size_t i = 0; i < breakages.size(); ++i) {
    Grid grid;
    PxTriangleMeshDesc desc = grid.desc();
    breakages[i](grid, desc);
    PxDefaultMemoryOutputStream out;
    errors_.codes.clear();
    EXPECT_FALSE(cooking_->cookTriangleMesh(desc, out)) << i;
    EXPECT_EQ(out.getSize(), 0u) << i;
    EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER}) << i;
  }
}

TEST_F(Cooking, AConvexMeshFromGivenFacesHasTheCubesVolumeAndRestsOnItsFace) {
  Cube cube(PxVec3(0.0f, 0.0f, 0.0f));
  PxConvexMesh* mesh = convexMesh(cube.desc());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getNbVertices(), 8u);
  EXPECT_EQ(mesh->getVertices()[6], PxVec3(1, 1, 1));
  PxReal volume;
  PxMat33 inertia;
  PxVec3 centre;
  mesh->getMassInformation(volume, inertia, centre);
  EXPECT_NEAR(volume, 8.0f, 1e-4f);
  EXPECT_NEAR(centre.magnitude(), 0.0f, 1e-5f);
  // A cube of side 2 at density 1: mass 8, inertia 8 (1 + 1) / 3 about each axis.
  EXPECT_NEAR(inertia(0, 0), 16.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(inertia(0, 1), 0.0f, 1e-4f);

  // Faces wound inwards give the same solid.
  Cube inward;
  PxConvexMeshDesc desc = inward.desc();
  desc.flags = PxConvexFlag::eFLIPNORMALS;
  PxConvexMesh* same = convexMesh(desc);
  ASSERT_NE(same, nullptr);
  PxReal otherVolume;
  same->getMassInformation(otherVolume, inertia, centre);
  EXPECT_NEAR(otherVolume, 8.0f, 1e-4f);
  same->release();

  addGroundPlane();
  PxRigidDynamic* block = physics_->createRigidDynamic(
      PxTransform(PxVec3(0.0f, 3.0f, 0.0f), PxQuat(0.4f, PxVec3(0.0f, 0.0f, 1.0f))));
  ASSERT_NE(block->createShape(PxConvexMeshGeometry(mesh), *material_), nullptr);
  ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*block, 0.5f));
  EXPECT_NEAR(block->getMass(), 4.0f, 1e-4f);
  scene_->addActor(*block);
  run(240, 1.0f / 60.0f);
  EXPECT_NEAR(block->getGlobalPose().p.y, 1.0f, 0.02f) << "the hull's margin is thin";
  mesh->release();
}

TEST_F(Cooking, TheHullOfLoosePointsIsComputedOnlyWhenAsked) {
  Cube cube;
  cube.points.push_back(PxVec3(0.2f, 0.1f, -0.3f));  // inside
  PxConvexMeshDesc desc = cube.desc();
  desc.triangles = PxBoundedData();
  EXPECT_FALSE(desc.isValid()) << "faces are needed without eCOMPUTE_CONVEX";
  desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
  PxConvexMesh* hull = convexMesh(desc);
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(hull->getNbVertices(), 8u) << "the inside point is no corner";
  PxReal volume;
  PxMat33 inertia;
  PxVec3 centre;
  hull->getMassInformation(volume, inertia, centre);
  EXPECT_NEAR(volume, 8.0f, 1e-3f);
}

TEST_F(Cooking, TheCookerRefusesConvexMeshesWithoutVolumeOrWithTooManyPoints) {
  struct Case {
    const char* what;
    std::function<void(Cube&, PxConvexMeshDesc&)> breakage;
  };
  std::vector<PxVec3> many(257, PxVec3(0.0f));
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = PxVec3(std::cos(0.1f * i), std::sin(0.37f * i), std::cos(0.71f * i));
  const Case cases[] = {
      {"three points", [](Cube&, PxConvexMeshDesc& d) { d.points.count = 3; }},
      {"flat",
       [](Cube& c, PxConvexMeshDesc&) {
         for (PxVec3& p : c.points) p.z = 0.0f;
       }},
      {"index out of range", [](Cube& c, PxConvexMeshDesc&) { c.triangles[7] = 8; }},
      {"point not finite", [](Cube& c, PxConvexMeshDesc&) { c.points[0].x = INFINITY; }},
      {"257 points",
       [&many](Cube&, PxConvexMeshDesc& d) {
         d.points.count = 257;
         d.points.data = many.data();
         d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
       }},
  };
  for (const Case& c : cases) {
    Cube cube;
    PxConvexMeshDesc desc = cube.desc();
    c.breakage(cube, desc);
    PxDefaultMemoryOutputStream out;
    errors_.codes.clear();
    EXPECT_FALSE(cooking_->cookConvexMesh(desc, out)) << c.what;
    EXPECT_EQ(out.getSize(), 0u) << c.what;
    EXPECT_EQ(errors_.codes.size(), 1u) << c.what;
  }
}

TEST_F(Cooking, DamagedOrForeignStreamsMakeNoMesh) {
  Grid grid;
  PxDefaultMemoryOutputStream out;
  ASSERT_TRUE(cooking_->cookTriangleMesh(grid.desc(), out));
  std::vector<PxU8> bytes(out.getData(), out.getData() + out.getSize());
  struct Case {
    const char* what;
    std::function<void(std::vector<PxU8>&)> damage;
    bool asConvex;
  };
  const Case cases[] = {
      {"cut short", [](std::vector<PxU8>& b) { b.resize(b.size() - 5); }, false},
      {"header only", [](std::vector<PxU8>& b) { b.resize(16); }, false},
      {"empty", [](std::vector<PxU8>& b) { b.clear(); }, false},
      {"another kind", [](std::vector<PxU8>&) {}, true},
      {"another version", [](std::vector<PxU8>& b) { b[4] ^= 0xff; }, false},
      {"a vast count", [](std::vector<PxU8>& b) { b[11] = 0x7f; }, false},
      {"an index past the points", [](std::vector<PxU8>& b) { b[16 + 9 * 12] = 200; }, false},
  };
  for (const Case& c : cases) {
    std::vector<PxU8> damaged = bytes;
    c.damage(damaged);
    PxDefaultMemoryInputData in(damaged.data(), PxU32(damaged.size()));
    errors_.codes.clear();
    if (c.asConvex) {
      EXPECT_EQ(physics_->createConvexMesh(in), nullptr) << c.what;
    } else {
      EXPECT_EQ(physics_->createTriangleMesh(in), nullptr) << c.what;
    }
    EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_PARAMETER}) << c.what;
  }
  PxDefaultMemoryInputData intact(bytes.data(), PxU32(bytes.size()));
  EXPECT_NE(physics_->createTriangleMesh(intact), nullptr);

  EXPECT_EQ(PxCreateCooking(0x03010000, *foundation_, PxCookingParams()), nullptr);
  PxCookingParams forConsole;
  forConsole.targetPlatform = PxPlatform::eXENON;
  cooking_->setParams(forConsole);
  EXPECT_TRUE(cooking_->platformMismatch());
}

TEST(SmoothNormals, SumTheFacesAroundEachVertexAndFlipOnRequest) {
  // A roof: two faces meeting at a ridge along z, each 45 degrees from the horizontal, and a
  // fifth point that no triangle uses.
  const PxVec3 points[] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {5, 5, 5}};
  const PxU32 faces[] = {0, 3, 1, 2, 1, 3};
  PxVec3 normals[5];
  ASSERT_TRUE(PxBuildSmoothNormals(2, 5, points, faces, nullptr, normals));
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR((normals[0] - PxVec3(-s, s, 0)).magnitude(), 0.0f, 1e-6f);
  EXPECT_NEAR((normals[2] - PxVec3(s, s, 0)).magnitude(), 0.0f, 1e-6f);
  EXPECT_NEAR((normals[1] - PxVec3(0, 1, 0)).magnitude(), 0.0f, 1e-6f) << "the ridge takes both faces";
  EXPECT_EQ(normals[4], PxVec3(0.0f));
  const PxU16 narrow[] = {0, 3, 1, 2, 1, 3};
  ASSERT_TRUE(PxBuildSmoothNormals(2, 5, points, nullptr, narrow, normals, true));
  EXPECT_NEAR((normals[1] - PxVec3(0, -1, 0)).magnitude(), 0.0f, 1e-6f);
  const PxU32 outside[] = {0, 1, 5};
  EXPECT_FALSE(PxBuildSmoothNormals(1, 5, points, outside, nullptr, normals));
}

TEST_F(Cooking, MeshesAndMaterialsLiveWhileAShapeUsesThem) {
  Cube cube;
  PxConvexMesh* mesh = convexMesh(cube.desc());
  PxMaterial* material = physics_->createMaterial(0.2f, 0.2f, 0.0f);
  PxRigidDynamic* body = physics_->createRigidDynamic(PxTransform(PxVec3(0.0f)));
  PxShape* shape = body->createShape(PxConvexMeshGeometry(mesh), *material);
  ASSERT_NE(shape, nullptr);
  mesh->release();
  material->release();
  errors_.codes.clear();
  mesh->release();
  EXPECT_EQ(errors_.codes, std::vector<PxErrorCode::Enum>{PxErrorCode::eINVALID_OPERATION})
      << "released twice";
  PxConvexMeshGeometry geometry;
  ASSERT_TRUE(shape->getConvexMeshGeometry(geometry));
  EXPECT_EQ(geometry.convexMesh->getNbVertices(), 8u) << "the shape keeps its mesh";
  EXPECT_EQ(geometry.convexMesh->getReferenceCount(), 1u);
  // Changing the geometry lets the old mesh go; the new one is held.
  PxConvexMesh* other = convexMesh(Cube(PxVec3(3.0f, 0.0f, 0.0f)).desc());
  shape->setGeometry(PxConvexMeshGeometry(other));
  EXPECT_EQ(other->getReferenceCount(), 2u);
  other->release();
  body->release();
  EXPECT_EQ(physxstub::liveObjectCount(), 6) << "foundation, physics, dispatcher, scene, cooking, material";
}

}  // namespace
