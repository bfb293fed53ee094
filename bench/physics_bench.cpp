// The physics stand-in beside raw Bullet on the same work, in one run: 15,000 kinematic boxes
// following targets over 3 substeps a frame; 2,000 boxes dropped onto a 20,000-triangle terrain and
// stepped 100 times; 100,000 box overlap queries among 10,000 boxes. The raw side is what a Bullet
// user would write: kinematic bodies with motion states, a shared box shape, a BVH triangle mesh,
// and for the yes-or-no overlap queries the broadphase's pairs and a boolean GJK test each (the
// anchor); contactTest, which builds contact manifolds, runs beside it for reference.
//
// Then the plug-in's physics layer beside the SDK it drives, in the same process: the same 15,000
// kinematic boxes moved by the kinematic body registry (one target a frame, interpolated over the
// 3 substeps) against their targets set directly; and an animated 20,000-triangle HrdTerrain cooked
// again by the post step's terrain update (host mesh read, cooking, actor) against one plain cook
// of the same triangles.
//
// And agents' ragdolls, with the plug-in loaded: 1,000 agents of 30 bones (25 kinematic bodies
// each) driven for a frame by `_KinematicDynMsg` and stepped in 3 substeps, against the same bodies
// given the same frame's targets directly and stepped alike; and 100 ragdolls switched dynamic,
// falling onto the ground plane, each frame followed by its agent (`_KinematicDynMsg`) and stepped
// in 3 substeps, against the same bodies only stepped with their root poses read.
//
// And the rigid-body emitter's steps beside the same overlap queries made directly on the SDK: its
// hold, delete and bomb contact steps over 5,000 live bodies (500 of them held on kinematic
// boxes), and a missile step (hold queries, then guidance) of 5,000 missiles among 1,000 targets.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "physics/ActorTag.h"
#include "physics/AgentCloth.h"
#include "physics/AgentRagdoll.h"
#include "physics/EmitterContacts.h"
#include "physics/FieldSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PostStepPhysics.h"
#include "physics/PhysicsMeshRecord.h"
#include "physics/RigidBodyEmitter.h"
#include "physics/RigidBodyRegistry.h"
#include "physics/TerrainActors.h"
#include "plugin/PluginEntry.h"
#include "world/ClothBindingTable.h"

#include <PxPhysicsAPI.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Messages.h>

#include "BaselineRatio.h"

#include <benchmark/benchmark.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace physx;

namespace {

// ---------------------------------------------------------------------------------------------
// Worlds

// The SDK world as the plug-in builds it, torn down with the benchmark.
struct SdkWorld {
  PxDefaultAllocator allocator;
  PxDefaultErrorCallback errors;
  PxFoundation* foundation = nullptr;
  PxPhysics* physics = nullptr;
  PxDefaultCpuDispatcher* dispatcher = nullptr;
  PxScene* scene = nullptr;
  PxMaterial* material = nullptr;

  explicit SdkWorld(const PxVec3& gravity) {
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxTolerancesScale scale;
    scale.length = 5.0f;
    physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale);
    PxInitExtensions(*physics);
    dispatcher = PxDefaultCpuDispatcherCreate(1);
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = gravity;
    desc.cpuDispatcher = dispatcher;
    desc.filterShader = PxDefaultSimulationFilterShader;
    scene = physics->createScene(desc);
    material = physics->createMaterial(0.5f, 0.5f, 0.1f);
  }
  ~SdkWorld() {
    scene->release();
    physics->release();
    dispatcher->release();
    foundation->release();
  }
  void step(PxReal dt) {
    scene->simulate(dt);
    scene->fetchResults(true);
  }
  PxRigidDynamic* box(const PxTransform& pose, const PxVec3& half) {
    PxRigidDynamic* body = physics->createRigidDynamic(pose);
    body->createShape(PxBoxGeometry(half), *material);
    PxRigidBodyExt::updateMassAndInertia(*body, 1.0f);
    return body;
  }
};

// An SDK pose as Bullet's transform.
btTransform bulletPose(const PxTransform& p) {
  return btTransform(btQuaternion(p.q.x, p.q.y, p.q.z, p.q.w), btVector3(p.p.x, p.p.y, p.p.z));
}

// A plain Bullet world on the calling thread.
struct BulletWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btMotionState>> motions;

  explicit BulletWorld(const btVector3& gravity) { world.setGravity(gravity); }
  ~BulletWorld() { clear(); }
  btRigidBody* add(btCollisionShape* shape, const btTransform& pose, btScalar mass) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return bodies.back().get();
  }
  void clear() {
    for (auto& body : bodies) world.removeRigidBody(body.get());
    bodies.clear();
    motions.clear();
  }
};

// ---------------------------------------------------------------------------------------------
// Kinematic boxes

constexpr int kKinematicSide = 123;  // 15,129 boxes
constexpr int kSubsteps = 3;
constexpr float kFrame = 1.0f / 24.0f;

// Where box i is at time t: its grid place, swaying, and turning about y.
PxTransform kinematicPose(int i, float t) {
  const float x = 2.0f * (i % kKinematicSide), z = 2.0f * (i / kKinematicSide);
  const float phase = 0.01f * i;
  return PxTransform(PxVec3(x + 0.3f * std::sin(t + phase), 1.0f + 0.2f * std::cos(2 * t + phase), z),
                     PxQuat(0.5f * t + phase, PxVec3(0.0f, 1.0f, 0.0f)));
}

void BM_KinematicTargets_Sdk(benchmark::State& state) {
  SdkWorld sdk(PxVec3(0.0f, -9.81f, 0.0f));
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < kKinematicSide * kKinematicSide; ++i) {
    PxRigidDynamic* box = sdk.box(kinematicPose(i, 0.0f), PxVec3(0.4f));
    box->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
    sdk.scene->addActor(*box);
    boxes.push_back(box);
  }
  float t = 0.0f;
  for (auto _ : state) {
    for (int s = 1; s <= kSubsteps; ++s) {
      const float at = t + kFrame * s / kSubsteps;
      for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setKinematicTarget(kinematicPose(int(i), at));
      sdk.step(kFrame / kSubsteps);
    }
    t += kFrame;
  }
  state.counters["boxes"] = double(boxes.size());
}

void BM_KinematicTargets_Bullet(benchmark::State& state) {
  BulletWorld bullet(btVector3(0, -9.81f, 0));
  btBoxShape shape(btVector3(0.4f, 0.4f, 0.4f));
  std::vector<btDefaultMotionState*> motions;
  for (int i = 0; i < kKinematicSide * kKinematicSide; ++i) {
    const PxTransform pose = kinematicPose(i, 0.0f);
    const btTransform start(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w),
                            btVector3(pose.p.x, pose.p.y, pose.p.z));
    auto motion = std::make_unique<btDefaultMotionState>(start);
    motions.push_back(motion.get());
    btRigidBody::btRigidBodyConstructionInfo info(0, motion.get(), &shape);
    bullet.motions.push_back(std::move(motion));
    bullet.bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* body = bullet.bodies.back().get();
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setActivationState(DISABLE_DEACTIVATION);
    bullet.world.addRigidBody(body);
  }
  float t = 0.0f;
  for (auto _ : state) {
    for (int s = 1; s <= kSubsteps; ++s) {
      const float at = t + kFrame * s / kSubsteps;
      for (std::size_t i = 0; i < motions.size(); ++i) {
        const PxTransform pose = kinematicPose(int(i), at);
        motions[i]->setWorldTransform(bulletPose(pose));
      }
      bullet.world.stepSimulation(kFrame / kSubsteps, 0);
    }
    t += kFrame;
  }
  state.counters["boxes"] = double(motions.size());
}

