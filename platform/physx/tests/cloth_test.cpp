// Cloth: creation and what it refuses, cloths among the scene's actors, releases, particle locks
// and writes, and the simulation measured by its shapes: free fall in closed form, drapes from
// pins and over a bar, the solver types, frame motion and determinism.

#include "ClothTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace physxtest;

// ---------------------------------------------------------------------------------------------
// Creation, the scene's actors, releases

TEST_F(ClothWorld, CreationRefusesBadInputWithOneReportAndMakesNothing) {
  const ClothGrid grid = squareGrid(3, 1.0f, PxVec3(0.0f));
  PxClothFabric* fabric = cookFabric(*cooking_, *physics_, grid);
  PxClothFabric* released = cookFabric(*cooking_, *physics_, grid);
  ASSERT_NE(fabric, nullptr);
  ASSERT_NE(released, nullptr);
  released->release();
  const std::vector<PxClothParticle> good = particlesOf(grid);
  std::vector<PxClothParticle> notANumber = good, negative = good;
  notANumber[4].pos.y = std::nanf("");
  negative[2].invWeight = -1.0f;
  const PxClothCollisionSphere spheres[2] = {{PxVec3(0.0f), 0.5f}, {PxVec3(1.0f, 0, 0), 0.5f}};
  const PxClothCollisionSphere badSpheres[2] = {{PxVec3(0.0f), -0.5f}, {PxVec3(std::nanf(""), 0, 0), 0.5f}};
  const PxU32 pastTheSpheres[2] = {0, 2};
  auto collision = [](const PxClothCollisionSphere* s, PxU32 count, const PxU32* pairs) {
    return collisionData(s, count, pairs, pairs != nullptr ? 1 : 0);
  };
  struct Refusal {
    const char* name;
    std::function<PxCloth*()> create;
  } cases[] = {
      {"a released fabric",
       [&] {
         return physics_->createCloth(PxTransform(), *released, good.data(), PxClothCollisionData(), {});
       }},
      {"no particles",
       [&] { return physics_->createCloth(PxTransform(), *fabric, nullptr, PxClothCollisionData(), {}); }},
      {"a position that is not a number",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, notANumber.data(), PxClothCollisionData(), {});
       }},
      {"a negative inverse weight",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, negative.data(), PxClothCollisionData(), {});
       }},
      {"a pair index past the spheres",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, good.data(),
                                      collision(spheres, 2, pastTheSpheres), {});
       }},
      {"spheres missing",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, good.data(), collision(nullptr, 2, nullptr),
                                      {});
       }},
      {"a negative radius",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, good.data(), collision(badSpheres, 1, nullptr),
                                      {});
       }},
      {"a centre that is not a number",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, good.data(),
                                      collision(badSpheres + 1, 1, nullptr), {});
       }},
      {"scene collision",
       [&] {
         return physics_->createCloth(PxTransform(), *fabric, good.data(), PxClothCollisionData(),
                                      PxClothFlag::eSCENE_COLLISION);
       }},
      {"a pose that is not a rigid transform",
       [&] {
         return physics_->createCloth(PxTransform(PxVec3(0.0f), PxQuat(0, 0, 0, 2)), *fabric, good.data(),
                                      PxClothCollisionData(), {});
       }},
  };
  const int live = physxstub::liveObjectCount();
  for (Refusal& c : cases) {
    errors_.messages.clear();
    EXPECT_EQ(c.create(), nullptr) << c.name;
    ASSERT_EQ(errors_.messages.size(), 1u) << c.name;
    EXPECT_EQ(errors_.messages[0].rfind("PxPhysics::createCloth: ", 0), 0u) << errors_.messages[0];
  }
  EXPECT_EQ(physxstub::liveObjectCount(), live);
  EXPECT_EQ(fabric->getReferenceCount(), 1u);
  // The swept-contact and GPU flags are accepted (the CPU solver tests each iteration's positions).
  PxCloth* cloth = physics_->createCloth(PxTransform(), *fabric, good.data(), collision(spheres, 2, nullptr),
                                         PxClothFlag::eSWEPT_CONTACT | PxClothFlag::eGPU);
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->getNbCollisionSpheres(), 2u);
  EXPECT_EQ(cloth->getNbCollisionSpherePairs(), 0u);
  EXPECT_EQ(fabric->getReferenceCount(), 2u);
}

