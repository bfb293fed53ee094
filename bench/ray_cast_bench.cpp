// Ray casts on a 20,000-triangle terrain through MFnMesh, with the mesh's cached hierarchy (as the
// ground, terrain and zone sensors cast them) and without it (every triangle tested), and the
// price of building the hierarchy on first use.

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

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
    static_cast<mhost::MeshData*>(data.impl())->writableGeometry() = geomtest::terrainGeometry();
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

BENCHMARK(BM_DownRaysAccelerated);
BENCHMARK(BM_DownRaysEveryTriangle);
BENCHMARK(BM_AnyRaysAccelerated);
BENCHMARK(BM_AnyRaysEveryTriangle);
BENCHMARK(BM_BuildOnFirstRay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