// ---------------------------------------------------------------------------------------------
// Boxes settling on a terrain

// 101 x 101 points 2 apart, rolling hills: 100 x 100 quads, 20,000 triangles.
struct Terrain {
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles;
  Terrain() {
    const int n = 101;
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const float px = 2.0f * x - 100.0f, pz = 2.0f * z - 100.0f;
        points.emplace_back(px, 1.5f * std::sin(0.15f * px) * std::cos(0.1f * pz), pz);
      }
    for (int z = 0; z + 1 < n; ++z)
      for (int x = 0; x + 1 < n; ++x) {
        const PxU32 a = PxU32(z * n + x), b = a + 1, c = a + PxU32(n), d = c + 1;
        triangles.insert(triangles.end(), {a, c, b, b, c, d});
      }
  }
};

const Terrain& terrain() {
  static Terrain t;
  return t;
}

constexpr int kFallingSide = 45;  // 2,025 boxes
constexpr int kSettleSteps = 100;

PxVec3 fallingPlace(int i) {
  return PxVec3(3.0f * (i % kFallingSide) - 66.0f, 4.0f + (i % 7) * 0.5f, 3.0f * (i / kFallingSide) - 66.0f);
}

void BM_SettleOnMesh_Sdk(benchmark::State& state) {
  SdkWorld sdk(PxVec3(0.0f, -9.81f, 0.0f));
  PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *sdk.foundation, PxCookingParams());
  PxTriangleMeshDesc desc;
  desc.points.count = PxU32(terrain().points.size());
  desc.points.stride = sizeof(PxVec3);
  desc.points.data = terrain().points.data();
  desc.triangles.count = PxU32(terrain().triangles.size() / 3);
  desc.triangles.stride = 3 * sizeof(PxU32);
  desc.triangles.data = terrain().triangles.data();
  PxDefaultMemoryOutputStream cooked;
  cooking->cookTriangleMesh(desc, cooked);
  cooking->release();
  PxDefaultMemoryInputData in(cooked.getData(), cooked.getSize());
  PxTriangleMesh* mesh = sdk.physics->createTriangleMesh(in);
  PxRigidStatic* ground = sdk.physics->createRigidStatic(PxTransform(PxVec3(0.0f)));
  ground->createShape(PxTriangleMeshGeometry(mesh), *sdk.material);
  sdk.scene->addActor(*ground);
  double resting = 0;
  for (auto _ : state) {
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < kFallingSide * kFallingSide; ++i) {
      boxes.push_back(sdk.box(PxTransform(fallingPlace(i), PxQuat(0.3f * i, PxVec3(1, 1, 0).getNormalized())),
                              PxVec3(0.5f)));
      sdk.scene->addActor(*boxes.back());
    }
    for (int s = 0; s < kSettleSteps; ++s) sdk.step(1.0f / 60.0f);
    resting = 0;
    for (PxRigidDynamic* box : boxes) {
      resting += box->getLinearVelocity().magnitude() < 0.5f;
      box->release();
    }
  }
  state.counters["boxes"] = kFallingSide * kFallingSide;
  state.counters["slow at the end"] = resting;
}

void BM_SettleOnMesh_Bullet(benchmark::State& state) {
  BulletWorld bullet(btVector3(0, -9.81f, 0));
  std::vector<PxVec3> points = terrain().points;
  std::vector<PxU32> triangles = terrain().triangles;
  btTriangleIndexVertexArray arrays(int(triangles.size() / 3), reinterpret_cast<int*>(triangles.data()), 12,
                                    int(points.size()), &points[0].x, 12);
  btBvhTriangleMeshShape mesh(&arrays, true);
  bullet.add(&mesh, btTransform::getIdentity(), 0);
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  double resting = 0;
  for (auto _ : state) {
    std::vector<btRigidBody*> boxes;
    for (int i = 0; i < kFallingSide * kFallingSide; ++i) {
      const PxVec3 p = fallingPlace(i);
      boxes.push_back(bullet.add(
          &box,
          btTransform(btQuaternion(btVector3(1, 1, 0).normalized(), 0.3f * i), btVector3(p.x, p.y, p.z)),
          1.0f));
    }
    for (int s = 0; s < kSettleSteps; ++s) bullet.world.stepSimulation(1.0f / 60.0f, 0);
    resting = 0;
    for (btRigidBody* body : boxes) resting += body->getLinearVelocity().length() < 0.5f;
    // Only the boxes go; the terrain (the first body) stays.
    for (std::size_t i = 1; i < bullet.bodies.size(); ++i)
      bullet.world.removeRigidBody(bullet.bodies[i].get());
    bullet.bodies.resize(1);
  }
  state.counters["boxes"] = kFallingSide * kFallingSide;
  state.counters["slow at the end"] = resting;
}

// ---------------------------------------------------------------------------------------------
// Box overlaps

constexpr int kSceneBoxes = 10000;
constexpr int kQueries = 100000;

struct Scatter {
  std::vector<PxTransform> bodies;
  std::vector<PxVec3> bodyHalves;
  std::vector<PxTransform> queries;
  std::vector<PxVec3> queryHalves;
  Scatter() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-100.0f, 100.0f), up(0.0f, 20.0f), size(0.3f, 1.5f),
        unit(-1.0f, 1.0f), angle(0.0f, 6.28f);
    const auto pose = [&] {
      PxVec3 axis(unit(random), unit(random), unit(random));
      axis = axis.magnitude() > 1e-3f ? axis.getNormalized() : PxVec3(0, 1, 0);
      return PxTransform(PxVec3(across(random), up(random), across(random)), PxQuat(angle(random), axis));
    };
    for (int i = 0; i < kSceneBoxes; ++i) {
      bodies.push_back(pose());
      bodyHalves.emplace_back(size(random), size(random), size(random));
    }
    for (int i = 0; i < kQueries; ++i) {
      queries.push_back(pose());
      queryHalves.emplace_back(size(random), size(random), size(random));
    }
  }
};

const Scatter& scatter() {
  static Scatter s;
  return s;
}

