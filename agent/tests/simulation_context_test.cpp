// The solver step's context: its per-type tables, made and released, and the action proxies read
// into it.

#include "agent/SimulationContext.h"

#include "motion/ActionNode.h"
#include "motion/ActionProxyNode.h"
#include "motion/SceneActionTables.h"

#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPlugin.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using throng::SimulationContext;

// Passed to registerTransform as the creator of the matrix that goes with each transform node; it
// hands over a new object on every call.
MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

// Every per-type table has `count` entries (and nothing else does per type).
void expectTypeTables(const SimulationContext& c, unsigned int count) {
  // The tables are parallel and indexed by agent type, so they must always have the same length.
  // Maya arrays report it through length(), standard containers through size().
  EXPECT_EQ(c.typeCount(), count);
  EXPECT_EQ(c.typeDecisions.size(), count);
  EXPECT_EQ(c.defaultOutputNames.size(), count);
  EXPECT_EQ(c.defaultOutputValues.size(), count);
  EXPECT_EQ(c.defaultOutputTypes.size(), count);
  EXPECT_EQ(c.defaultDefuzzTypes.size(), count);
  EXPECT_EQ(c.typeDefaultDecision.length(), count);
  EXPECT_EQ(c.typeDefaultAction.length(), count);
  EXPECT_EQ(c.typeHasDefaultAction.length(), count);
}

TEST(SimulationContext, ANewContextHoldsNothing) {
  SimulationContext c;
  expectTypeTables(c, 0);
  EXPECT_EQ(c.agentNodes.length(), 0u);
  EXPECT_EQ(c.currentTime, 0.0f);
  EXPECT_EQ(c.frameOffset, 0);
  EXPECT_EQ(c.spareLock, nullptr);
  c.releaseTypeTables();  // no agent type: nothing to free
  expectTypeTables(c, 0);
}

// Takes the tables through allocate, fill, release and allocate again with another count. Entries
// must start empty each time, with nothing left from the earlier round.
TEST(SimulationContext, TypeTablesAreMadeEmptyAndReleasedWhole) {
  auto c = std::make_unique<SimulationContext>();
  c->allocateTypeTables(3);
  expectTypeTables(*c, 3);
  for (unsigned int t = 0; t < 3; ++t) {
    EXPECT_EQ(c->typeDecisions[t].length(), 0u);
    EXPECT_TRUE(c->typeDefaultDecision[t].isNull());
    EXPECT_EQ(c->typeHasDefaultAction[t], 0);
    EXPECT_EQ(c->actionTypes[t].proxyEnabled, 0);
    EXPECT_TRUE(c->actionTypes[t].tables.statePaths.empty());
  }
  // Filled as the builders fill them; released, and made again for another number of types.
  c->defaultOutputNames[1].append("speed");
  // Nested vectors with real contents give the release memory to free on more than one level.
  c->actionTypes[2].tables.statePaths = {{1, 2}, {}};
  c->actionTypes[2].tables.storyBranches = {{{0}, {1, 2}}};
  c->releaseTypeTables();
  expectTypeTables(*c, 0);
  c->allocateTypeTables(2);
  expectTypeTables(*c, 2);
  // Type 1 held "speed" before the release, so an empty list here shows that the entry was made
  // anew and not reused.
  EXPECT_EQ(c->defaultOutputNames[1].length(), 0u);
  // The step's end: whatever is still held goes with the context (the sanitizer build checks).
  c->actionTypes[0].tables.actionPaths = {{4}};
  // The context is destroyed with filled tables and a lock it owns, without a call to
  // releaseTypeTables first, so its destruction alone must free them.
  c->geometryLock = std::make_unique<MMutexLock>();
  c.reset();
}

TEST(SimulationContext, IsPublishedForOneStep) {
  EXPECT_EQ(throng::currentSimulationContext.get(), nullptr);
  SimulationContext c;
  {
    // The scope publishes the pointer and withdraws it at the closing brace. The context is
    // declared outside that block, so it outlives the time in which others can reach it.
    throng::MailboxScope<SimulationContext> step(throng::currentSimulationContext, &c);
    EXPECT_EQ(throng::currentSimulationContext.get(), &c);
  }
  EXPECT_EQ(throng::currentSimulationContext.get(), nullptr);
}

// A square of 20 by 20 units on the ground, as a mesh shape under a new transform.
MObject groundSquare() {
  MFloatPointArray points;
  for (float x : {-10.0f, 10.0f})
    for (float z : {-10.0f, 10.0f}) points.append(MFloatPoint(x, 0.0f, z));
  MIntArray counts(1, 4);
  MIntArray connects;
  // The loops above append (-10, -10), (-10, 10), (10, -10) and (10, 10) as x and z. The order 0,
  // 1, 3, 2 goes round the edge; 0, 1, 2, 3 would make a polygon that crosses itself.
  for (int v : {0, 1, 3, 2}) connects.append(v);
  MStatus status;
  MObject transform = MFnMesh().create(4, 1, points, counts, connects, MObject::kNullObj, &status);
  EXPECT_TRUE(status);
  return transform;
}