TEST_F(ClothWorld, ANewClothHoldsItsParticlesAtRestAndTheDocumentedSettings) {
  const ClothGrid grid = squareGrid(4, 1.0f, PxVec3(0.0f, 2.0f, 0.0f));
  std::vector<PxClothParticle> particles = particlesOf(grid);
  particles[3].invWeight = 0.0f;
  PxCloth* cloth = makeCloth(grid, particles, PxClothCollisionData(), false);
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(cloth->getFabric(), fabric_);
  EXPECT_EQ(cloth->getNbParticles(), 16u);
  EXPECT_EQ(cloth->getType(), PxActorType::eCLOTH);
  EXPECT_EQ(cloth->getScene(), nullptr);
  EXPECT_EQ(cloth->getAggregate(), nullptr);
  EXPECT_EQ(cloth->isCloth(), cloth);
  EXPECT_EQ(cloth->isRigidActor(), nullptr);
  PxClothParticleData* data = cloth->lockParticleData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->getDataAccessFlags().isSet(PxDataAccessFlag::eREADABLE));
  for (PxU32 i = 0; i < 16; ++i) {
    EXPECT_EQ(data->particles[i].pos, grid.points[i]);
    EXPECT_EQ(data->particles[i].invWeight, i == 3 ? 0.0f : 1.0f);
    EXPECT_EQ(data->previousParticles[i].pos, grid.points[i]) << "at rest";
  }
  data->unlock();
  EXPECT_EQ(cloth->getSolverFrequency(), 120.0f);  // set by makeCloth; 60 when made
  EXPECT_EQ(cloth->getDampingCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getDragCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getInertiaScale(), 1.0f);
  EXPECT_EQ(cloth->getFrictionCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getExternalAcceleration(), PxVec3(0.0f));
  PxVec4 accelerations[16];
  EXPECT_FALSE(cloth->getParticleAccelerations(accelerations));
  for (PxClothFabricPhaseType::Enum type : kAllPhases) {
    const PxClothPhaseSolverConfig config = cloth->getPhaseSolverConfig(type);
    EXPECT_EQ(config.solverType, type == PxClothFabricPhaseType::eBENDING ? PxClothPhaseSolverConfig::eBENDING
                                                                          : PxClothPhaseSolverConfig::eSTIFF);
    EXPECT_EQ(config.stiffness, 1.0f);
    EXPECT_EQ(config.stretchStiffness, 1.0f);
    EXPECT_EQ(config.stretchLimit, 1.0f);
  }
  EXPECT_EQ(cloth->getPhaseSolverConfig(static_cast<PxClothFabricPhaseType::Enum>(3)).solverType,
            PxClothPhaseSolverConfig::eINVALID);
  PxCloth* made =
      physics_->createCloth(PxTransform(), *fabric_, particles.data(), PxClothCollisionData(), {});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getSolverFrequency(), 60.0f);
}

TEST_F(ClothWorld, TheSceneListsClothsAsClothActorsInTheOrderTheyEntered) {
  PxMaterial* material = physics_->createMaterial(0.5f, 0.5f, 0.1f);
  auto body = [&](PxReal x) {
    PxRigidDynamic* actor = physics_->createRigidDynamic(PxTransform(PxVec3(x, 5.0f, 0.0f)));
    actor->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
    return actor;
  };
  const ClothGrid grid = squareGrid(3, 1.0f, PxVec3(0.0f));
  PxRigidDynamic* a = body(0.0f);
  scene_->addActor(*a);
  PxCloth* first = makeCloth(grid);
  PxRigidDynamic* b = body(3.0f);
  scene_->addActor(*b);
  PxCloth* second = makeCloth(grid);
  EXPECT_EQ(first->getScene(), scene_);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 2u);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 2u);
  PxActor* listed[4] = {};
  ASSERT_EQ(scene_->getActors(PxActorTypeSelectionFlag::eCLOTH, listed, 4), 2u);
  EXPECT_EQ(listed[0], first);
  EXPECT_EQ(listed[1], second);
  ASSERT_EQ(scene_->getActors(PxActorTypeSelectionFlag::eCLOTH | PxActorTypeSelectionFlag::eRIGID_DYNAMIC,
                              listed, 4),
            4u);
  EXPECT_EQ(listed[0], a);
  EXPECT_EQ(listed[1], first);
  EXPECT_EQ(listed[2], b);
  EXPECT_EQ(listed[3], second);

  // Only rigid actors join aggregates.
  PxAggregate* aggregate = physics_->createAggregate(4, false);
  errors_.messages.clear();
  PxCloth* loose = makeCloth(grid, {}, PxClothCollisionData(), false);
  EXPECT_FALSE(aggregate->addActor(*loose));
  EXPECT_EQ(errors_.messages.size(), 1u);

  first->release();
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 1u);
  ASSERT_EQ(scene_->getActors(PxActorTypeSelectionFlag::eCLOTH, listed, 4), 1u);
  EXPECT_EQ(listed[0], second);
  scene_->removeActor(*second);
  EXPECT_EQ(scene_->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 0u);
  EXPECT_EQ(second->getScene(), nullptr);
  material->release();
}

// Each order ends with nothing alive: the fixture's tear-down checks the SDK's objects and the
// allocator's blocks after releasing the scene and the physics object.
struct ReleaseOrder {
  const char* name;
  std::vector<std::string> steps;  // "cloth", "fabric", "scene", "physics"
};

class ClothRelease : public ClothWorld, public ::testing::WithParamInterface<ReleaseOrder> {};