void BM_BoxOverlaps_Sdk(benchmark::State& state) {
  SdkWorld sdk(PxVec3(0.0f));
  const Scatter& s = scatter();
  for (int i = 0; i < kSceneBoxes; ++i) {
    PxRigidActor* actor = i % 2 == 0
                              ? static_cast<PxRigidActor*>(sdk.physics->createRigidStatic(s.bodies[i]))
                              : static_cast<PxRigidActor*>(sdk.physics->createRigidDynamic(s.bodies[i]));
    actor->createShape(PxBoxGeometry(s.bodyHalves[i]), *sdk.material)
        ->setQueryFilterData(PxFilterData(1, 0, 0, 0));
    sdk.scene->addActor(*actor);
  }
  const PxSceneQueryFilterData filter(PxFilterData(1, 0, 0, 0),
                                      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  double hits = 0;
  for (auto _ : state) {
    hits = 0;
    PxShape* buffer[16];
    for (int q = 0; q < kQueries; ++q) {
      const PxI32 n =
          sdk.scene->overlapMultiple(PxBoxGeometry(s.queryHalves[q]), s.queries[q], buffer, 16, filter);
      hits += n < 0 ? 16 : n;
    }
  }
  state.counters["hits"] = hits;
}

// Counts the bodies a query box touches.
struct CountContacts : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* last = nullptr;
  int count = 0;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObject* other =
        a->getCollisionObject() == query ? b->getCollisionObject() : a->getCollisionObject();
    if (other != last) ++count;
    last = other;
    return 0;
  }
  const btCollisionObject* query = nullptr;
};

// The scatter's boxes in a Bullet world, every other one static; the shapes the bodies use.
std::vector<std::unique_ptr<btBoxShape>> addSceneBoxes(BulletWorld& bullet, const Scatter& s, bool zeroMargin) {
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  for (int i = 0; i < kSceneBoxes; ++i) {
    shapes.push_back(
        std::make_unique<btBoxShape>(btVector3(s.bodyHalves[i].x, s.bodyHalves[i].y, s.bodyHalves[i].z)));
    if (zeroMargin) shapes.back()->setMargin(0);
    bullet.add(shapes.back().get(), bulletPose(s.bodies[i]), i % 2 == 0 ? 0.0f : 1.0f);
  }
  bullet.world.updateAabbs();
  return shapes;
}

void BM_BoxOverlaps_Bullet(benchmark::State& state) {
  BulletWorld bullet(btVector3(0, 0, 0));
  const Scatter& s = scatter();
  const auto shapes = addSceneBoxes(bullet, s, /*zeroMargin=*/false);
  double hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int q = 0; q < kQueries; ++q) {
      const PxVec3& h = s.queryHalves[q];
      btBoxShape shape(btVector3(h.x, h.y, h.z));
      btCollisionObject probe;
      probe.setCollisionShape(&shape);
      const PxTransform& p = s.queries[q];
      probe.setWorldTransform(bulletPose(p));
      CountContacts counter;
      counter.query = &probe;
      bullet.world.contactTest(&probe, counter);
      hits += std::min(counter.count, 16);
    }
  }
  state.counters["hits"] = hits;
}

// The bodies a query box overlaps, as a Bullet user asks a yes-or-no query: the broadphase's
// candidates for the box's bounds, then a boolean GJK test of each (separated or not), on shapes
// without a collision margin so that it answers for the boxes as they are.
struct OverlapCandidates : btBroadphaseAabbCallback {
  const btConvexShape* shape = nullptr;
  btTransform pose;
  int count = 0;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    btGjkEpaSolver2::sResults result;
    if (!btGjkEpaSolver2::Distance(shape, pose, static_cast<const btConvexShape*>(other->getCollisionShape()),
                                   other->getWorldTransform(), btVector3(1, 0, 0), result)) {
      ++count;  // not separated
    }
    return true;
  }
};

void BM_BoxOverlaps_BulletBoolean(benchmark::State& state) {
  BulletWorld bullet(btVector3(0, 0, 0));
  const Scatter& s = scatter();
  // Without a margin the boolean test answers for the boxes themselves.
  const auto shapes = addSceneBoxes(bullet, s, /*zeroMargin=*/true);
  double hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int q = 0; q < kQueries; ++q) {
      const PxVec3& h = s.queryHalves[q];
      btBoxShape shape(btVector3(h.x, h.y, h.z));
      shape.setMargin(0);
      const PxTransform& p = s.queries[q];
      OverlapCandidates candidates;
      candidates.shape = &shape;
      candidates.pose = bulletPose(p);
      btVector3 low, high;
      shape.getAabb(candidates.pose, low, high);
      bullet.world.getBroadphase()->aabbTest(low, high, candidates);
      hits += std::min(candidates.count, 16);
    }
  }
  state.counters["hits"] = hits;
}

// ---------------------------------------------------------------------------------------------
// The plug-in's physics layer

// The same boxes and targets as BM_KinematicTargets_Sdk, each registered once a frame with the
// frame's end pose and moved by the registry before each substep.
void BM_KinematicTargets_Registry(benchmark::State& state) {
  SdkWorld sdk(PxVec3(0.0f, -9.81f, 0.0f));
  std::vector<PxRigidDynamic*> boxes;
  for (int i = 0; i < kKinematicSide * kKinematicSide; ++i) {
    PxRigidDynamic* box = sdk.box(kinematicPose(i, 0.0f), PxVec3(0.4f));
    box->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
    sdk.scene->addActor(*box);
    boxes.push_back(box);
  }
  throng::RigidBodyRegistry& registry = throng::rigidBodyRegistry();
  float t = 0.0f;
  for (auto _ : state) {
    for (std::size_t i = 0; i < boxes.size(); ++i)
      registry.registerTarget(boxes[i], throng::rigidTransformToMatrix(kinematicPose(int(i), t + kFrame)));
    for (int s = 1; s <= kSubsteps; ++s) {
      registry.interpolate(float(s) / kSubsteps);
      sdk.step(kFrame / kSubsteps);
    }
    registry.clear();
    t += kFrame;
  }
  state.counters["boxes"] = double(boxes.size());
}

// The plug-in loaded in this process with a scene of one animated terrain of 20,000 triangles
// (a 200 x 200 plane of 100 x 100 quads) and the settings node; false when it could not be made.
bool terrainScene() {
  static int made = 0;
  if (made == 0) {
    made = -1;
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    MObject plugin = mhost::makeInProcessPlugin("physicsBench");
    const int api = mhost::messageApiVersion();
    if (throng::initializeThrong(plugin, {mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                                          mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                                          mhost::sceneMessageNumber(mhost::SceneAfterSave, api)}) &&
        mhost::runMel(
            "createNode HrdGlobal -n throngGlobal; polyPlane -w 200 -h 200 -sx 100 -sy 100 -ch 0 -n ground;"
            "createNode HrdTerrain -n terrain; connectAttr groundShape.outMesh terrain.terrain;"
            "setAttr terrain.isAnim 1;",
            false, nullptr))
      made = 1;
  }
  return made == 1;
}

void BM_TerrainRecook_Layer(benchmark::State& state) {
  if (!terrainScene()) return state.SkipWithError("the plug-in or its scene could not be made");
  throng::rebuildTerrainActors();
  for (auto _ : state) throng::updateTerrain();
  state.counters["triangles"] = 20000;
  throng::releaseGroundActors();
}

