// Meshes: creation, the mesh shape in the graph, rays (cube, terrain against brute force, world
// space, concurrent readers), closest points and normals, UVs, the intersector and iterators.

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnTransform.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MMeshIntersector.h>
#include <maya/MSelectionList.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "GeometryTestSupport.h"
#include "HostTestSupport.h"

namespace {

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

MObject objectOf(const mhost::NodePtr& node) {
  return mhost::objectHandle(node);
}

MDagPath pathOf(const MObject& node) {
  MDagPath p;
  MDagPath::getAPathTo(node, p);
  return p;
}

struct RayResult {
  bool hit = false;
  MFloatPoint point;
  float param = 0;
  int face = -1, triangle = -1;
  float b1 = 0, b2 = 0;
};

RayResult cast(MFnMesh& fn, const MFloatPoint& from, const MFloatVector& dir, bool both = false,
               float maxParam = 1000.0f, bool accelerate = true, MSpace::Space space = MSpace::kObject,
               float tolerance = 1e-6f) {
  RayResult r;
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  r.hit = fn.closestIntersection(from, dir, nullptr, nullptr, false, space, maxParam, both,
                                 accelerate ? &accel : nullptr, r.point, &r.param, &r.face, &r.triangle,
                                 &r.b1, &r.b2, tolerance);
  return r;
}

// ---- creation ----

TEST_F(MeshTest, CreateMakesATransformAndShapeAndRefusesBadTopology) {
  MFnMesh fn;
  MFloatPointArray points;
  for (auto p : {MFloatPoint(0, 0, 0), MFloatPoint(1, 0, 0), MFloatPoint(1, 0, -1), MFloatPoint(0, 0, -1)})
    points.append(p);
  MIntArray counts, connects;
  counts.append(4);
  for (int i : {0, 1, 2, 3}) connects.append(i);
  MStatus s;
  MObject top = fn.create(4, 1, points, counts, connects, MObject::kNullObj, &s);
  ASSERT_TRUE(s);
  EXPECT_TRUE(top.hasFn(MFn::kTransform));
  EXPECT_EQ(MFnDagNode(top).childCount(), 1u);
  EXPECT_TRUE(MFnDagNode(top).child(0).hasFn(MFn::kMesh));
  EXPECT_EQ(fn.numVertices(), 4);
  EXPECT_EQ(fn.numPolygons(), 1);
  MIntArray triCounts, triVerts;
  fn.getTriangles(triCounts, triVerts);
  ASSERT_EQ(triCounts.length(), 1u);
  EXPECT_EQ(triCounts[0], 2);
  EXPECT_EQ(mhost::itemsOf(triVerts), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  MVector normal;
  fn.getPolygonNormal(0, normal);
  EXPECT_NEAR(normal.y, 1.0, 1e-12);

  // Bad input makes nothing.
  size_t before = mhost::Scene::current().nodes().size();
  struct Case {
    const char* what;
    std::vector<int> counts;
    std::vector<int> connects;
  };
  const Case bad[] = {{"two-vertex polygon", {2}, {0, 1}},
                      {"id out of range", {3}, {0, 1, 7}},
                      {"negative id", {3}, {0, -1, 2}},
                      {"counts and list disagree", {3}, {0, 1, 2, 3}}};
  for (const Case& c : bad) {
    MFnMesh other;
    const MIntArray counts(c.counts.data(), static_cast<unsigned>(c.counts.size()));
    const MIntArray connects(c.connects.data(), static_cast<unsigned>(c.connects.size()));
    other.create(4, static_cast<int>(counts.length()), points, counts, connects, MObject::kNullObj, &s);
    EXPECT_EQ(s, MS::kInvalidParameter) << c.what;
  }
  EXPECT_EQ(mhost::Scene::current().nodes().size(), before);
}

TEST_F(MeshTest, CreateIntoDataAndCopyIntoData) {
  MFnMeshData dataFn;
  MObject data = dataFn.create();
  mhost::MeshGeometry cube = mhost::polyCubeGeometry({});
  MFnMesh fn;
  MFloatPointArray points;
  for (const MPoint& p : cube.points()) points.append(MFloatPoint(float(p.x), float(p.y), float(p.z)));
  MIntArray counts(cube.faceCounts().data(), static_cast<unsigned>(cube.faceCounts().size()));
  MIntArray connects(cube.faceConnects().data(), static_cast<unsigned>(cube.faceConnects().size()));
  MStatus s;
  MObject answered = fn.create(8, 6, points, counts, connects, data, &s);
  ASSERT_TRUE(s);
  EXPECT_EQ(answered, data);
  EXPECT_EQ(MFnMesh(data).numPolygons(), 6);

  // copy shares until one side changes.
  MObject copyData = MFnMeshData().create();
  MFnMesh copier;
  copier.copy(data, copyData);
  MPointArray moved;
  copier.getPoints(moved);
  moved[0] = MPoint(-5, -5, -5);
  ASSERT_TRUE(copier.setPoints(moved));
  MPoint original;
  MFnMesh(data).getPoint(0, original);
  EXPECT_EQ(original, MPoint(-0.5, -0.5, 0.5));
  MPoint changed;
  MFnMesh(copyData).getPoint(0, changed);
  EXPECT_EQ(changed, MPoint(-5, -5, -5));
}

// ---- the shape in the graph ----

TEST_F(MeshTest, ShapeOutputsFollowTheTransformAndTheTweaks) {
  mhost::NodePtr cube = mhost::makePolyCube("box");
  EXPECT_EQ(cube->name(), "box");
  MObject shape = MFnDagNode(objectOf(cube)).child(0);
  EXPECT_EQ(MFnDagNode(shape).name(), "boxShape");
  MFnTransform(objectOf(cube)).setTranslation(MVector(10, 0, 0), MSpace::kTransform);

  MFnMesh fn(pathOf(shape));
  MPoint p;
  fn.getPoint(0, p, MSpace::kWorld);
  EXPECT_EQ(p, MPoint(9.5, -0.5, 0.5));
  fn.getPoint(0, p, MSpace::kObject);
  EXPECT_EQ(p, MPoint(-0.5, -0.5, 0.5));

  // worldMesh[0] carries the placement: kWorld on that data is world space.
  MObject world = hosttest::plug(shape, "worldMesh").elementByLogicalIndex(0).asMObject();
  MPoint wp;
  MFnMesh(world).getPoint(0, wp, MSpace::kWorld);
  EXPECT_EQ(wp, MPoint(9.5, -0.5, 0.5));
  MFnTransform(objectOf(cube)).setTranslation(MVector(0, 3, 0), MSpace::kTransform);
  MFnMesh(hosttest::plug(shape, "worldMesh").elementByLogicalIndex(0).asMObject())
      .getPoint(0, wp, MSpace::kWorld);
  EXPECT_EQ(wp, MPoint(-0.5, 2.5, 0.5));

  // A tweak moves outMesh only.
  MPlug tweak = hosttest::plug(shape, "pnts").elementByLogicalIndex(0);
  tweak.child(1).setFloat(-1.0f);
  fn.getPoint(0, p, MSpace::kObject);
  EXPECT_EQ(p, MPoint(-0.5, -1.5, 0.5));
  MObject in = hosttest::plug(shape, "inMesh").asMObject();
  MFnMesh(in).getPoint(0, p);
  EXPECT_EQ(p, MPoint(-0.5, -0.5, 0.5));
}

TEST_F(MeshTest, PointsWrittenThroughHistoryBecomeTweaks) {
  mhost::NodePtr source = mhost::makePolyCube("source");
  mhost::NodePtr target = mhost::makePolyCube("target");
  mhost::Node* sourceShape = mhost::meshShapeOf(source.get());
  mhost::Node* targetShape = mhost::meshShapeOf(target.get());
  MPlug out = hosttest::plug(mhost::objectHandle(sourceShape->shared_from_this()), "outMesh");
  MPlug in = hosttest::plug(mhost::objectHandle(targetShape->shared_from_this()), "inMesh");
  ASSERT_TRUE(mhost::Scene::current().connect(mhost::plugRefOf(out), mhost::plugRefOf(in)));

  MFnMesh fn(mhost::objectHandle(targetShape->shared_from_this()));
  MPointArray points;
  fn.getPoints(points);
  points[3] = MPoint(2, 2, 2);
  ASSERT_TRUE(fn.setPoints(points));
  MPoint p;
  fn.getPoint(3, p);
  EXPECT_EQ(p, MPoint(2, 2, 2));
  MPlug tweak =
      hosttest::plug(mhost::objectHandle(targetShape->shared_from_this()), "pnts").elementByLogicalIndex(3);
  EXPECT_FLOAT_EQ(tweak.child(0).asFloat(), 1.5f);
  EXPECT_FLOAT_EQ(tweak.child(1).asFloat(), 1.5f);
  EXPECT_FLOAT_EQ(tweak.child(2).asFloat(), 1.5f);
  // The upstream mesh still drives the rest.
  MFnMesh sourceFn(mhost::objectHandle(sourceShape->shared_from_this()));
  MPointArray sourcePoints;
  sourceFn.getPoints(sourcePoints);
  sourcePoints[0] = MPoint(-1, -1, 1);
  sourceFn.setPoints(sourcePoints);
  fn.getPoint(0, p);
  EXPECT_EQ(p, MPoint(-1, -1, 1));
}

TEST_F(MeshTest, AcceleratorIsKeptUntilThePointsChange) {
  mhost::NodePtr plane = mhost::makePolyPlane("ground");
  MFnMesh fn(pathOf(objectOf(plane)));
  EXPECT_EQ(fn.cachedIntersectionAcceleratorInfo(), MString("NO CACHED INTERSECTION ACCELERATOR"));
  RayResult r = cast(fn, MFloatPoint(0.1f, 5, 0.1f), MFloatVector(0, -1, 0));
  ASSERT_TRUE(r.hit);
  EXPECT_NE(fn.cachedIntersectionAcceleratorInfo(), MString("NO CACHED INTERSECTION ACCELERATOR"));
  // Moving the transform or reading again keeps it (the object-space points did not change).
  MFnTransform(objectOf(plane)).setTranslation(MVector(0, 1, 0), MSpace::kTransform);
  r = cast(fn, MFloatPoint(0.1f, 5, 0.1f), MFloatVector(0, -1, 0), false, 1000, true, MSpace::kWorld);
  EXPECT_FLOAT_EQ(r.point.y, 1.0f);
  EXPECT_NE(fn.cachedIntersectionAcceleratorInfo(), MString("NO CACHED INTERSECTION ACCELERATOR"));
  // Raising the plane gives a new mesh: no accelerator until the next accelerated ray, which sees it.
  MPointArray points;
  fn.getPoints(points);
  for (MPoint& p : mhost::itemsOf(points)) p.y = 2.0;
  fn.setPoints(points);
  EXPECT_EQ(fn.cachedIntersectionAcceleratorInfo(), MString("NO CACHED INTERSECTION ACCELERATOR"));
  r = cast(fn, MFloatPoint(0.1f, 5, 0.1f), MFloatVector(0, -1, 0));
  EXPECT_FLOAT_EQ(r.point.y, 2.0f);
}

// ---- rays ----

TEST_F(MeshTest, RaysAgainstACubeFromEveryAxis) {
  mhost::NodePtr cube = mhost::makePolyCube("cube", {2.0, 2.0, 2.0});
  MFnMesh fn(pathOf(objectOf(cube)));
  struct Case {
    MVector from;  // source 5 units out along an axis, aimed at the centre
    int face;      // the host's cube faces: +Z, +Y, -Z, -Y, +X, -X
  };
  const Case cases[] = {{{0, 0, 5}, 0},  {{0, 5, 0}, 1}, {{0, 0, -5}, 2},
                        {{0, -5, 0}, 3}, {{5, 0, 0}, 4}, {{-5, 0, 0}, 5}};
  for (const Case& c : cases) {
    for (bool accelerate : {true, false}) {
      SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.y << "," << c.from.z
                                      << (accelerate ? " accelerated" : " brute force"));
      // Off-centre by a little so that the hit is inside one triangle, direction of length 2.
      MVector side = c.from ^ MVector(1, 1, 1);
      MVector offset = side.normal() * 0.3;
      MVector at = c.from + offset;
      MFloatPoint source(float(at.x), float(at.y), float(at.z));
      MFloatVector dir(-c.from.normal() * 2.0);
      RayResult r = cast(fn, source, dir, false, 100, accelerate);
      ASSERT_TRUE(r.hit);
      EXPECT_EQ(r.face, c.face);
      EXPECT_NEAR(r.param, 2.0, 1e-6);  // 4 units in, direction 2 long
      MPoint expected = MPoint(c.from * 0.2 + offset);
      EXPECT_NEAR(r.point.x, expected.x, 1e-6);
      EXPECT_NEAR(r.point.y, expected.y, 1e-6);
      EXPECT_NEAR(r.point.z, expected.z, 1e-6);
      // The barycentric coordinates reproduce the point in the triangle named.
      int tri[3];
      fn.getPolygonTriangleVertices(r.face, r.triangle, tri);
      MPoint a, b, cc;
      fn.getPoint(tri[0], a);
      fn.getPoint(tri[1], b);
      fn.getPoint(tri[2], cc);
      MPoint fromBary = a + (b - a) * r.b1 + (cc - a) * r.b2;
      EXPECT_NEAR(fromBary.distanceTo(MPoint(r.point.x, r.point.y, r.point.z)), 0.0, 1e-6);

      // Too short a ray, and a ray pointing away, miss; both directions finds the face behind.
      EXPECT_FALSE(cast(fn, source, dir, false, 1.9f, accelerate).hit);
      RayResult behind = cast(fn, source, -dir, true, 100, accelerate);
      ASSERT_TRUE(behind.hit);
      EXPECT_NEAR(behind.param, -2.0, 1e-6);
      EXPECT_EQ(behind.face, c.face);
      EXPECT_FALSE(cast(fn, source, -dir, false, 100, accelerate).hit);
      // From the centre both ways: the nearer of the two opposite faces, in front first on a tie.
      RayResult inside = cast(fn, MFloatPoint(float(offset.x), float(offset.y), float(offset.z)), dir, true,
                              100, accelerate);
      ASSERT_TRUE(inside.hit);
      EXPECT_NEAR(inside.param, 0.5, 1e-6);
      MFloatPointArray hits;
      MFloatArray params;
      MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
      fn.allIntersections(source, dir, nullptr, nullptr, false, MSpace::kObject, 100, false,
                          accelerate ? &accel : nullptr, true, hits, &params, nullptr, nullptr, nullptr,
                          nullptr);
      ASSERT_EQ(params.length(), 2u);
      EXPECT_NEAR(params[0], 2.0, 1e-6);
      EXPECT_NEAR(params[1], 3.0, 1e-6);
    }
  }
}

TEST_F(MeshTest, ToleranceWidensTrianglesAndFaceListsNarrowTheTest) {
  mhost::NodePtr cube = mhost::makePolyCube("cube");
  MFnMesh fn(pathOf(objectOf(cube)));
  // Just past the +Z face's edge at x = 0.5: a miss without tolerance, a hit with 0.1.
  MFloatPoint source(0.52f, 0.0f, 5.0f);
  MFloatVector down(0, 0, -1);
  EXPECT_FALSE(cast(fn, source, down, false, 100, true, MSpace::kObject, 1e-6f).hit);
  for (bool accelerate : {true, false}) {
    RayResult r = cast(fn, source, down, false, 100, accelerate, MSpace::kObject, 0.1f);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.face, 0);
  }
  // Only the faces listed take part.
  MIntArray faces;
  faces.append(2);
  MFloatPoint hit;
  float param = 0;
  int face = -1;
  ASSERT_TRUE(fn.anyIntersection(MFloatPoint(0.1f, 0.1f, 5.0f), down, &faces, nullptr, false, MSpace::kObject,
                                 100, false, nullptr, hit, &param, &face, nullptr, nullptr, nullptr));
  EXPECT_EQ(face, 2);
  EXPECT_NEAR(param, 5.5, 1e-6);
}