TEST_P(ClothRelease, AnyOrderLeavesNothingBehind) {
  const ClothGrid grid = squareGrid(5, 1.0f, PxVec3(0.0f, 1.0f, 0.0f));
  PxCloth* cloth = makeCloth(grid);
  ASSERT_NE(cloth, nullptr);
  run(3, 1.0f / 60.0f);
  bool clothGone = false;
  for (const std::string& what : GetParam().steps) {
    errors_.messages.clear();
    if (what == "cloth") {
      cloth->release();
      clothGone = true;
    } else if (what == "fabric") {
      fabric_->release();
      // A fabric in use is refused; it stays, and the cloth with it.
      EXPECT_EQ(errors_.messages.size(), clothGone ? 0u : 1u);
      if (!clothGone) {
        EXPECT_EQ(cloth->getFabric()->getNbParticles(), 25u);
      }
    } else if (what == "scene") {
      scene_->release();
      scene_ = nullptr;
      if (!clothGone) {
        EXPECT_EQ(cloth->getScene(), nullptr);
      }
    } else if (what == "physics") {
      if (scene_ != nullptr) scene_->release();
      scene_ = nullptr;
      physics_->release();
      physics_ = nullptr;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ClothRelease,
    ::testing::Values(ReleaseOrder{"cloth then fabric", {"cloth", "fabric"}},
                      ReleaseOrder{"fabric refused, cloth, fabric", {"fabric", "cloth", "fabric"}},
                      ReleaseOrder{"fabric refused, then the physics object", {"fabric", "physics"}},
                      ReleaseOrder{"scene first", {"scene", "cloth", "fabric"}},
                      ReleaseOrder{"the physics object alone", {"physics"}}),
    [](const ::testing::TestParamInfo<ReleaseOrder>& info) { return "order" + std::to_string(info.index); });

// ---------------------------------------------------------------------------------------------
// Particles: locks and writes

TEST_F(ClothWorld, TheLockLendsASnapshotOnceUntilItsUnlock) {
  const ClothGrid grid = squareGrid(3, 1.0f, PxVec3(0.0f, 2.0f, 0.0f));
  PxCloth* cloth = makeCloth(grid);
  PxClothReadData* data = cloth->lockClothReadData();
  ASSERT_NE(data, nullptr);
  errors_.messages.clear();
  EXPECT_EQ(cloth->lockParticleData(), nullptr) << "lent already";
  EXPECT_EQ(errors_.messages.size(), 1u);
  run(5, 1.0f / 60.0f);
  EXPECT_EQ(data->particles[0].pos, grid.points[0]) << "the lent particles stay as they were lent";
  data->unlock();
  PxClothParticleData* again = cloth->lockParticleData();
  ASSERT_NE(again, nullptr);
  EXPECT_LT(again->particles[0].pos.y, 2.0f);
  again->unlock();
}

TEST_F(ClothWorld, EqualCurrentAndPreviousParticlesStopEveryParticle) {
  const ClothGrid grid = squareGrid(5, 1.0f, PxVec3(0.0f, 3.0f, 0.0f));
  PxCloth* cloth = makeCloth(grid);
  run(10, 1.0f / 60.0f);
  const std::vector<PxClothParticle> now = readParticles(*cloth);
  ASSERT_LT(now[0].pos.y, 3.0f - 0.1f) << "falling";
  cloth->setParticles(now.data(), now.data());
  scene_->setGravity(PxVec3(0.0f));
  run(3, 1.0f / 60.0f);
  const std::vector<PxClothParticle> after = readParticles(*cloth);
  ASSERT_EQ(after.size(), now.size());
  EXPECT_EQ(std::memcmp(after.data(), now.data(), now.size() * sizeof(PxClothParticle)), 0);

  // Without previous particles, they keep where they were: the jump becomes a velocity.
  std::vector<PxClothParticle> raised = after;
  for (PxClothParticle& p : raised) p.pos.y += 0.01f;
  cloth->setParticles(raised.data(), nullptr);
  run(1, 1.0f / 60.0f);
  EXPECT_NEAR(readParticles(*cloth)[0].pos.y, raised[0].pos.y + 2 * 0.01f, 1e-5f) << "two iterations";
}

TEST_F(ClothWorld, PinsMovedBySetParticlesEveryStepCarryTheClothAlong) {
  const ClothGrid grid = squareGrid(10, 1.0f, PxVec3(0.0f, 2.0f, 0.0f));
  std::vector<PxClothParticle> particles = particlesOf(grid);
  const PxU32 pins[2] = {grid.index(0, 0), grid.index(9, 0)};
  for (PxU32 pin : pins) particles[pin].invWeight = 0.0f;
  PxCloth* cloth = makeCloth(grid, particles);
  cloth->setDampingCoefficient(0.5f);
  const PxVec3 perStep(0.02f, 0.0f, 0.01f);
  const int steps = 60;
  for (int s = 0; s < steps; ++s) {
    // Read both arrays, move the pins in both (they go without a velocity), write them back.
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(data, nullptr);
    std::vector<PxClothParticle> now(data->particles, data->particles + grid.points.size());
    std::vector<PxClothParticle> before(data->previousParticles,
                                        data->previousParticles + grid.points.size());
    data->unlock();
    for (PxU32 pin : pins) {
      now[pin].pos += perStep;
      before[pin].pos = now[pin].pos;
    }
    cloth->setParticles(now.data(), before.data());
    run(1, 1.0f / 60.0f);
  }
  run(120, 1.0f / 60.0f);  // the pins rest; the cloth settles below them
  const std::vector<PxClothParticle> end = readParticles(*cloth);
  PxVec3 pinMiddle(0.0f);
  for (PxU32 pin : pins) {
    const PxVec3 expected = grid.points[pin] + perStep * static_cast<PxReal>(steps);
    EXPECT_NEAR(end[pin].pos.x, expected.x, 1e-4f);
    EXPECT_EQ(end[pin].pos.y, expected.y);
    EXPECT_NEAR(end[pin].pos.z, expected.z, 1e-4f);
    pinMiddle += end[pin].pos * 0.5f;
  }
  PxVec3 mean(0.0f);
  for (const PxClothParticle& p : end) mean += p.pos / static_cast<PxReal>(end.size());
  EXPECT_NEAR(mean.x, pinMiddle.x, 0.05f) << "the cloth followed its pins";
  EXPECT_NEAR(mean.z, pinMiddle.z, 0.05f);
  EXPECT_LT(lowestPoint(end), 2.0f - 0.8f) << "and hangs from them";
}

TEST_F(ClothWorld, WritesWithBadValuesAreRefusedAndChangeNothing) {
  const ClothGrid grid = squareGrid(3, 1.0f, PxVec3(0.0f));
  const PxClothCollisionSphere spheres[1] = {{PxVec3(0.0f, -1.0f, 0.0f), 0.25f}};
  PxCloth* cloth = makeCloth(grid, {}, collisionData(spheres, 1));
  std::vector<PxClothParticle> bad = particlesOf(grid);
  bad[1].invWeight = std::nanf("");
  std::vector<PxVec4> badAccelerations(9, PxVec4(0.0f));
  badAccelerations[8].y = INFINITY;
  const PxClothCollisionSphere badSphere[1] = {{PxVec3(0.0f), -1.0f}};
  PxClothPhaseSolverConfig tooStiff, shortLimit, noSuchSolver;
  tooStiff.stiffness = 1.5f;
  shortLimit.stretchLimit = 0.5f;
  noSuchSolver.solverType = static_cast<PxClothPhaseSolverConfig::SolverType>(7);
  struct Write {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"particles missing", [&] { cloth->setParticles(nullptr, nullptr); }},
      {"an inverse weight that is not a number", [&] { cloth->setParticles(bad.data(), nullptr); }},
      {"an acceleration that is not finite",
       [&] { cloth->setParticleAccelerations(badAccelerations.data()); }},
      {"an external acceleration that is not a number",
       [&] { cloth->setExternalAcceleration(PxVec3(std::nanf(""), 0, 0)); }},
      {"a negative radius", [&] { cloth->setCollisionSpheres(badSphere); }},
      {"no solver frequency", [&] { cloth->setSolverFrequency(0.0f); }},
      {"damping above 1", [&] { cloth->setDampingCoefficient(1.5f); }},
      {"negative drag", [&] { cloth->setDragCoefficient(-0.1f); }},
      {"inertia that is not a number", [&] { cloth->setInertiaScale(std::nanf("")); }},
      {"friction above 1", [&] { cloth->setFrictionCoefficient(2.0f); }},
      {"a stiffness above 1",
       [&] { cloth->setPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING, tooStiff); }},
      {"a stretch limit below 1",
       [&] { cloth->setPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING, shortLimit); }},
      {"a solver type that does not exist",
       [&] { cloth->setPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING, noSuchSolver); }},
      {"a phase type that does not exist",
       [&] {
         cloth->setPhaseSolverConfig(static_cast<PxClothFabricPhaseType::Enum>(5),
                                     PxClothPhaseSolverConfig());
       }},
      {"a pose that is not a rigid transform",
       [&] { cloth->setTargetPose(PxTransform(PxVec3(INFINITY, 0, 0))); }},
  };
  const std::vector<PxClothParticle> before = readParticles(*cloth);
  for (Write& c : cases) {
    errors_.messages.clear();
    c.call();
    EXPECT_EQ(errors_.messages.size(), 1u) << c.name;
  }
  const std::vector<PxClothParticle> after = readParticles(*cloth);
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(PxClothParticle)), 0);
  PxVec4 accelerations[9];
  EXPECT_FALSE(cloth->getParticleAccelerations(accelerations));
  EXPECT_EQ(cloth->getExternalAcceleration(), PxVec3(0.0f));
  PxClothCollisionSphere sphere;
  cloth->getCollisionData(&sphere, nullptr);
  EXPECT_EQ(sphere.radius, 0.25f);
  EXPECT_EQ(cloth->getSolverFrequency(), 120.0f);
  EXPECT_EQ(cloth->getDampingCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getDragCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getInertiaScale(), 1.0f);
  EXPECT_EQ(cloth->getFrictionCoefficient(), 0.0f);
  EXPECT_EQ(cloth->getPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING).stiffness, 1.0f);
  EXPECT_EQ(cloth->getPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING).stretchLimit, 1.0f);
  EXPECT_EQ(cloth->getPhaseSolverConfig(PxClothFabricPhaseType::eSHEARING).solverType,
            PxClothPhaseSolverConfig::eSTIFF);
}