// Maya describes the cached accelerator in words, and this exact text stands for having none.
bool hasAccelerator(const MObject& mesh) {
  return MFnMesh(mesh).cachedIntersectionAcceleratorInfo() != MString("NO CACHED INTERSECTION ACCELERATOR");
}

TEST(SimulationContextMeshes, WarmUpRaysBuildTheAcceleratorsOnlyForTheParallelPass) {
  mhost::Scene::current().newScene();
  SimulationContext c;
  const MObject terrain = groundSquare(), zone = groundSquare(), sensed = groundSquare();
  c.terrainMeshes.append(terrain);
  c.zoneMeshes.append(zone);
  c.geoSensorMeshes.append(sensed);
  // One parameter set is added per mesh, in step with the three mesh arrays.
  c.terrainAccelParams.push_back(MFnMesh::autoUniformGridParams());
  c.zoneAccelParams.push_back(MFnMesh::autoUniformGridParams());
  c.geoAccelParams.push_back(MFnMesh::autoUniformGridParams());

  // The call with false has to come first: an accelerator stays cached once it is built, so after
  // the call with true this check could no longer show anything.
  c.warmMeshAccelerators(false);
  for (const MObject& mesh : {terrain, zone, sensed}) EXPECT_FALSE(hasAccelerator(mesh));
  c.warmMeshAccelerators(true);
  for (const MObject& mesh : {terrain, zone, sensed}) EXPECT_TRUE(hasAccelerator(mesh));
  mhost::Scene::current().clear();
}

// The node types are registered once for the whole suite, while each test gets a new scene. The
// plug-in object is held by pointer and exists from SetUpTestSuite to TearDownTestSuite.
class ContextProxies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new MObject(mhost::makeInProcessPlugin("contextProxyTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(throng::HrdAction::typeName, throng::HrdAction::id,
                                     throng::HrdAction::creator, throng::HrdAction::initialize, makeMatrix,
                                     MTypeId(1140874)));
    ASSERT_TRUE(fn.registerTransform(throng::HrdActionProxy::kTypeName, throng::HrdActionProxy::kTypeId,
                                     throng::HrdActionProxy::creator, throng::HrdActionProxy::initialize,
                                     makeMatrix, MTypeId(1140874)));
  }
  // Nodes go before the plug-in that defines their types, and the handle is deleted last because
  // retiring the plug-in still needs it.
  static void TearDownTestSuite() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }
  void SetUp() override { mhost::Scene::current().newScene(); }
  static MObject create(const char* type, const char* name) { return MFnDependencyNode().create(type, name); }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  static MObject* plugin_;
};
MObject* ContextProxies::plugin_ = nullptr;

// Covers the limit on entries, the matching of names to actions, and types whose node is no proxy
// or that have none. An entry "run" finds the action node run_action_1, and the sequence stores
// the action's index within its type.
TEST_F(ContextProxies, AProxyPlaysAtMostFiftyEntriesOfItsActions) {
  SimulationContext c;
  c.allocateTypeTables(3);
  c.actionTypes[0].addAction(create(throng::HrdAction::typeName, "walk_action_1"));
  c.actionTypes[0].addAction(create(throng::HrdAction::typeName, "run_action_1"));
  MObject proxy = create(throng::HrdActionProxy::kTypeName, "proxy");
  // Ten entries more than are read. Among 0 to 49 the pattern gives 17 "run", 17 "x" and 16
  // "walk", hence 17 + 16 = 33 matches.
  for (unsigned int j = 0; j < 60; ++j) {
    plug(proxy, "active").elementByLogicalIndex(j).setValue(true);
    plug(proxy, "playList")
        .elementByLogicalIndex(j)
        .setValue(MString(j % 3 == 0   ? "run"
                          : j % 3 == 1 ? "x"
                                       : "walk"));
  }
  c.actionTypes[0].actionProxy = proxy;
  // A node without an `active` attribute is no proxy.
  c.actionTypes[1].actionProxy = create(throng::HrdAction::typeName, "notAProxy");
  throng::readActionProxies(&c);

  EXPECT_EQ(c.actionTypes[0].proxyEnabled, 1);
  // 50 entries read, of which the 17 named "x" match no action: 33 remain, run first.
  ASSERT_EQ(c.actionTypes[0].tables.actionSequence.size(), 33u);
  // walk was added first and has index 0, run has index 1. Entry 0 is "run", entry 1 is dropped
  // without leaving a gap, and entry 2 is "walk", so the sequence begins 1, 0.
  EXPECT_EQ(c.actionTypes[0].tables.actionSequence[0], 1);
  EXPECT_EQ(c.actionTypes[0].tables.actionSequence[1], 0);
  EXPECT_EQ(c.actionTypes[1].proxyEnabled, 0);
  // Type 2 was given no proxy node at all; reading the proxies must pass over it and leave its
  // sequence empty.
  EXPECT_TRUE(c.actionTypes[2].tables.actionSequence.empty());
}

}  // namespace