void BM_TerrainCook_Sdk(benchmark::State& state) {
  if (!terrainScene()) return state.SkipWithError("the plug-in or its scene could not be made");
  throng::TerrainSet set;
  set.gather();
  throng::PhysicsMeshRecord record;
  record.fillWorld(set.meshes[0]);
  PxPhysics& physics = *throng::getPhysicsManager()->physics();
  PxScene& scene = *throng::getPhysicsManager()->scene();
  PxCookingParams params;
  params.skinWidth = 0.1f;
  params.suppressTriangleMeshRemapTable = true;
  for (auto _ : state) {
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, physics.getFoundation(), params);
    PxTriangleMeshDesc desc;
    desc.points.count = record.vertexCount();
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = record.points.data();
    desc.triangles.count = record.triangleCount();
    desc.triangles.stride = 3 * sizeof(PxU32);
    desc.triangles.data = record.triangles.data();
    PxDefaultMemoryOutputStream cooked;
    cooking->cookTriangleMesh(desc, cooked);
    cooking->release();
    PxDefaultMemoryInputData input(cooked.getData(), cooked.getSize());
    PxTriangleMesh* mesh = physics.createTriangleMesh(input);
    PxMaterial* material = physics.createMaterial(0.5f, 0.5f, 0.1f);
    PxRigidStatic* actor = physics.createRigidStatic(PxTransform());
    actor->createShape(PxTriangleMeshGeometry(mesh), *material);
    scene.addActor(*actor);
    actor->release();
    mesh->release();
    material->release();
  }
  state.counters["triangles"] = double(record.triangleCount());
}

// ---------------------------------------------------------------------------------------------
// Agents' ragdolls

constexpr int kRagdollCrowd = 1000;
constexpr int kFallingRagdolls = 100;

// A 30-bone skeleton: the root and five chains of 6, 6, 6, 6 and 5 bones, each bone 0.3 above
// its parent; every bone but the chains' ends has a body (25 in all).
void buildBenchSkeleton(throng::AgentSkeleton* skeleton) {
  skeleton->root = std::make_unique<throng::BoneNode>();
  skeleton->root->name = "root";
  skeleton->root->translate[1] = 1.0f;
  skeleton->root->collideFeel = 1;
  const int lengths[5] = {6, 6, 6, 6, 5};
  throng::BoneNode** rootSlot = &skeleton->root->firstChild;
  for (int chain = 0; chain < 5; ++chain) {
    throng::BoneNode* parent = skeleton->root.get();
    for (int i = 0; i < lengths[chain]; ++i) {
      auto bone = std::make_unique<throng::BoneNode>();
      bone->name = "c" + std::to_string(chain) + "b" + std::to_string(i);
      bone->translate[0] = i == 0 ? 0.3f * float(chain - 2) : 0.0f;
      bone->translate[1] = 0.3f;
      for (float& s : bone->shapeScale) s = 0.2f;
      bone->parent = parent;
      if (i == 0) {
        *rootSlot = bone.get();
        rootSlot = &bone->nextSibling;
      } else {
        parent->firstChild = bone.get();
      }
      parent = bone.get();
      skeleton->bones.push_back(std::move(bone));
    }
  }
  for (float& s : skeleton->root->shapeScale) s = 0.3f;
}

// `count` agents with the bench skeleton and their ragdolls built (kinematic), spread on a grid.
std::vector<throng::HrdAgent*> ragdollCrowd(int count) {
  std::vector<throng::HrdAgent*> agents;
  if (!terrainScene()) return agents;
  mhost::runMel("file -f -new; createNode HrdGlobal -n throngGlobal;", false, nullptr);
  throng::resetGroundPlane();
  throng::fullRagdollFlag = 1;
  const int side = int(std::ceil(std::sqrt(double(count))));
  for (int i = 0; i < count; ++i) {
    const std::string name = "agent" + std::to_string(i);
    mhost::runMel("createNode transform -n " + name + "; createNode HrdAgent -n " + name + "Shape -p " + name +
                      "; setAttr " + name + ".translate " + std::to_string(3 * (i % side)) + " 0 " +
                      std::to_string(3 * (i / side)) + ";",
                  false, nullptr);
  }
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    auto* agent = dynamic_cast<throng::HrdAgent*>(MFnDependencyNode(it.item()).userNode());
    if (agent == nullptr) continue;
    buildBenchSkeleton(&agent->skeleton());
    throng::AgentPhysicsTables& tables = agent->physicsTables();
    const std::size_t bones = agent->skeleton().boneCount();
    tables.boneBodies.assign(bones, nullptr);
    tables.sharedBodyFlags.assign(bones, 0);
    tables.boneJoints.assign(bones, nullptr);
    throng::buildRagdoll(*agent);
    agents.push_back(agent);
  }
  throng::fullRagdollFlag = 0;
  return agents;
}

// The kinematic bodies of the agents (root first, then the slots).
std::vector<PxRigidDynamic*> crowdBodies(const std::vector<throng::HrdAgent*>& agents) {
  std::vector<PxRigidDynamic*> bodies;
  for (throng::HrdAgent* agent : agents) {
    const throng::AgentPhysicsTables& tables = agent->physicsTables();
    bodies.push_back(static_cast<PxRigidDynamic*>(tables.rootBody));
    for (void* body : tables.boneBodies)
      if (body != nullptr) bodies.push_back(static_cast<PxRigidDynamic*>(body));
  }
  return bodies;
}

// The agents' bones sway: every bone's rotation follows the frame's time.
void swayBones(const std::vector<throng::HrdAgent*>& agents, float t) {
  for (throng::HrdAgent* agent : agents)
    for (auto& bone : agent->skeleton().bones) bone->rotate[2] = 10.0f * std::sin(t);
}

// A frame of the crowd: the bones sway, `_KinematicDynMsg` on every agent, 3 substeps moving the
// registered bodies.
void driveCrowdFrame(const std::vector<throng::HrdAgent*>& agents, float t) {
  throng::PhysicsManager& world = *throng::getPhysicsManager();
  const throng::PostStepPhysics& post = throng::postStepPhysics();
  swayBones(agents, t);
  for (throng::HrdAgent* agent : agents) throng::pullPlug(agent->thisMObject(), "_KinematicDynMsg");
  for (int s = 1; s <= kSubsteps; ++s) {
    post.interpolateKinematicBodies(float(s) / kSubsteps);
    world.stepScene(kFrame / kSubsteps);
  }
  post.clearKinematicBodies();
}

