// The physics stand-in's cloth beside Bullet's soft body on the same work, in one run: 100 squares of
// 20 x 20 particles, each dropped onto its own bar (a capsule of radius 0.5 between (-1, 0, 0) and
// (1, 0, 0) about its place), played frame by frame at 3 steps a frame (1/72 s each) and solver
// frequency 120, so 2 solver iterations a step. Bullet's side is what a Bullet user would write: a
// soft-rigid world, soft bodies with one link per constraint of our fabric (the same links), static
// capsules, and 2 fixed substeps of one position iteration each per step, which is our iteration:
// integrate, solve the links once, collide. The figure is particles x iterations per second. The
// argument 0 leaves the bars out (the cloths fall freely): the solvers alone.

#include "../platform/physx/tests/ClothScenes.h"

#include <PxPhysicsAPI.h>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

using namespace physx;

namespace {

constexpr int kCloths = 100;
constexpr int kStepsPerFrame = 3;
constexpr float kStep = 1.0f / 72.0f;
constexpr int kIterationsPerStep = 2;  // ceil(kStep x 120)
constexpr int kFrames = 48;

// Cloth k sits over the bar at its place on a 10 x 10 layout, 4 apart.
PxVec3 place(int k) {
  return PxVec3(4.0f * static_cast<float>(k % 10), 0.0f, 4.0f * static_cast<float>(k / 10));
}

void countWork(benchmark::State& state) {
  const double iterations = static_cast<double>(state.iterations()) * kStepsPerFrame * kIterationsPerStep;
  state.counters["particle_iterations_per_s"] =
      benchmark::Counter(iterations * kCloths * physxtest::BarDrape::kSide * physxtest::BarDrape::kSide,
                         benchmark::Counter::kIsRate);
}

void BM_Cloth_Sdk(benchmark::State& state) {
  PxDefaultAllocator allocator;
  PxDefaultErrorCallback errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  PxTolerancesScale scale;
  scale.length = 5.0f;
  PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale);
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams());
  PxDefaultCpuDispatcher* dispatcher = PxDefaultCpuDispatcherCreate(1);
  PxSceneDesc desc(physics->getTolerancesScale());
  desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
  desc.cpuDispatcher = dispatcher;
  desc.filterShader = PxDefaultSimulationFilterShader;
  PxScene* scene = physics->createScene(desc);
  // One fabric, as the plug-in cooks one per mesh; each cloth is placed by its pose.
  physxtest::BarDrape drape;
  drape.build(*cooking, *physics, *scene);
  scene->removeActor(*drape.cloth);
  const std::vector<PxClothParticle> particles = physxtest::particlesOf(drape.grid);
  const PxClothCollisionData collision =
      state.range(0) != 0 ? physxtest::BarDrape::barCollision() : PxClothCollisionData();
  std::vector<PxCloth*> cloths;
  for (int k = 0; k < kCloths; ++k) {
    PxCloth* cloth =
        physics->createCloth(PxTransform(place(k)), *drape.fabric, particles.data(), collision, {});
    cloth->setSolverFrequency(120.0f);
    cloth->setFrictionCoefficient(0.5f);
    scene->addActor(*cloth);
    cloths.push_back(cloth);
  }
  for (auto _ : state) {
    for (int s = 0; s < kStepsPerFrame; ++s) {
      scene->simulate(kStep);
      scene->fetchResults(true);
    }
  }
  countWork(state);
  state.counters["lowest_y"] = physxtest::lowestPoint(physxtest::readParticles(*cloths[0]));
  for (PxCloth* cloth : cloths) cloth->release();
  drape.release();
  scene->release();
  cooking->release();
  physics->release();
  dispatcher->release();
  foundation->release();
}

void BM_Cloth_BulletSoftBody(benchmark::State& state) {
  // The links: the constraints of the fabric our cooker makes of the same square.
  PxDefaultAllocator allocator;
  PxDefaultErrorCallback errors;
  PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams());
  const physxtest::ClothGrid grid = physxtest::squareGrid(physxtest::BarDrape::kSide, 2.0f, PxVec3(0, 1, 0));
  PxClothFabric* fabric = physxtest::cookFabric(*cooking, *physics, grid);
  std::vector<PxU32> links(fabric->getNbParticleIndices());
  fabric->getParticleIndices(links.data(), static_cast<PxU32>(links.size()));
  fabric->release();
  cooking->release();
  physics->release();
  foundation->release();

  btSoftBodyRigidBodyCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.81f, 0));
  btSoftBodyWorldInfo& info = world.getWorldInfo();
  info.m_gravity = btVector3(0, -9.81f, 0);
  info.air_density = 0;
  info.m_sparsesdf.Initialize();

  btCapsuleShapeX bar(0.5f, 2.0f);
  std::vector<std::unique_ptr<btRigidBody>> bars;
  std::vector<std::unique_ptr<btSoftBody>> bodies;
  const std::vector<btScalar> masses(grid.points.size(), 1.0f);
  for (int k = 0; k < kCloths; ++k) {
    const PxVec3 at = place(k);
    btRigidBody::btRigidBodyConstructionInfo barInfo(0.0f, nullptr, &bar);
    barInfo.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
    barInfo.m_friction = 0.5f;
    bars.push_back(std::make_unique<btRigidBody>(barInfo));
    if (state.range(0) != 0) world.addRigidBody(bars.back().get());

    std::vector<btVector3> nodes;
    for (const PxVec3& p : grid.points) nodes.emplace_back(p.x + at.x, p.y + at.y, p.z + at.z);
    auto body =
        std::make_unique<btSoftBody>(&info, static_cast<int>(nodes.size()), nodes.data(), masses.data());
    for (std::size_t i = 0; i + 1 < links.size(); i += 2)
      body->appendLink(static_cast<int>(links[i]), static_cast<int>(links[i + 1]));
    body->m_cfg.piterations = 1;
    body->m_cfg.kDP = 0.0f;
    body->m_cfg.kDF = 0.5f;
    body->getCollisionShape()->setMargin(0.02f);
    world.addSoftBody(body.get());
    bodies.push_back(std::move(body));
  }
  for (auto _ : state) {
    for (int s = 0; s < kStepsPerFrame; ++s)
      world.stepSimulation(kStep, kIterationsPerStep, kStep / kIterationsPerStep);
  }
  countWork(state);
  btScalar lowest = 1e9f;
  for (int i = 0; i < bodies[0]->m_nodes.size(); ++i)
    lowest = std::min(lowest, bodies[0]->m_nodes[i].m_x.y());
  state.counters["lowest_y"] = lowest;
  for (auto& body : bodies) world.removeSoftBody(body.get());
  if (state.range(0) != 0) {
    for (auto& body : bars) world.removeRigidBody(body.get());
  }
}

}  // namespace

// Real time: the stand-in's steps may run on its dispatcher's worker thread.
BENCHMARK(BM_Cloth_Sdk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kFrames)->UseRealTime();
BENCHMARK(BM_Cloth_BulletSoftBody)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames)
    ->UseRealTime();

BENCHMARK_MAIN();