TEST_F(MeshTest, WorldSpaceRaysGoThroughTheShapesWorldMatrix) {
  mhost::NodePtr group =
      mhost::Scene::current().createNode(mhost::Registry::instance().findClass("transform"), "group");
  mhost::NodePtr cube = mhost::makePolyCube("cube");
  mhost::reparent(cube.get(), group.get());
  MFnTransform(objectOf(group)).setTranslation(MVector(0, 0, -20), MSpace::kTransform);
  const double four[3] = {4, 4, 4};
  MFnTransform(objectOf(cube)).setScale(four);
  MFnMesh fn(pathOf(objectOf(cube)));
  RayResult r =
      cast(fn, MFloatPoint(0.5f, 0.5f, 0.0f), MFloatVector(0, 0, -1), false, 100, true, MSpace::kWorld);
  ASSERT_TRUE(r.hit);
  EXPECT_NEAR(r.param, 18.0, 1e-5);
  EXPECT_NEAR(r.point.z, -18.0, 1e-5);
  EXPECT_EQ(r.face, 0);
  // In object space the same source is far from the unit cube at the origin.
  EXPECT_FALSE(cast(fn, MFloatPoint(3.0f, 3.0f, 0.0f), MFloatVector(0, 0, -1), false, 100, true).hit);
}