TEST_F(ClothWorld, CallsWhileTheSceneStepsAreRefused) {
  HeldDispatcher held;
  PxScene* scene = physics_->createScene(sceneDesc(&held));
  const ClothGrid grid = squareGrid(3, 1.0f, PxVec3(0.0f, 1.0f, 0.0f));
  PxCloth* cloth = makeCloth(grid, {}, PxClothCollisionData(), false);
  scene->addActor(*cloth);
  const std::vector<PxClothParticle> particles = particlesOf(grid);
  scene->simulate(1.0f / 60.0f);
  errors_.messages.clear();
  EXPECT_EQ(cloth->lockParticleData(), nullptr);
  cloth->setParticles(particles.data(), particles.data());
  cloth->setDampingCoefficient(0.5f);
  cloth->release();
  EXPECT_EQ(errors_.messages.size(), 4u);
  held.runAll();
  ASSERT_TRUE(scene->fetchResults(true));
  EXPECT_EQ(cloth->getDampingCoefficient(), 0.0f);
  EXPECT_LT(readParticles(*cloth)[0].pos.y, 1.0f) << "the step ran, untouched";
  scene->release();
}

// ---------------------------------------------------------------------------------------------
// Free fall

struct FallCase {
  const char* name;
  PxVec3 external;
  PxVec3 ownAcceleration;  // given to the particles of `chosen` only
  std::vector<PxU32> chosen;
};