void BM_RagdollDrive_Layer(benchmark::State& state) {
  const std::vector<throng::HrdAgent*> agents = ragdollCrowd(kRagdollCrowd);
  if (agents.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  float t = 0.0f;
  for (auto _ : state) {
    driveCrowdFrame(agents, t);
    t += kFrame;
  }
  state.counters["bodies"] = double(crowdBodies(agents).size());
  mhost::runMel("file -f -new;", false, nullptr);
}

// The same bodies given their targets directly: each body's pose of the frame, turned about z as
// the swaying bones turn it, interpolated over the substeps and set as its kinematic target.
void BM_RagdollDrive_Sdk(benchmark::State& state) {
  const std::vector<PxRigidDynamic*> bodies = crowdBodies(ragdollCrowd(kRagdollCrowd));
  if (bodies.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  throng::PhysicsManager& world = *throng::getPhysicsManager();
  std::vector<PxTransform> start(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) start[i] = bodies[i]->getGlobalPose();
  float t = 0.0f;
  for (auto _ : state) {
    for (int s = 1; s <= kSubsteps; ++s) {
      const PxQuat turn(0.1745f * std::sin(t + kFrame * float(s) / kSubsteps), PxVec3(0.0f, 0.0f, 1.0f));
      for (std::size_t i = 0; i < bodies.size(); ++i)
        bodies[i]->setKinematicTarget(PxTransform(start[i].p, turn * start[i].q));
      world.stepScene(kFrame / kSubsteps);
    }
    t += kFrame;
  }
  state.counters["bodies"] = double(bodies.size());
  mhost::runMel("file -f -new;", false, nullptr);
}

// 100 ragdolls switched dynamic, a few frames fallen already.
std::vector<throng::HrdAgent*> fallingRagdolls() {
  std::vector<throng::HrdAgent*> agents = ragdollCrowd(kFallingRagdolls);
  throng::DynamicsMessage request;
  throng::MailboxScope<throng::DynamicsMessage> scope(throng::dynamicsMailbox, &request);
  for (throng::HrdAgent* agent : agents) throng::pullPlug(agent->thisMObject(), "_DynOnMsg");
  return agents;
}

void BM_RagdollFall_Layer(benchmark::State& state) {
  const std::vector<throng::HrdAgent*> agents = fallingRagdolls();
  if (agents.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  throng::PhysicsManager& world = *throng::getPhysicsManager();
  for (auto _ : state) {
    for (throng::HrdAgent* agent : agents) throng::pullPlug(agent->thisMObject(), "_KinematicDynMsg");
    for (int s = 1; s <= kSubsteps; ++s) world.stepScene(kFrame / kSubsteps);
  }
  mhost::runMel("file -f -new;", false, nullptr);
}

void BM_RagdollFall_Sdk(benchmark::State& state) {
  const std::vector<throng::HrdAgent*> agents = fallingRagdolls();
  if (agents.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  std::vector<PxRigidDynamic*> roots;
  for (throng::HrdAgent* agent : agents) roots.push_back(static_cast<PxRigidDynamic*>(agent->physicsTables().rootBody));
  throng::PhysicsManager& world = *throng::getPhysicsManager();
  PxVec3 sum(0.0f);
  for (auto _ : state) {
    for (PxRigidDynamic* root : roots) sum += root->getGlobalPose().p;
    for (int s = 1; s <= kSubsteps; ++s) world.stepScene(kFrame / kSubsteps);
  }
  benchmark::DoNotOptimize(sum);
  mhost::runMel("file -f -new;", false, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Agents' cloth

constexpr int kClothCrowd = 500;
constexpr int kCapeSide = 20;  // 20 x 20 points

// `count` agents of the ragdoll crowd, each wearing a cape: a 2 x 2 plane of 19 x 19 quads (400
// points) whose first row of 20 points is bound to the root bone; the root body and two more
// collide with the cloth (3 capsules). Every agent reset with its physics, which makes its cloth.
std::vector<throng::HrdAgent*> clothCrowd(int count) {
  std::vector<throng::HrdAgent*> agents = ragdollCrowd(count);
  if (agents.empty()) return agents;
  std::string mel =
      "createNode transform -n Throng_Contents; createNode HrdAgentGroup -n Agent_cape -p Throng_Contents;"
      "createNode transform -n OriginalAgent_cape -p Agent_cape; createNode joint -n root_c -p OriginalAgent_cape;"
      "polyPlane -w 2 -h 2 -sx 19 -sy 19 -n cape; setAttr cape.translateY 1.5;"
      "createNode HrdCloth -n capeCloth; connectAttr capeShape.outMesh capeCloth.cloth;"
      "connectAttr capeCloth.clothInfo Agent_cape.clothInfo[0];"
      "setAttr capeCloth.nbPoints " + std::to_string(kCapeSide) + "; setAttr capeCloth.nbMatrice 30;";
  for (int i = 0; i < kCapeSide; ++i) {
    const std::string n = std::to_string(i);
    mel += "setAttr capeCloth.attachPoints[" + n + "] " + n + "; setAttr capeCloth.nbInfList[" + n +
           "] 1; setAttr capeCloth.boneIdsArray[" + n + "].boneIds[0] 0; setAttr capeCloth.weightsArray[" + n +
           "].weights[0] 1;";
    const float rest[3] = {-1.0f + 2.0f * float(i) / float(kCapeSide - 1), 0.5f, -0.5f};
    for (int a = 0; a < 3; ++a)
      mel += "setAttr capeCloth.points[" + std::to_string(3 * i + a) + "] " + std::to_string(rest[a]) + ";";
  }
  // Identity pre-matrices: rows 0 to 3 by columns 0 to 2.
  for (int bone = 0; bone < 30; ++bone)
    for (int k = 0; k < 3; ++k) mel += "setAttr capeCloth.binePreMats[" + std::to_string(12 * bone + 4 * k) + "] 1;";
  if (!mhost::runMel(mel, false, nullptr)) return {};
  throng::buildClothBindingTable();
  for (throng::HrdAgent* agent : agents) {
    throng::AgentPhysicsTables& tables = agent->physicsTables();
    throng::firstShapeTag(static_cast<PxRigidDynamic*>(tables.rootBody))->collideCloth = 1;
    int more = 2;
    for (void* body : tables.boneBodies)
      if (body != nullptr && more-- > 0) throng::firstShapeTag(static_cast<PxRigidDynamic*>(body))->collideCloth = 1;
    // The reset puts the agent back where it stands.
    const MFnDependencyNode transform(MFnDagNode(agent->thisMObject()).parent(0));
    for (int a = 0; a < 3; ++a) {
      float value = 0.0f;
      transform.findPlug(a == 0 ? "translateX" : a == 1 ? "translateY" : "translateZ", false).getValue(value);
      agent->origin().translate[a] = value;
    }
    throng::DynamicsMessage request;
    throng::MailboxScope<throng::DynamicsMessage> scope(throng::dynamicsMailbox, &request);
    throng::pullPlug(agent->thisMObject(), "_ResetWithDynMsg");
  }
  return agents;
}

std::size_t clothCount(const std::vector<throng::HrdAgent*>& agents) {
  std::size_t cloths = 0;
  for (throng::HrdAgent* agent : agents) cloths += throng::agentCloths(*agent).size();
  return cloths;
}

// A frame: the bones sway, every agent pins its cloth and moves its capsules and bodies, 3
// substeps, every agent reads its cloth back with normals.
void BM_AgentCloth_Layer(benchmark::State& state) {
  const std::vector<throng::HrdAgent*> agents = clothCrowd(kClothCrowd);
  if (agents.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  float t = 0.0f;
  for (auto _ : state) {
    driveCrowdFrame(agents, t);
    for (throng::HrdAgent* agent : agents) throng::pullPlug(agent->thisMObject(), "_FillClothInfo");
    t += kFrame;
  }
  state.counters["cloths"] = double(clothCount(agents));
  state.counters["points"] = double(agents.front()->clothBuffers().meshPoints.empty()
                                        ? 0
                                        : agents.front()->clothBuffers().meshPoints[0].size() / 3);
  mhost::runMel("file -f -new;", false, nullptr);
  throng::clothBindingTable = throng::ClothBindingTable();
}

// The same scene's cloths stepped alone: 3 substeps, nothing pinned, moved or read.
void BM_AgentCloth_Sdk(benchmark::State& state) {
  const std::vector<throng::HrdAgent*> agents = clothCrowd(kClothCrowd);
  if (agents.empty()) return state.SkipWithError("the plug-in or its scene could not be made");
  throng::PhysicsManager& world = *throng::getPhysicsManager();
  for (auto _ : state)
    for (int s = 1; s <= kSubsteps; ++s) world.stepScene(kFrame / kSubsteps);
  state.counters["cloths"] = double(clothCount(agents));
  mhost::runMel("file -f -new;", false, nullptr);
  throng::clothBindingTable = throng::ClothBindingTable();
}

// ---------------------------------------------------------------------------------------------
// Rigid-body emitter

constexpr int kEmitterBodies = 5000;
constexpr int kEmitterHeld = 500;
constexpr int kEmitterObstacles = 1000;
constexpr int kMissileTargets = 1000;
constexpr float kMissileStep = 0.02f;
constexpr float kEmitterBodyHalf = 0.25f;

// A tagged box as the emitter and the other owners make them: query word 0 is `queryWord`.
PxRigidDynamic* emitterBenchBox(SdkWorld& sdk, const PxTransform& pose, float half, PxU32 queryWord,
                                bool kinematic, const char* name, const MObject& owner, bool target) {
  PxRigidDynamic* body = sdk.box(pose, PxVec3(half));
  PxShape* shape = nullptr;
  body->getShapes(&shape, 1);
  shape->setQueryFilterData(PxFilterData(queryWord, 0, 0, 0));
  auto* tag = new throng::ActorTag;
  tag->name = name;
  tag->node = owner;
  tag->rbdTarget = target ? 1 : 0;
  shape->userData = tag;
  if (kinematic) body->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  sdk.scene->addActor(*body);
  return body;
}

// Boxes lying about under the bodies, for the queries to descend a populated tree.
void emitterBenchObstacles(SdkWorld& sdk) {
  std::mt19937 random(29);
  std::uniform_real_distribution<float> across(-60.0f, 60.0f), size(0.5f, 1.5f);
  for (int i = 0; i < kEmitterObstacles; ++i) {
    const float half = size(random);
    PxRigidStatic* box = sdk.physics->createRigidStatic(PxTransform(PxVec3(across(random), 0.0f, across(random))));
    box->createShape(PxBoxGeometry(PxVec3(half)), *sdk.material)->setQueryFilterData(PxFilterData(1, 0, 0, 0));
    sdk.scene->addActor(*box);
  }
}

// Where emitted body i flies: a 50 x 50 grid 2 apart, two layers, above everything else.
PxVec3 emitterBenchFlight(int i) {
  return PxVec3(2.0f * float(i % 50) - 50.0f, 6.0f + 3.0f * float(i / 2500), 2.0f * float((i / 50) % 50) - 50.0f);
}

// An emitter's runtime holding `bodies`, all alive, none stuck yet.
throng::EmitterRuntime emitterBenchRuntime(const std::vector<PxRigidDynamic*>& bodies) {
  throng::EmitterRuntime state;
  for (PxRigidDynamic* body : bodies) {
    state.bodies.push_back(body);
    state.bodyAlive.push_back(1);
    state.stuck.push_back(0);
    state.attached.push_back(0);
    state.touchedActors.emplace_back();
    state.missileTargets.emplace_back();
  }
  return state;
}

// The contact steps' scene: obstacles, kinematic primitives under the first kEmitterHeld bodies
// (which touch them), the other bodies in flight; the bodies query-only (word 2) as hold, delete
// and bomb bodies are.
struct EmitterBenchField {
  SdkWorld sdk{PxVec3(0.0f)};
  std::vector<PxRigidDynamic*> primitives;
  std::vector<PxRigidDynamic*> bodies;
  EmitterBenchField() {
    emitterBenchObstacles(sdk);
    for (int i = 0; i < kEmitterBodies; ++i) {
      PxVec3 at = emitterBenchFlight(i);
      if (i < kEmitterHeld) {
        const PxVec3 under(at.x + 0.5f, 3.0f, at.z);
        primitives.push_back(emitterBenchBox(sdk, PxTransform(under), 0.25f, 1, true, throng::kKinePrimTagName,
                                             MObject(), false));
        at = under + PxVec3(0.0f, 0.4f, 0.0f);
      }
      bodies.push_back(emitterBenchBox(sdk, PxTransform(at), kEmitterBodyHalf, 2, false,
                                       throng::kEmittedBodyTagName, MObject(), false));
    }
  }
  ~EmitterBenchField() {
    for (PxRigidDynamic* body : bodies) throng::releaseEmitterBody(body);
    for (PxRigidDynamic* body : primitives) throng::releaseEmitterBody(body);
  }
  throng::EmitterRuntime runtime() const { return emitterBenchRuntime(bodies); }
};

const PxSceneQueryFilterData& emitterBenchFilter() {
  static const PxSceneQueryFilterData filter(PxFilterData(1, 0, 0, 0),
                                             PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  return filter;
}

void BM_EmitterHoldStep_Layer(benchmark::State& state) {
  EmitterBenchField field;
  throng::EmitterRuntime runtime = field.runtime();
  throng::runHoldStep(runtime, *field.sdk.scene, false);  // the first contacts: 500 bodies held
  for (auto _ : state) throng::runHoldStep(runtime, *field.sdk.scene, false);
  state.counters["held"] = double(std::count(runtime.stuck.begin(), runtime.stuck.end(), 1));
}

// A user's hold step: each body not yet held asks for one overlapping shape; a held body keeps its
// partner and its pose relative to it, and follows it.
void BM_EmitterHoldStep_Sdk(benchmark::State& state) {
  EmitterBenchField field;
  const std::size_t n = field.bodies.size();
  std::vector<PxRigidActor*> partners(n, nullptr);
  std::vector<PxTransform> offsets(n);
  std::vector<PxVec3> halves(n);
  for (std::size_t i = 0; i < n; ++i) {
    PxShape* shape = nullptr;
    field.bodies[i]->getShapes(&shape, 1);
    PxBoxGeometry box;
    shape->getBoxGeometry(box);
    halves[i] = box.halfExtents;
  }
  std::vector<bool> held(n, false);
  const auto step = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      PxRigidDynamic* body = field.bodies[i];
      if (held[i]) {
        if (partners[i] != nullptr) body->setGlobalPose(partners[i]->getGlobalPose() * offsets[i], true);
        continue;
      }
      PxShape* hit = nullptr;
      if (!field.sdk.scene->overlapAny(PxBoxGeometry(halves[i]), body->getGlobalPose(), hit, emitterBenchFilter()))
        continue;
      held[i] = true;
      body->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
      partners[i] = hit->getActor().isRigidDynamic();
      if (partners[i] != nullptr) offsets[i] = partners[i]->getGlobalPose().getInverse() * body->getGlobalPose();
    }
  };
  step();
  for (auto _ : state) step();
  state.counters["held"] = double(std::count(held.begin(), held.end(), true));
}

// The delete and bomb steps over bodies in flight (the primitives' bodies too: none is held).
void BM_EmitterDeleteStep_Layer(benchmark::State& state) {
  EmitterBenchField field;
  throng::EmitterRuntime runtime = field.runtime();
  for (std::size_t i = 0; i < field.primitives.size(); ++i) runtime.bodyAlive[i] = 0;
  for (auto _ : state) throng::runDeleteStep(runtime, *field.sdk.scene);
  state.counters["live"] = double(std::count(runtime.bodyAlive.begin(), runtime.bodyAlive.end(), 1));
}

void BM_EmitterBombStep_Layer(benchmark::State& state) {
  EmitterBenchField field;
  throng::EmitterRuntime runtime = field.runtime();
  for (std::size_t i = 0; i < field.primitives.size(); ++i) runtime.bodyAlive[i] = 0;
  for (auto _ : state) throng::runBombStep(runtime, *field.sdk.scene, 3, 2.0f, 10.0f);
  state.counters["live"] = double(std::count(runtime.bodyAlive.begin(), runtime.bodyAlive.end(), 1));
}

// A user's delete step: one overlap query per live body (none touches anything here).
void BM_EmitterDeleteStep_Sdk(benchmark::State& state) {
  EmitterBenchField field;
  std::vector<PxRigidDynamic*> live(field.bodies.begin() + kEmitterHeld, field.bodies.end());
  double hits = 0;
  for (auto _ : state) {
    for (PxRigidDynamic* body : live) {
      PxShape* hit = nullptr;
      hits += field.sdk.scene->overlapAny(PxBoxGeometry(PxVec3(kEmitterBodyHalf)), body->getGlobalPose(), hit,
                                         emitterBenchFilter());
    }
  }
  state.counters["live"] = double(live.size());
  state.counters["hits"] = hits;
}

// The missiles' scene: 1,000 kinematic targets on the ground (marked `rbdTarget`, owned by a host
// node) and 5,000 kinematic missiles high above, turned a little each.
struct MissileBenchField {
  SdkWorld sdk{PxVec3(0.0f)};
  std::vector<PxRigidDynamic*> targets;
  std::vector<PxRigidDynamic*> missiles;
  MissileBenchField() {
    MGlobal::executeCommand("createNode transform -n missileBenchOwner;");
    MObject owner;
    for (MItDependencyNodes it; !it.isDone() && owner.isNull(); it.next())
      if (MFnDependencyNode(it.item()).name() == MString("missileBenchOwner")) owner = it.item();
    emitterBenchObstacles(sdk);
    for (int i = 0; i < kMissileTargets; ++i) {
      const PxVec3 at(4.0f * float(i % 32) - 64.0f, 2.0f, 4.0f * float(i / 32) - 64.0f);
      targets.push_back(emitterBenchBox(sdk, PxTransform(at), 0.3f, 1, true, "target", owner, true));
    }
    for (int i = 0; i < kEmitterBodies; ++i) {
      const PxVec3 at = emitterBenchFlight(i) + PxVec3(0.0f, 30.0f, 0.0f);
      const PxQuat turn(0.2f + 0.001f * float(i), PxVec3(1.0f, 0.0f, 0.0f));
      missiles.push_back(emitterBenchBox(sdk, PxTransform(at, turn), kEmitterBodyHalf, 2, true,
                                         throng::kEmittedBodyTagName, MObject(), false));
    }
  }
  ~MissileBenchField() {
    for (PxRigidDynamic* body : missiles) throng::releaseEmitterBody(body);
    for (PxRigidDynamic* body : targets) throng::releaseEmitterBody(body);
    MGlobal::executeCommand("delete missileBenchOwner;");
  }
};

void BM_MissileStep_Layer(benchmark::State& state) {
  MissileBenchField field;
  throng::EmitterRuntime runtime = emitterBenchRuntime(field.missiles);
  for (auto _ : state) {
    throng::runHoldStep(runtime, *field.sdk.scene, true);
    throng::guideMissiles(runtime, *field.sdk.scene, kMissileStep);
  }
  state.counters["stuck"] = double(std::count(runtime.stuck.begin(), runtime.stuck.end(), 1));
  state.counters["aimed"] = double(std::count_if(runtime.missileTargets.begin(), runtime.missileTargets.end(),
                                                 [](const throng::ForeignActorRef& ref) { return !ref.empty(); }));
}

// A user's missile step: one overlap query per flying missile, then a move of `step` along its y
// axis and a turn of that axis towards its target, picked once from the target list as the
// emitter picks.
void BM_MissileStep_Sdk(benchmark::State& state) {
  MissileBenchField field;
  const std::size_t n = field.missiles.size(), count = field.targets.size();
  std::vector<PxRigidDynamic*> aims(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float draw = throng::seededRandom(std::uint32_t(i), 7.594f, false);
    aims[i] = field.targets[std::min(count - 1, std::size_t(float(count) * draw))];
  }
  std::vector<bool> stuck(n, false);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      PxShape* hit = nullptr;
      if (!stuck[i] && field.sdk.scene->overlapAny(PxBoxGeometry(PxVec3(kEmitterBodyHalf)),
                                                    field.missiles[i]->getGlobalPose(), hit, emitterBenchFilter()))
        stuck[i] = true;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (stuck[i]) continue;
      const PxTransform pose = field.missiles[i]->getGlobalPose();
      const PxMat33 axes(pose.q);
      PxTransform next(pose.p + axes.column1 * kMissileStep, pose.q);
      const PxVec3 goal = aims[i]->getGlobalPose().p;
      if (kMissileStep * kMissileStep > (goal - pose.p).magnitudeSquared()) {
        next.p = goal;
      } else {
        const PxVec3 y = (goal - next.p).getNormalized();
        PxVec3 x = y.cross(axes.column0.cross(y));
        if (x.y < 0.0f) x = -x;
        x.normalize();
        next.q = PxQuat(PxMat33(x, y, x.cross(y))).getNormalized();
      }
      field.missiles[i]->setGlobalPose(next, true);
    }
  }
  state.counters["stuck"] = double(std::count(stuck.begin(), stuck.end(), true));
}

// ---------------------------------------------------------------------------------------------
// Force fields

constexpr int kFieldBenchSide = 100;  // 100 x 100 bodies
constexpr float kFieldBenchMaxSpeed = 100.0f;

// 10,000 dynamic boxes on a 100 x 100 grid 1 apart, each tagged to feel fields, in a scene without
// gravity; and 10 fields over them: 3 pushes, 3 pulls, 2 vortices (radius 20, height 10) and 2 winds
// made by hand (no node, so no noise phase written back).
struct FieldBenchScene {
  SdkWorld sdk{PxVec3(0.0f)};
  std::vector<PxRigidDynamic*> bodies;
  std::vector<std::unique_ptr<throng::ActorTag>> tags;
  throng::FieldSet set;
  FieldBenchScene() {
    for (int i = 0; i < kFieldBenchSide * kFieldBenchSide; ++i) {
      const PxVec3 at(float(i % kFieldBenchSide) - 50.0f, 0.5f, float(i / kFieldBenchSide) - 50.0f);
      PxRigidDynamic* body = sdk.box(PxTransform(at), PxVec3(0.4f));
      PxShape* shape = nullptr;
      body->getShapes(&shape, 1);
      tags.push_back(std::make_unique<throng::ActorTag>());
      tags.back()->fieldFeel = 1;
      shape->userData = tags.back().get();
      sdk.scene->addActor(*body);
      bodies.push_back(body);
    }
    const auto field = [this](int kind, double x, double z, float radius, float magnitude) {
      MMatrix at;
      at(3, 0) = x;
      at(3, 1) = 0.0;
      at(3, 2) = z;
      const unsigned j = set.add(kind, at);
      set.radii[j] = radius;
      set.magnitudes[j] = magnitude;
      return j;
    };
    field(throng::kFieldPush, -25.0, -25.0, 20.0f, 10.0f);
    field(throng::kFieldPush, 25.0, 25.0, 20.0f, 8.0f);
    field(throng::kFieldPush, 0.0, 0.0, 15.0f, 5.0f);
    field(throng::kFieldPull, 25.0, -25.0, 20.0f, 10.0f);
    field(throng::kFieldPull, -25.0, 25.0, 20.0f, 8.0f);
    field(throng::kFieldPull, 0.0, 30.0, 15.0f, 5.0f);
    for (double x : {-10.0, 20.0}) {
      const unsigned j = field(throng::kFieldVortex, x, 0.0, 20.0f, 6.0f);
      set.heights[j] = 10.0f;
      set.factors[j] = 0.01f;
    }
    for (float magnitude : {3.0f, 0.5f}) {
      const unsigned j = field(throng::kFieldWind, 0.0, 0.0, 0.0f, magnitude);
      set.noises[j] = 0.5f;
      set.phases[j] = 1.0f;
    }
  }
  ~FieldBenchScene() {
    for (PxRigidDynamic* body : bodies) {
      PxShape* shape = nullptr;
      body->getShapes(&shape, 1);
      shape->userData = nullptr;
      body->release();
    }
  }
};

// Odd frames: the winds give no cloth jitter (there is no cloth anyway).
void BM_FieldForces_Layer(benchmark::State& state) {
  FieldBenchScene scene;
  for (auto _ : state) scene.set.applyToBodies(*scene.sdk.scene, kFieldBenchMaxSpeed, 1.0);
  state.counters["bodies"] = double(scene.bodies.size());
  state.counters["fields"] = double(scene.set.count);
}

// A user's loop: the bodies held in an array, each field's kernel called by kind, the sum added
// as a force to every body slower than the cap.
void BM_FieldForces_Loop(benchmark::State& state) {
  FieldBenchScene scene;
  const throng::FieldSet& set = scene.set;
  for (auto _ : state) {
    for (PxRigidDynamic* body : scene.bodies) {
      const PxVec3 at = body->getGlobalPose().p;
      const float p[3] = {at.x, at.y, at.z};
      float force[3] = {0.0f, 0.0f, 0.0f};
      for (unsigned j = 0; j < set.count; ++j) {
        const int kind = set.kinds[j];
        if (kind == throng::kFieldPush) throng::pushForce(j, set, p, force);
        else if (kind == throng::kFieldPull) throng::pullForce(j, set, p, force);
        else if (kind == throng::kFieldVortex) throng::vortexForce(j, set, p, force);
        else throng::windForce(j, set, p, force, nullptr);
      }
      if (body->getLinearVelocity().magnitude() < kFieldBenchMaxSpeed)
        body->addForce(PxVec3(force[0], force[1], force[2]), PxForceMode::eFORCE, true);
    }
  }
  state.counters["bodies"] = double(scene.bodies.size());
}

}  // namespace

BENCHMARK(BM_KinematicTargets_Sdk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KinematicTargets_Bullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SettleOnMesh_Sdk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SettleOnMesh_Bullet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoxOverlaps_Sdk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoxOverlaps_BulletBoolean)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BoxOverlaps_Bullet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EmitterHoldStep_Layer)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EmitterHoldStep_Sdk)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EmitterDeleteStep_Layer)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EmitterBombStep_Layer)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EmitterDeleteStep_Sdk)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MissileStep_Layer)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_MissileStep_Sdk)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_FieldForces_Layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FieldForces_Loop)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Last: the terrain runs load the plug-in, whose world is then the process's one foundation.
BENCHMARK(BM_KinematicTargets_Registry)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TerrainRecook_Layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TerrainCook_Sdk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RagdollDrive_Layer)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RagdollDrive_Sdk)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RagdollFall_Layer)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_RagdollFall_Sdk)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_AgentCloth_Layer)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AgentCloth_Sdk)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
  const std::string timed = "/min_time:2.000", five = "/iterations:5";
  const std::string thirty = "/iterations:30", sixty = "/iterations:60";
  const std::string fifty = "/iterations:50", hundred = "/iterations:100";
  return benchratio::runWithRatios(
      argc, argv,
      {{"BM_KinematicTargets_Sdk" + timed, "BM_KinematicTargets_Bullet" + timed},
       {"BM_SettleOnMesh_Sdk" + five, "BM_SettleOnMesh_Bullet" + five},
       {"BM_BoxOverlaps_Sdk" + five, "BM_BoxOverlaps_BulletBoolean" + five},
       {"BM_BoxOverlaps_Sdk" + five, "BM_BoxOverlaps_Bullet" + five},
       {"BM_EmitterHoldStep_Layer" + hundred, "BM_EmitterHoldStep_Sdk" + hundred},
       {"BM_EmitterDeleteStep_Layer" + hundred, "BM_EmitterDeleteStep_Sdk" + hundred},
       {"BM_EmitterBombStep_Layer" + hundred, "BM_EmitterDeleteStep_Sdk" + hundred},
       {"BM_MissileStep_Layer" + fifty, "BM_MissileStep_Sdk" + fifty},
       {"BM_FieldForces_Layer" + timed, "BM_FieldForces_Loop" + timed},
       {"BM_KinematicTargets_Registry" + timed, "BM_KinematicTargets_Sdk" + timed},
       {"BM_TerrainRecook_Layer" + timed, "BM_TerrainCook_Sdk" + timed},
       {"BM_RagdollDrive_Layer" + thirty, "BM_RagdollDrive_Sdk" + thirty},
       {"BM_RagdollFall_Layer" + sixty, "BM_RagdollFall_Sdk" + sixty},
       {"BM_AgentCloth_Layer" + thirty, "BM_AgentCloth_Sdk" + thirty}});
}