TEST_F(MeshTest, TerrainRaysAgreeWithBruteForce) {
  mhost::MeshGeometry terrain = geomtest::terrainGeometry();
  ASSERT_EQ(terrain.triangles().count(), 20000);
  mhost::NodePtr node = mhost::makeMesh("terrain", terrain);
  MFnMesh fn(pathOf(objectOf(node)));
  std::vector<geomtest::PlaneTriangle> tris = geomtest::planeTriangles(geomtest::trianglesOf(terrain));

  std::mt19937 random(1234);
  std::uniform_real_distribution<float> across(-110.0f, 110.0f), height(-20.0f, 40.0f), unit(-1.0f, 1.0f);
  int hits = 0, mismatches = 0;
  const int kRays = 10000;
  for (int i = 0; i < kRays; ++i) {
    MFloatPoint source(across(random), height(random), across(random));
    MFloatVector dir(unit(random), unit(random) - 0.5f, unit(random));
    if (dir.length() < 1e-3f) continue;
    bool both = i % 3 == 0;
    float maxParam = i % 5 == 0 ? 40.0f : 1000.0f;
    RayResult fast = cast(fn, source, dir, both, maxParam, true);
    // The host's own every-triangle path on a share of the rays.
    RayResult slow = i % 20 == 0 ? cast(fn, source, dir, both, maxParam, false) : fast;
    double expected = geomtest::bruteForceHit(tris, MPoint(source.x, source.y, source.z),
                                              MVector(dir.x, dir.y, dir.z), both ? -maxParam : 0.0, maxParam);
    bool expectHit = !std::isnan(expected);
    if (fast.hit != expectHit || slow.hit != expectHit || fast.face != slow.face ||
        (expectHit && (std::fabs(fast.param - expected) > 1e-3 * (1.0 + std::fabs(expected)) ||
                       fast.param != slow.param))) {
      ++mismatches;
      ADD_FAILURE() << "ray " << i << ": accelerated " << fast.hit << " " << fast.param << ", every triangle "
                    << slow.hit << " " << slow.param << ", brute force " << expected;
      if (mismatches > 5) break;
    }
    hits += expectHit ? 1 : 0;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(hits, kRays / 4);  // the rays exercise both outcomes
  EXPECT_LT(hits, kRays);
}

// The accelerated answer must be the every-triangle answer to the last bit, also for rays that
// graze the hierarchy's boxes: sources on the terrain's vertex lines, directions with zero or
// tiny components, wide tolerances, both directions, and after the points change (the rebuild
// reuses the old hierarchy's memory).
TEST_F(MeshTest, AcceleratedRaysAnswerBitForBitAsEveryTriangle) {
  mhost::NodePtr node = mhost::makeMesh("terrain", geomtest::terrainGeometry());
  MFnMesh fn(pathOf(objectOf(node)));
  std::mt19937 random(77);
  std::uniform_int_distribution<int> vertexLine(-50, 50);  // the grid's vertices are 2 apart
  std::uniform_real_distribution<float> across(-105.0f, 105.0f), height(-15.0f, 15.0f), unit(-1.0f, 1.0f);
  auto sameHit = [](const RayResult& a, const RayResult& b) {
    return a.hit == b.hit && (!a.hit || (a.param == b.param && a.face == b.face && a.triangle == b.triangle &&
                                         a.b1 == b.b1 && a.b2 == b.b2 && a.point == b.point));
  };
  for (int round = 0; round < 2; ++round) {
    int hits = 0;
    for (int i = 0; i < 600; ++i) {
      MFloatPoint source;
      MFloatVector dir;
      switch (i % 6) {
        case 0:  // straight down onto vertex lines
          source = MFloatPoint(2.0f * vertexLine(random), 50.0f, 2.0f * vertexLine(random));
          dir = MFloatVector(0, -1, 0);
          break;
        case 1:  // level, along an axis, through the hills
          source = MFloatPoint(-120.0f, height(random), 2.0f * vertexLine(random));
          dir = i % 2 ? MFloatVector(1, 0, 0) : MFloatVector(0, 0, 1);
          if (i % 2 == 0) source = MFloatPoint(2.0f * vertexLine(random), height(random), -120.0f);
          break;
        case 2:  // in a vertical plane through vertex lines
          source = MFloatPoint(2.0f * vertexLine(random), 30.0f, across(random));
          dir = MFloatVector(0, -1, unit(random));
          break;
        case 3:  // nearly down, with components too small for single precision to hold their reciprocals
          source = MFloatPoint(across(random), 40.0f, 2.0f * vertexLine(random));
          dir = MFloatVector(1e-30f * unit(random), -1, 1e-25f);
          break;
        default:
          source = MFloatPoint(across(random), height(random) + 10.0f, across(random));
          dir = MFloatVector(unit(random), unit(random) - 0.5f, unit(random));
      }
      const bool both = i % 3 == 0;
      const float tolerance = i % 4 == 0 ? 0.05f : (i % 4 == 1 ? 0.0f : 1e-6f);
      const RayResult fast = cast(fn, source, dir, both, 1000, true, MSpace::kObject, tolerance);
      const RayResult slow = cast(fn, source, dir, both, 1000, false, MSpace::kObject, tolerance);
      if (!sameHit(fast, slow)) {
        ADD_FAILURE() << "round " << round << " ray " << i << ": accelerated " << fast.hit << " " << fast.param
                      << " face " << fast.face << ", every triangle " << slow.hit << " " << slow.param << " face "
                      << slow.face;
        return;
      }
      hits += fast.hit ? 1 : 0;
      if (i % 10 == 0) {
        MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
        MFloatPointArray fastPoints, slowPoints;
        MIntArray fastFaces, slowFaces;
        fn.allIntersections(source, dir, nullptr, nullptr, false, MSpace::kObject, 1000, both, &accel, true,
                            fastPoints, nullptr, &fastFaces, nullptr, nullptr, nullptr, tolerance);
        fn.allIntersections(source, dir, nullptr, nullptr, false, MSpace::kObject, 1000, both, nullptr, true,
                            slowPoints, nullptr, &slowFaces, nullptr, nullptr, nullptr, tolerance);
        EXPECT_EQ(mhost::itemsOf(fastFaces), mhost::itemsOf(slowFaces)) << "round " << round << " ray " << i;
      }
    }
    EXPECT_GT(hits, 150);
    // New heights: the next accelerated ray rebuilds over them.
    MPointArray points;
    fn.getPoints(points);
    for (unsigned k = 0; k < points.length(); ++k) points[k].y = 0.5 * points[k].y + 0.01 * points[k].x;
    fn.setPoints(points);
  }
}

TEST_F(MeshTest, ConcurrentReadersShareOneAcceleratorBuiltOnFirstUse) {
  mhost::NodePtr node = mhost::makeMesh("terrain", geomtest::terrainGeometry());
  MDagPath path = pathOf(objectOf(node));
  MFnMesh(path).numVertices();  // outMesh computed on the main thread, accelerator not yet built
  std::vector<std::vector<float>> results(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      MFnMesh fn(path);
      for (int i = 0; i < 200; ++i) {
        RayResult r = cast(fn, MFloatPoint(float(i - 100), 50.0f, float(100 - i)), MFloatVector(0, -1, 0),
                           false, 1000, true, MSpace::kWorld);
        results[static_cast<size_t>(t)].push_back(r.hit ? r.point.y : -1000.0f);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 1; t < 8; ++t) EXPECT_EQ(results[static_cast<size_t>(t)], results[0]);
  EXPECT_NE(results[0][0], -1000.0f);
}

// ---- closest points ----

TEST_F(MeshTest, ClosestPointsOnASphereMesh) {
  mhost::PolySphereOptions options;
  options.radius = 2.0;
  mhost::NodePtr sphere = mhost::makePolySphere("ball", options);
  MFnTransform(objectOf(sphere)).setTranslation(MVector(5, 0, 0), MSpace::kTransform);
  MDagPath path = pathOf(objectOf(sphere));
  MFnMesh fn(path);
  mhost::MeshGeometry geometry = mhost::polySphereGeometry(options);
  std::vector<geomtest::Triangle> tris = geomtest::trianglesOf(geometry);
  MObject shape = path.node();
  MMeshIntersector intersector;
  ASSERT_TRUE(intersector.create(shape, path.inclusiveMatrix()));

  std::mt19937 random(99);
  std::uniform_real_distribution<double> coord(-4.0, 4.0);
  for (int i = 0; i < 300; ++i) {
    MPoint local(coord(random), coord(random), coord(random));
    if (local.distanceTo(MPoint()) < 0.2) continue;
    MPoint world = local + MVector(5, 0, 0);
    MPoint closest;
    MVector normal;
    int face = -1;
    ASSERT_TRUE(fn.getClosestPointAndNormal(world, closest, normal, MSpace::kWorld, &face));
    double expected = geomtest::bruteForceDistance(tris, local);
    EXPECT_NEAR(closest.distanceTo(world), expected, 1e-9);
    // On the faceted sphere: within the facets' depth of the true sphere, normal outward.
    MVector radial = closest - MPoint(5, 0, 0);
    EXPECT_NEAR(radial.length(), 2.0, 2.0 * (1.0 - std::cos(M_PI / 20.0)) * 2.0 + 1e-9);
    EXPECT_GT(normal * radial.normal(), 0.95);
    EXPECT_GE(face, 0);
    // The intersector answers the same in the space its matrix gives.
    MPointOnMesh onMesh;
    ASSERT_TRUE(intersector.getClosestPoint(world, onMesh));
    EXPECT_NEAR(MPoint(onMesh.getPoint()).distanceTo(closest), 0.0, 1e-5);
    EXPECT_EQ(onMesh.faceIndex(), face);
    EXPECT_GT(MVector(onMesh.getNormal()) * normal, 0.999);
  }
  // A distance limit nearer than the mesh finds nothing.
  MPointOnMesh far;
  EXPECT_FALSE(intersector.getClosestPoint(MPoint(5, 10, 0), far, 1.0));
  EXPECT_TRUE(intersector.getClosestPoint(MPoint(5, 10, 0), far, 9.0));
  EXPECT_NEAR(far.getPoint().y, 2.0, 1e-6);
}

TEST_F(MeshTest, NormalsOfHardAndSmoothMeshes) {
  MFnMesh cube(pathOf(objectOf(mhost::makePolyCube("cube"))));
  EXPECT_EQ(cube.numNormals(), 24);  // a hard cube: one normal per face-vertex
  MVector n;
  cube.getFaceVertexNormal(4, 1, n);
  EXPECT_EQ(n, MVector(1, 0, 0));
  cube.getClosestNormal(MPoint(0.1, 0.2, 3), n);
  EXPECT_EQ(n, MVector(0, 0, 1));
  MFloatVectorArray vertexNormals;
  cube.getVertexNormals(false, vertexNormals);
  EXPECT_NEAR(vertexNormals[3].x, 1.0 / std::sqrt(3.0), 1e-6);  // (+x, +y, +z) corner

  MFnMesh sphere(pathOf(objectOf(mhost::makePolySphere("ball"))));
  EXPECT_EQ(sphere.numNormals(), sphere.numVertices());
  MIntArray counts, ids;
  sphere.getNormalIds(counts, ids);
  MIntArray vcounts, vids;
  sphere.getVertices(vcounts, vids);
  EXPECT_EQ(mhost::itemsOf(ids), mhost::itemsOf(vids));
}

// ---- UVs ----

TEST_F(MeshTest, UVsAtPointsAndPointsAtUVs) {
  mhost::PolyPlaneOptions o;
  o.width = 10;
  o.height = 10;
  o.subdivisionsX = 2;
  o.subdivisionsY = 2;
  MFnMesh fn(pathOf(objectOf(mhost::makePolyPlane("sheet", o))));
  EXPECT_EQ(fn.currentUVSetName(), MString("map1"));
  EXPECT_EQ(fn.numUVs(), 9);
  float2 uv;
  int face = -1;
  ASSERT_TRUE(fn.getUVAtPoint(MPoint(-2.5, 3, 2.5), uv, MSpace::kObject, nullptr, &face));
  EXPECT_NEAR(uv[0], 0.25, 1e-6);
  EXPECT_NEAR(uv[1], 0.25, 1e-6);
  EXPECT_EQ(face, 0);
  MPoint p;
  float2 at = {0.75f, 0.5f};
  ASSERT_TRUE(fn.getPointAtUV(1, p, at, MSpace::kObject, nullptr, 0.001f));
  EXPECT_NEAR(p.x, 2.5, 1e-6);
  EXPECT_NEAR(p.z, 0.0, 1e-6);
  float2 outside = {0.1f, 0.9f};
  EXPECT_FALSE(fn.getPointAtUV(1, p, outside));
  int id = -1;
  fn.getPolygonUVid(3, 2, id);
  EXPECT_EQ(id, 8);
}

// ---- iterators ----

TEST_F(MeshTest, IteratorsWalkVerticesAndPolygonsInIdOrder) {
  mhost::NodePtr cube = mhost::makePolyCube("cube");
  MFnTransform(objectOf(cube)).setTranslation(MVector(0, 1, 0), MSpace::kTransform);
  MDagPath path = pathOf(objectOf(cube));
  path.extendToShape();
  int n = 0;
  for (MItMeshVertex it(path); !it.isDone(); it.next(), ++n) {
    EXPECT_EQ(it.index(), n);
    EXPECT_EQ(it.position(MSpace::kWorld), it.position(MSpace::kObject) + MVector(0, 1, 0));
  }
  EXPECT_EQ(n, 8);
  int faces = 0;
  for (MItMeshPolygon it(path); !it.isDone(); it.next(), ++faces) {
    int triangles = 0;
    it.numTriangles(triangles);
    EXPECT_EQ(triangles, 2);
    MPointArray points;
    MIntArray ids;
    it.getTriangles(points, ids);
    EXPECT_EQ(ids.length(), 6u);
    EXPECT_EQ(ids[0], it.vertexIndex(0));
  }
  EXPECT_EQ(faces, 6);
}

}  // namespace