class ClothFall : public ClothWorld, public ::testing::WithParamInterface<FallCase> {};

// With damping and drag 0 each free particle falls as x0 + (g + a) t^2 / 2; Verlet from rest lands
// (n + 1) / n of that after n iterations, 61/60 here.
TEST_P(ClothFall, AFreeSquareFallsInClosedFormWithItsAccelerations) {
  const FallCase& c = GetParam();
  const ClothGrid grid = squareGrid(6, 1.0f, PxVec3(0.0f, 10.0f, 0.0f));
  PxCloth* cloth = makeCloth(grid);
  // A cloth made without flags meets only its own spheres and capsules: it falls through this slab.
  PxMaterial* material = physics_->createMaterial(0.5f, 0.5f, 0.1f);
  PxRigidStatic* slab = physics_->createRigidStatic(PxTransform(PxVec3(0.0f, 9.8f, 0.0f)));
  slab->createShape(PxBoxGeometry(2.0f, 0.1f, 2.0f), *material);
  scene_->addActor(*slab);
  material->release();
  if (!c.chosen.empty()) {
    // Particles pulled apart would pull on one another: this case measures them alone.
    setPhases(*cloth, kAllPhases, PxClothPhaseSolverConfig::eINVALID, 1.0f);
    std::vector<PxVec4> accelerations(grid.points.size(), PxVec4(0.0f));
    for (PxU32 i : c.chosen) accelerations[i] = PxVec4(c.ownAcceleration, 0.0f);
    cloth->setParticleAccelerations(accelerations.data());
  }
  cloth->setExternalAcceleration(c.external);
  const int steps = 30;
  const PxReal dt = 1.0f / 60.0f;
  run(steps, dt);
  const PxReal t = steps * dt;
  const std::vector<PxClothParticle> end = readParticles(*cloth);
  for (PxU32 i = 0; i < end.size(); ++i) {
    PxVec3 a = scene_->getGravity() + c.external;
    for (PxU32 k : c.chosen)
      if (k == i) a += c.ownAcceleration;
    const PxVec3 expected = a * (0.5f * t * t);
    const PxVec3 moved = end[i].pos - grid.points[i];
    for (unsigned axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(moved[axis], expected[axis], 0.02f * std::fabs(expected[axis]) + 1e-6f)
          << c.name << ": particle " << i << " axis " << axis;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accelerations, ClothFall,
    ::testing::Values(
        FallCase{"gravity alone", PxVec3(0.0f), PxVec3(0.0f), {}},
        FallCase{"an external acceleration", PxVec3(2.0f, 3.0f, -1.0f), PxVec3(0.0f), {}},
        FallCase{"accelerations of chosen particles", PxVec3(0.0f), PxVec3(4.0f, -2.0f, 1.0f), {0, 7, 20}}),
    [](const ::testing::TestParamInfo<FallCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ClothWorld, DampingAndDragSlowAFallAlikeAtEverySolverFrequency) {
  const ClothGrid grid = squareGrid(4, 1.0f, PxVec3(0.0f, 10.0f, 0.0f));
  auto drop = [&](PxReal damping, PxReal drag, PxReal frequency) {
    PxCloth* cloth = makeCloth(grid);
    cloth->setDampingCoefficient(damping);
    cloth->setDragCoefficient(drag);
    cloth->setSolverFrequency(frequency);
    run(30, 1.0f / 60.0f);
    const PxReal fallen = 10.0f - readParticles(*cloth)[0].pos.y;
    cloth->release();
    fabric_->release();
    return fallen;
  };
  const PxReal free = drop(0.0f, 0.0f, 120.0f);
  const PxReal damped = drop(0.5f, 0.0f, 120.0f);
  const PxReal dragged = drop(0.0f, 0.5f, 120.0f);
  EXPECT_LT(damped, 0.6f * free);
  // Still air and a resting frame: both take the same share of the velocity.
  EXPECT_FLOAT_EQ(dragged, damped);
  EXPECT_NEAR(drop(0.5f, 0.0f, 480.0f), damped, 0.03f * damped)
      << "the coefficients are per time, not per iteration";
}

// ---------------------------------------------------------------------------------------------
// Drapes

class PinnedDrape : public ClothWorld {
 protected:
  // A 20 x 20 square of side 2 at height 2, pinned at the two corners of one edge, hanging for 2 s.
  std::vector<PxClothParticle> drape(PxReal stretch, PxReal bending) {
    std::vector<PxClothParticle> particles = particlesOf(grid_);
    for (PxU32 pin : pins_) particles[pin].invWeight = 0.0f;
    PxCloth* cloth = makeCloth(grid_, particles);
    setPhases(*cloth, {PxClothFabricPhaseType::eSTRETCHING, PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL},
              PxClothPhaseSolverConfig::eSTIFF, stretch);
    setPhases(*cloth, {PxClothFabricPhaseType::eBENDING}, PxClothPhaseSolverConfig::eBENDING, bending);
    run(120, 1.0f / 60.0f);
    std::vector<PxClothParticle> end = readParticles(*cloth);
    cloth->release();
    fabric_->release();
    return end;
  }

  // The mean angle between the normals of the two triangles of every inner edge.
  double meanFold(const std::vector<PxClothParticle>& p) const {
    std::map<std::pair<PxU32, PxU32>, std::vector<PxVec3>> normalsByEdge;
    for (std::size_t t = 0; t < grid_.triangles.size(); t += 3) {
      const PxU32* c = &grid_.triangles[t];
      const PxVec3 normal = (p[c[1]].pos - p[c[0]].pos).cross(p[c[2]].pos - p[c[0]].pos).getNormalized();
      for (int k = 0; k < 3; ++k)
        normalsByEdge[{std::min(c[k], c[(k + 1) % 3]), std::max(c[k], c[(k + 1) % 3])}].push_back(normal);
    }
    double sum = 0.0;
    int count = 0;
    for (const auto& entry : normalsByEdge) {
      if (entry.second.size() != 2) continue;
      sum +=
          std::acos(std::min(1.0, std::max(-1.0, static_cast<double>(entry.second[0].dot(entry.second[1])))));
      ++count;
    }
    return sum / count;
  }

  ClothGrid grid_ = squareGrid(20, 2.0f, PxVec3(0.0f, 2.0f, 0.0f));
  PxU32 pins_[2] = {grid_.index(0, 0), grid_.index(19, 0)};
};

TEST_F(PinnedDrape, PinsStayPutAndStretchStiffnessHoldsTheEdges) {
  const std::vector<PxClothParticle> stiff = drape(1.0f, 0.5f);
  const std::vector<PxClothParticle> soft = drape(0.2f, 0.5f);
  for (PxU32 pin : pins_) {
    EXPECT_EQ(stiff[pin].pos, grid_.points[pin]);
    EXPECT_EQ(soft[pin].pos, grid_.points[pin]);
  }
  EXPECT_LT(lowestPoint(stiff), 0.5f) << "it hangs";
  const double stiffStrain = meanEdgeStrain(grid_, stiff);
  const double softStrain = meanEdgeStrain(grid_, soft);
  EXPECT_LT(stiffStrain, 0.10);
  EXPECT_GT(softStrain, 1.2 * stiffStrain);
}

TEST_F(PinnedDrape, BendingStiffnessSmoothsTheFold) {
  const double limp = meanFold(drape(1.0f, 0.0f));
  const double firm = meanFold(drape(1.0f, 1.0f));
  EXPECT_LT(firm, 0.8 * limp) << "limp " << limp << ", firm " << firm;
}

TEST_F(ClothWorld, ASquareDroppedOnABarDrapesOverItOutsideItsRadius) {
  BarDrape drape;
  ASSERT_TRUE(drape.build(*cooking_, *physics_, *scene_));
  for (int f = 0; f < 100; ++f) BarDrape::frame(*scene_);
  const std::vector<PxClothParticle> end = readParticles(*drape.cloth);
  PxReal nearest = 1e9f;
  for (const PxClothParticle& p : end)
    nearest = std::min(nearest, distanceToSegment(p.pos, BarDrape::barEnd(0), BarDrape::barEnd(1)));
  EXPECT_GE(nearest, BarDrape::kRadius - 0.01f);
  // It rests on the bar (the middle row on its top) and hangs down both sides.
  const PxU32 n = BarDrape::kSide;
  EXPECT_NEAR(end[drape.grid.index(n / 2, n / 2)].pos.y, BarDrape::kRadius, 0.05f);
  EXPECT_LT(end[drape.grid.index(n / 2, 0)].pos.y, 0.0f);
  EXPECT_LT(end[drape.grid.index(n / 2, n - 1)].pos.y, 0.0f);
  EXPECT_LT(meanEdgeStrain(drape.grid, end), 0.10);
}

TEST_F(ClothWorld, TwoRunsOfOneDrapeGiveBitIdenticalParticles) {
  std::vector<PxClothParticle> runs[2];
  for (std::vector<PxClothParticle>& out : runs) {
    PxScene* scene = physics_->createScene(sceneDesc(dispatcher_));
    BarDrape drape;
    ASSERT_TRUE(drape.build(*cooking_, *physics_, *scene));
    for (int f = 0; f < 40; ++f) BarDrape::frame(*scene);
    out = readParticles(*drape.cloth);
    drape.release();
    scene->release();
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(PxClothParticle)), 0);
}

TEST_F(ClothWorld, SpheresSetBetweenStepsPushTheClothOutByTheStepsEnd) {
  scene_->setGravity(PxVec3(0.0f));
  const ClothGrid grid = squareGrid(11, 2.0f, PxVec3(0.0f));
  const PxClothCollisionSphere below[1] = {{PxVec3(0.0f, -1.0f, 0.0f), 0.4f}};
  PxCloth* cloth = makeCloth(grid, {}, collisionData(below, 1));
  run(2, 1.0f / 60.0f);
  EXPECT_EQ(readParticles(*cloth)[grid.index(5, 5)].pos, grid.points[grid.index(5, 5)])
      << "nothing touched it";
  const PxClothCollisionSphere risen[1] = {{PxVec3(0.0f, -0.1f, 0.0f), 0.4f}};
  cloth->setCollisionSpheres(risen);
  PxClothCollisionSphere read;
  cloth->getCollisionData(&read, nullptr);
  EXPECT_EQ(read.pos, risen[0].pos);
  run(1, 1.0f / 60.0f);
  for (const PxClothParticle& p : readParticles(*cloth))
    EXPECT_GE((p.pos - risen[0].pos).magnitude(), 0.4f - 1e-5f);
  EXPECT_NEAR(readParticles(*cloth)[grid.index(5, 5)].pos.y, 0.3f, 1e-5f) << "the middle rides on top";
}

// ---------------------------------------------------------------------------------------------
// Solver types and frame motion

struct SolverCase {
  const char* name;
  PxClothPhaseSolverConfig::SolverType type;
  PxReal stretchStiffness;
  PxReal stretchLimit;
  PxReal scale;  // the particles start at this multiple of their rest places
  bool corrects;
};

class ClothSolverTypes : public ClothWorld, public ::testing::WithParamInterface<SolverCase> {
 protected:
  // The mean strain of the grid's edges before and after one iteration without gravity, with only
  // the stretching phase (all of this flat grid's edges) solved, by `config`.
  std::pair<double, double> strainOverOneIteration(const PxClothPhaseSolverConfig& config, PxReal scale) {
    scene_->setGravity(PxVec3(0.0f));
    const ClothGrid grid = squareGrid(8, 1.0f, PxVec3(0.0f));
    std::vector<PxClothParticle> particles = particlesOf(grid);
    for (PxClothParticle& p : particles) p.pos *= scale;
    PxCloth* cloth = makeCloth(grid, particles);
    setPhases(*cloth, kAllPhases, PxClothPhaseSolverConfig::eINVALID, 1.0f);
    cloth->setPhaseSolverConfig(PxClothFabricPhaseType::eSTRETCHING_HORIZONTAL, config);
    run(1, 1.0f / 120.0f);
    return {meanEdgeStrain(grid, particles), meanEdgeStrain(grid, readParticles(*cloth))};
  }
};

TEST_P(ClothSolverTypes, OneIterationCorrectsOrLeavesTheStrainAsTheSolverTypeSays) {
  const SolverCase& c = GetParam();
  PxClothPhaseSolverConfig config(c.type);
  config.stretchStiffness = c.stretchStiffness;
  config.stretchLimit = c.stretchLimit;
  const auto [before, after] = strainOverOneIteration(config, c.scale);
  if (c.corrects) {
    EXPECT_LT(after, 0.95 * before) << c.name;
  } else {
    EXPECT_EQ(after, before) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, ClothSolverTypes,
    ::testing::Values(
        SolverCase{"not solved", PxClothPhaseSolverConfig::eINVALID, 1.0f, 1.0f, 1.3f, false},
        SolverCase{"stiff", PxClothPhaseSolverConfig::eSTIFF, 1.0f, 1.0f, 1.3f, true},
        SolverCase{"stiff, compressed", PxClothPhaseSolverConfig::eSTIFF, 1.0f, 1.0f, 0.7f, true},
        SolverCase{"fast", PxClothPhaseSolverConfig::eFAST, 1.0f, 1.0f, 1.3f, true},
        SolverCase{"bending", PxClothPhaseSolverConfig::eBENDING, 1.0f, 1.0f, 1.3f, true},
        SolverCase{"zero stretch, compressed: free", PxClothPhaseSolverConfig::eZEROSTRETCH, 1.0f, 1.0f, 0.7f,
                   false},
        SolverCase{"zero stretch, stretched", PxClothPhaseSolverConfig::eZEROSTRETCH, 1.0f, 1.0f, 1.3f, true},
        SolverCase{"a first stretch left free", PxClothPhaseSolverConfig::eSTIFF, 0.0f, 1.5f, 1.3f, false},
        SolverCase{"past the first stretch", PxClothPhaseSolverConfig::eSTIFF, 0.0f, 1.2f, 1.3f, true}),
    [](const ::testing::TestParamInfo<SolverCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ClothSolverTypes, InOrderCorrectsMoreThanAveragedPerIteration) {
  const double stiff =
      strainOverOneIteration(PxClothPhaseSolverConfig(PxClothPhaseSolverConfig::eSTIFF), 1.3f).second;
  const double fast =
      strainOverOneIteration(PxClothPhaseSolverConfig(PxClothPhaseSolverConfig::eFAST), 1.3f).second;
  EXPECT_LT(stiff, fast);
}

struct FrameCase {
  const char* name;
  PxReal inertia;
  PxReal drag;
  PxReal followed;  // the share of the frame's move the particles made in the world, about
};

class ClothFrame : public ClothWorld, public ::testing::WithParamInterface<FrameCase> {};

// The frame moves 1 along x in each of 10 steps of 1/60 s, without gravity.
TEST_P(ClothFrame, ParticlesResistTheFramesMotionByTheInertiaScale) {
  const FrameCase& c = GetParam();
  scene_->setGravity(PxVec3(0.0f));
  const ClothGrid grid = squareGrid(4, 1.0f, PxVec3(0.0f));
  PxCloth* cloth = makeCloth(grid);
  cloth->setInertiaScale(c.inertia);
  cloth->setDampingCoefficient(0.0f);
  cloth->setDragCoefficient(c.drag);
  for (int s = 1; s <= 10; ++s) {
    cloth->setTargetPose(PxTransform(PxVec3(static_cast<PxReal>(s), 0.0f, 0.0f)));
    run(1, 1.0f / 60.0f);
  }
  EXPECT_EQ(cloth->getGlobalPose().p, PxVec3(10.0f, 0.0f, 0.0f));
  const PxVec3 world = cloth->getGlobalPose().transform(readParticles(*cloth)[5].pos);
  EXPECT_NEAR(world.x - grid.points[5].x, 10.0f * c.followed, 0.5f) << c.name;
  EXPECT_NEAR(world.y, grid.points[5].y, 1e-4f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inertia, ClothFrame,
    ::testing::Values(FrameCase{"full inertia: they stay in the world", 1.0f, 0.0f, 0.0f},
                      FrameCase{"no inertia: they go with the frame", 0.0f, 0.0f, 1.0f},
                      FrameCase{"no inertia, drag: they trail behind", 0.0f, 1.0f, 0.0f}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ClothWorld, ATeleportedClothKeepsItsShapeInTheNewFrame) {
  const ClothGrid grid = squareGrid(4, 1.0f, PxVec3(0.0f));
  PxCloth* cloth = makeCloth(grid);
  const PxTransform pose(PxVec3(5.0f, 1.0f, 0.0f), PxQuat(0.5f, PxVec3(0.0f, 1.0f, 0.0f)));
  cloth->setGlobalPose(pose);
  EXPECT_EQ(cloth->getGlobalPose(), pose);
  const std::vector<PxClothParticle> local = readParticles(*cloth);
  for (PxU32 i = 0; i < local.size(); ++i) EXPECT_EQ(local[i].pos, grid.points[i]);
}

}  // namespace
