// Ray casts on a 20,000-triangle terrain through MFnMesh, with the mesh's cached hierarchy (as the
// ground, terrain and zone sensors cast them) and without it (every triangle tested), and the
// price of building the hierarchy on first use and again after the points change. Beside them the same rays go to Embree 3 (one
// thread, single rays, its default build), the accelerator a user would pick; before anything is
// timed the program checks that both find the same hits.

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BaselineRatio.h"
#include "GeometryTestSupport.h"

namespace {

struct Ray {
  MFloatPoint source;
  MFloatVector direction;
};

// The terrain as mesh data, and rays of two kinds: straight down from above (what the sensors
// cast) and in any direction from anywhere over it.
struct Terrain {
  MObject data;
  std::vector<Ray> down, any;
  Terrain() {
    mhost::Scene::current().newScene();
    data = MFnMeshData().create();
    static_cast<mhost::MeshData*>(mhost::objectOf(data))->writableGeometry() = geomtest::terrainGeometry();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-100.0f, 100.0f), height(-20.0f, 40.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 10000; ++i) {
      down.push_back({MFloatPoint(across(random), 100.0f, across(random)), MFloatVector(0, -1, 0)});
      any.push_back({MFloatPoint(across(random), height(random), across(random)),
                     MFloatVector(unit(random), unit(random) - 0.5f, unit(random))});
    }
  }
};

Terrain& terrain() {
  static Terrain t;
  return t;
}

void castRays(benchmark::State& state, const std::vector<Ray>& rays, bool accelerate) {
  MFnMesh fn(terrain().data);
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ % rays.size()];
    MFloatPoint hit;
    float param = 0;
    hits += fn.closestIntersection(r.source, r.direction, nullptr, nullptr, false, MSpace::kObject, 1000.0f, false,
                                   accelerate ? &accel : nullptr, hit, &param, nullptr, nullptr, nullptr, nullptr,
                                   1e-6f);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

void BM_DownRaysAccelerated(benchmark::State& state) {
  castRays(state, terrain().down, true);
}
void BM_DownRaysEveryTriangle(benchmark::State& state) {
  castRays(state, terrain().down, false);
}
void BM_AnyRaysAccelerated(benchmark::State& state) {
  castRays(state, terrain().any, true);
}
void BM_AnyRaysEveryTriangle(benchmark::State& state) {
  castRays(state, terrain().any, false);
}

// Dropping the hierarchy before each ray: the first accelerated ray pays for the build.
void BM_BuildOnFirstRay(benchmark::State& state) {
  MFnMesh fn(terrain().data);
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  const Ray& r = terrain().down.front();
  for (auto _ : state) {
    fn.freeCachedIntersectionAccelerator();
    MFloatPoint hit;
    benchmark::DoNotOptimize(fn.closestIntersection(r.source, r.direction, nullptr, nullptr, false, MSpace::kObject,
                                                    1000.0f, false, &accel, hit, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr));
  }
}

// New points (the same ones) before each ray: the hierarchy is built again, into the memory of the
// one the points replaced.
void BM_RebuildAfterPointsChange(benchmark::State& state) {
  MFnMesh fn(terrain().data);
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  mhost::MeshGeometry& geometry =
      static_cast<mhost::MeshData*>(mhost::objectOf(terrain().data))->writableGeometry();
  const std::vector<MPoint> points = geometry.points();
  const Ray& r = terrain().down.front();
  for (auto _ : state) {
    geometry.setPoints(points);
    MFloatPoint hit;
    benchmark::DoNotOptimize(fn.closestIntersection(r.source, r.direction, nullptr, nullptr, false, MSpace::kObject,
                                                    1000.0f, false, &accel, hit, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr));
  }
}

// ---- Embree on the same triangles ----

struct EmbreeTerrain {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  std::vector<int> faceOf;  ///< the mesh face of each triangle

  EmbreeTerrain() {
    device = rtcNewDevice("threads=1");
    scene = build();
  }
  ~EmbreeTerrain() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }

  RTCScene build() {
    const mhost::MeshGeometry& mesh =
        static_cast<mhost::MeshData*>(mhost::objectOf(terrain().data))->geometry();
    const mhost::MeshTriangles& tris = mesh.triangles();
    RTCScene made = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), mesh.points().size()));
    for (size_t i = 0; i < mesh.points().size(); ++i) {
      vertices[3 * i] = static_cast<float>(mesh.points()[i].x);
      vertices[3 * i + 1] = static_cast<float>(mesh.points()[i].y);
      vertices[3 * i + 2] = static_cast<float>(mesh.points()[i].z);
    }
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), tris.vertices.size() / 3));
    for (size_t i = 0; i < tris.vertices.size(); ++i) indices[i] = static_cast<unsigned>(tris.vertices[i]);
    faceOf = tris.face;
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(made, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(made);
    return made;
  }

  /// The face hit (or -1) and the ray parameter.
  int cast(const Ray& r, float* param) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit hit;
    hit.ray.org_x = r.source.x;
    hit.ray.org_y = r.source.y;
    hit.ray.org_z = r.source.z;
    hit.ray.dir_x = r.direction.x;
    hit.ray.dir_y = r.direction.y;
    hit.ray.dir_z = r.direction.z;
    hit.ray.tnear = 0.0f;
    hit.ray.tfar = 1000.0f;
    hit.ray.time = 0.0f;
    hit.ray.mask = ~0u;
    hit.ray.id = 0;
    hit.ray.flags = 0;
    hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    hit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &hit);
    if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return -1;
    *param = hit.ray.tfar;
    return faceOf[hit.hit.primID];
  }
};

EmbreeTerrain& embree() {
  static EmbreeTerrain e;
  return e;
}

// The mesh's accelerated answer: the face hit (or -1) and the parameter.
int hostCast(const Ray& r, float* param) {
  MFnMesh fn(terrain().data);
  MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
  MFloatPoint hit;
  int face = -1;
  if (!fn.closestIntersection(r.source, r.direction, nullptr, nullptr, false, MSpace::kObject, 1000.0f, false, &accel,
                              hit, param, &face, nullptr, nullptr, nullptr, 1e-6f))
    return -1;
  return face;
}

// Both must find the same hits (a ray along the edge between two faces may name either); the
// program stops before timing anything when they do not.
void checkRaysAgree(const std::vector<Ray>& rays, const char* kind) {
  int differ = 0;
  for (const Ray& r : rays) {
    float ours = 0, theirs = 0;
    const int a = hostCast(r, &ours), b = embree().cast(r, &theirs);
    const bool same = a == b ? (a < 0 || std::fabs(ours - theirs) <= 1e-3f * (1.0f + ours))
                             : (a >= 0 && b >= 0 && std::fabs(ours - theirs) <= 1e-4f * (1.0f + ours));
    if (!same) ++differ;
  }
  if (differ > 0) {
    std::fprintf(stderr, "%s rays: %d of %zu hits differ between the mesh and Embree\n", kind, differ, rays.size());
    std::exit(1);
  }
}

void embreeRays(benchmark::State& state, const std::vector<Ray>& rays, const char* kind) {
  checkRaysAgree(rays, kind);
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    float param = 0;
    hits += embree().cast(rays[i++ % rays.size()], &param) >= 0;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

void BM_DownRaysEmbree(benchmark::State& state) {
  embreeRays(state, terrain().down, "down");
}
void BM_AnyRaysEmbree(benchmark::State& state) {
  embreeRays(state, terrain().any, "any");
}

void BM_BuildEmbree(benchmark::State& state) {
  for (auto _ : state) rtcReleaseScene(embree().build());
}

BENCHMARK(BM_DownRaysAccelerated);
BENCHMARK(BM_DownRaysEveryTriangle);
BENCHMARK(BM_DownRaysEmbree);
BENCHMARK(BM_AnyRaysAccelerated);
BENCHMARK(BM_AnyRaysEveryTriangle);
BENCHMARK(BM_AnyRaysEmbree);
BENCHMARK(BM_BuildOnFirstRay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterPointsChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEmbree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_DownRaysAccelerated", "BM_DownRaysEmbree"},
                                    {"BM_AnyRaysAccelerated", "BM_AnyRaysEmbree"},
                                    {"BM_BuildOnFirstRay", "BM_BuildEmbree"},
                                    {"BM_RebuildAfterPointsChange", "BM_BuildEmbree"}});
}
