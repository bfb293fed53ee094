// The host's iteration orders: dependency nodes, the DAG, and dependency-graph walks with the
// root rule, the affects rule, the world-space rule and the branch order.

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"

using hosttest::plug;
using Names = std::vector<std::string>;

namespace {

// in and items affect out; side affects sideOut; inMatrix affects nothing.
class Relay : public MPxNode {
 public:
  static void* creator() { return new Relay; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    in = n.create("in", "i", MFnNumericData::kDouble, 0.0);
    out = n.create("out", "o", MFnNumericData::kDouble, 0.0);
    side = n.create("side", "sd", MFnNumericData::kDouble, 0.0);
    sideOut = n.create("sideOut", "so", MFnNumericData::kDouble, 0.0);
    items = n.create("items", "it", MFnNumericData::kDouble, 0.0);
    n.setArray(true);
    MFnMatrixAttribute m;
    inMatrix = m.create("inMatrix", "im");
    for (const MObject* a : {&in, &out, &side, &sideOut, &items, &inMatrix}) addAttribute(*a);
    attributeAffects(in, out);
    attributeAffects(items, out);
    attributeAffects(side, sideOut);
    return MS::kSuccess;
  }
  static MObject in, out, side, sideOut, items, inMatrix;
};
MObject Relay::in, Relay::out, Relay::side, Relay::sideOut, Relay::items, Relay::inMatrix;

class Spot : public MPxLocatorNode {
 public:
  static void* creator() { return new Spot; }
  static MStatus initialize() { return MS::kSuccess; }
};

std::string nameOf(const MObject& o) {
  return mhost::str(MFnDependencyNode(o).name());
}

class IteratorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = hosttest::openSuitePlugin("iteratorTests");
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode("Relay", MTypeId(0x00072201), Relay::creator, Relay::initialize));
    ASSERT_TRUE(
        fn.registerNode("Spot", MTypeId(0x00072202), Spot::creator, Spot::initialize, MPxNode::kLocatorNode));
  }
  static void TearDownTestSuite() { hosttest::closeSuitePlugin(plugin_); }
  void SetUp() override {
    hosttest::freshScene();
    // Default nodes of a new scene (whatever the host's layers make) stay out of the comparisons.
    for (MItDependencyNodes it; !it.isDone(); it.next()) defaults_.insert(nameOf(it.item()));
  }

  static MObject relay(const char* name) { return MFnDependencyNode().create("Relay", name); }
  static MObject dag(const char* type, const char* name, const MObject& parent = MObject::kNullObj) {
    return MFnDagNode().create(type, name, parent);
  }
  static void connect(const MObject& a, const char* from, const MObject& b, const char* to) {
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(plug(a, from), plug(b, to)));
    ASSERT_TRUE(mod.doIt()) << from << " -> " << to;
  }
  static void connectElement(const MObject& a, const char* from, const MObject& b, const char* to,
                             unsigned int i) {
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(plug(a, from), plug(b, to).elementByLogicalIndex(i)));
    ASSERT_TRUE(mod.doIt());
  }

  Names nodeWalk(MFn::Type filter) const {
    Names names;
    for (MItDependencyNodes it(filter); !it.isDone(); it.next()) {
      std::string n = nameOf(it.item());
      if (!defaults_.count(n)) names.push_back(n);
    }
    return names;
  }
  static Names graphWalk(const MObject& root, MItDependencyGraph::Direction direction,
                         MFn::Type filter = MFn::kInvalid,
                         MItDependencyGraph::Traversal traversal = MItDependencyGraph::kDepthFirst) {
    Names names;
    MObject start = root;
    MItDependencyGraph it(start, filter, direction, traversal);
    for (; !it.isDone(); it.next()) names.push_back(nameOf(it.thisNode()));
    return names;
  }

  std::set<std::string> defaults_;
  static MObject* plugin_;
};
MObject* IteratorTest::plugin_ = nullptr;

// ---- dependency nodes ----

TEST_F(IteratorTest, DependencyNodesComeInCreationOrderUnderEveryFilter) {
  relay("r1");
  MObject a = dag("transform", "a");
  MObject j = dag("joint", "j", a);
  MObject b = dag("transform", "b");
  dag("Spot", "bShape", b);
  relay("r2");
  dag("joint", "k", j);
  EXPECT_EQ(nodeWalk(MFn::kInvalid), (Names{"r1", "a", "j", "b", "bShape", "r2", "k"}));
  EXPECT_EQ(nodeWalk(MFn::kDependencyNode), (Names{"r1", "a", "j", "b", "bShape", "r2", "k"}));
  EXPECT_EQ(nodeWalk(MFn::kDagNode), (Names{"a", "j", "b", "bShape", "k"}));
  EXPECT_EQ(nodeWalk(MFn::kTransform), (Names{"a", "j", "b", "k"}));
  EXPECT_EQ(nodeWalk(MFn::kJoint), (Names{"j", "k"}));
  EXPECT_EQ(nodeWalk(MFn::kLocator), (Names{"bShape"}));
  EXPECT_EQ(nodeWalk(MFn::kPluginLocatorNode), (Names{"bShape"}));
  EXPECT_EQ(nodeWalk(MFn::kPluginDependNode), (Names{"r1", "r2"}));
  // The world is never listed, whatever the filter.
  EXPECT_TRUE(nodeWalk(MFn::kWorld).empty());
}

TEST_F(IteratorTest, DependencyNodeWalkSurvivesChangesBehindAndAhead) {
  MObject r1 = relay("r1");
  MObject r2 = relay("r2");
  MObject r3 = relay("r3");
  Names seen;
  MItDependencyNodes it(MFn::kPluginDependNode);
  for (; !it.isDone(); it.next()) {
    std::string n = nameOf(it.item());
    seen.push_back(n);
    if (n == "r1") {
      // Deleting the current node and one ahead, and creating one, while walking.
      mhost::Scene::current().deleteNode(mhost::nodeOf(r3));
      mhost::Scene::current().deleteNode(mhost::nodeOf(r1));
      relay("r4");
    }
  }
  EXPECT_EQ(seen, (Names{"r1", "r2", "r4"}));
  EXPECT_TRUE(it.item().isNull());
  EXPECT_FALSE(it.next());
  it.reset(MFn::kPluginDependNode);
  EXPECT_EQ(it.item(), r2);
}

// ---- the DAG ----

class DagWalkTest : public IteratorTest {
 protected:
  void SetUp() override {
    IteratorTest::SetUp();
    a_ = dag("transform", "a");
    j_ = dag("joint", "j", a_);
    dag("joint", "k", j_);
    b_ = dag("transform", "b");
    dag("Spot", "bShape", b_);
  }
  // The walk's names, leaving out the default nodes of a new scene (other layers' cameras).
  Names dagWalk(MItDag& it, std::vector<unsigned int>* depths = nullptr) const {
    Names names;
    for (; !it.isDone(); it.next()) {
      std::string n = nameOf(it.currentItem());
      if (defaults_.count(n)) continue;
      names.push_back(n);
      if (depths) depths->push_back(it.depth());
    }
    return names;
  }
  MObject a_, j_, b_;
};

TEST_F(DagWalkTest, DepthFirstIsPreOrderFromTheWorld) {
  MItDag it;
  std::vector<unsigned int> depths;
  EXPECT_EQ(it.root().apiType(), MFn::kWorld);
  EXPECT_EQ(dagWalk(it, &depths), (Names{"world", "a", "j", "k", "b", "bShape"}));
  EXPECT_EQ(depths, (std::vector<unsigned int>{0, 1, 2, 3, 1, 2}));
}

TEST_F(DagWalkTest, BreadthFirstGoesLevelByLevel) {
  MItDag it(MItDag::kBreadthFirst);
  ASSERT_TRUE(it.reset(a_, MItDag::kBreadthFirst));
  EXPECT_EQ(dagWalk(it), (Names{"a", "j", "k"}));
  MItDag world(MItDag::kBreadthFirst, MFn::kDagNode);
  Names all = dagWalk(world);
  auto pos = [&](const char* n) { return std::find(all.begin(), all.end(), n) - all.begin(); };
  EXPECT_EQ(pos("world"), 0);
  EXPECT_LT(pos("b"), pos("j"));
  EXPECT_LT(pos("j"), pos("bShape"));
  EXPECT_LT(pos("bShape"), pos("k"));
}

TEST_F(DagWalkTest, FiltersHideNodesButTheWalkGoesBelowThem) {
  MItDag it(MItDag::kDepthFirst, MFn::kLocator);
  EXPECT_EQ(dagWalk(it), (Names{"bShape"}));
  ASSERT_TRUE(it.reset(a_, MItDag::kDepthFirst, MFn::kJoint));
  EXPECT_EQ(dagWalk(it), (Names{"j", "k"}));
  // A root that the filter hides is still where the walk starts, and depths count from it.
  ASSERT_TRUE(it.reset(a_, MItDag::kDepthFirst, MFn::kJoint));
  EXPECT_EQ(it.depth(), 1u);
  MDagPath path;
  ASSERT_TRUE(it.getPath(path));
  EXPECT_EQ(path.fullPathName(), "|a|j");
  EXPECT_EQ(it.fullPathName(), "|a|j");
  EXPECT_EQ(it.partialPathName(), "j");
  EXPECT_EQ(it.root(), a_);
  // Pruning skips what lies below the current node.
  ASSERT_TRUE(it.reset(a_));
  Names pruned;
  for (; !it.isDone(); it.next()) {
    pruned.push_back(nameOf(it.currentItem()));
    if (pruned.back() == "j") it.prune();
  }
  EXPECT_EQ(pruned, (Names{"a", "j"}));
  EXPECT_FALSE(it.reset(MObject(), MItDag::kDepthFirst));
}

// ---- dependency-graph walks ----

// r1.out feeds r2.in and r3.side; r2.out feeds r4.in; r3.out feeds r5.in and r3.sideOut feeds
// r6.in. Reached through side, r3 follows only sideOut: r5 lies beyond the affects rule.
class GraphWalkTest : public IteratorTest {
 protected:
  void SetUp() override {
    IteratorTest::SetUp();
    for (const char* n : {"r1", "r2", "r3", "r4", "r5", "r6"}) r_.push_back(relay(n));
    connect(r_[0], "out", r_[1], "in");
    connect(r_[0], "out", r_[2], "side");
    connect(r_[1], "out", r_[3], "in");
    connect(r_[2], "sideOut", r_[5], "in");
    connect(r_[2], "out", r_[4], "in");
  }
  std::vector<MObject> r_;
};

TEST_F(GraphWalkTest, RootFirstThenOnlyWhatTheArrivingPlugAffects) {
  using G = MItDependencyGraph;
  EXPECT_EQ(graphWalk(r_[0], G::kDownstream), (Names{"r1", "r2", "r4", "r3", "r6"}));
  EXPECT_EQ(graphWalk(r_[0], G::kDownstream, MFn::kInvalid, G::kBreadthFirst),
            (Names{"r1", "r2", "r3", "r4", "r6"}));
  // From the root every connection is followed, in attribute order (out before sideOut, although
  // sideOut's connection was made first).
  EXPECT_EQ(graphWalk(r_[2], G::kDownstream), (Names{"r3", "r5", "r6"}));
  EXPECT_EQ(graphWalk(r_[2], G::kUpstream), (Names{"r3", "r1"}));
  EXPECT_EQ(graphWalk(r_[5], G::kUpstream), (Names{"r6", "r3", "r1"}));
  // Reached through out, r3 looks only at what affects out (in, unconnected).
  EXPECT_EQ(graphWalk(r_[4], G::kUpstream), (Names{"r5", "r3"}));
}

TEST_F(GraphWalkTest, PlugsOfTheWalkAndPlugLevelRecurrence) {
  using G = MItDependencyGraph;
  connect(r_[0], "sideOut", r_[1], "side");
  // Node level: r2 once; plug level: r2 through in and again through side (from r1.sideOut).
  MItDependencyGraph it(r_[0], MFn::kInvalid, G::kDownstream, G::kDepthFirst, G::kPlugLevel);
  Names plugs;
  for (; !it.isDone(); it.next()) {
    plugs.push_back(it.thisPlug().isNull() ? nameOf(it.thisNode()) : mhost::str(it.thisPlug().name()));
    if (!it.previousPlug().isNull()) plugs.back() += " < " + mhost::str(it.previousPlug().name());
  }
  EXPECT_EQ(plugs, (Names{"r1", "r2.in < r1.out", "r4.in < r2.out", "r3.side < r1.out", "r6.in < r3.sideOut",
                          "r2.side < r1.sideOut"}));
  EXPECT_EQ(graphWalk(r_[0], G::kDownstream), (Names{"r1", "r2", "r4", "r3", "r6"}));
  // Rooted at a plug: that plug's connections and what it affects.
  MPlug side = plug(r_[2], "side");
  MItDependencyGraph fromPlug(side, MFn::kInvalid, G::kDownstream, G::kDepthFirst, G::kNodeLevel);
  Names names;
  for (; !fromPlug.isDone(); fromPlug.next()) names.push_back(nameOf(fromPlug.thisNode()));
  EXPECT_EQ(names, (Names{"r3", "r6"}));
  EXPECT_EQ(fromPlug.rootPlug().name(), "r3.side");
  EXPECT_EQ(fromPlug.rootNode(), r_[2]);
  // Pruning at r2 skips r4.
  MItDependencyGraph pruning(r_[0], MFn::kInvalid, G::kDownstream);
  names.clear();
  for (; !pruning.isDone(); pruning.next()) {
    names.push_back(nameOf(pruning.thisNode()));
    if (names.back() == "r2") pruning.prune();
  }
  EXPECT_EQ(names, (Names{"r1", "r2", "r3", "r6"}));
}

TEST_F(GraphWalkTest, WorkerThreadsWalkTheGraphAndTheSceneAtOnce) {
  const Names up = graphWalk(r_[5], MItDependencyGraph::kUpstream);
  const Names down = graphWalk(r_[0], MItDependencyGraph::kDownstream);
  const Names all = nodeWalk(MFn::kInvalid);
  std::vector<int> mismatches(16, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 100; ++round) {
        if (graphWalk(r_[5], MItDependencyGraph::kUpstream) != up) ++mismatches[t];
        if (graphWalk(r_[0], MItDependencyGraph::kDownstream) != down) ++mismatches[t];
        if (nodeWalk(MFn::kInvalid) != all) ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(GraphWalkTest, ArrayElementsBranchInLogicalIndexOrder) {
  MObject sink = relay("sink");
  MObject x = relay("x");
  MObject y = relay("y");
  connectElement(x, "out", sink, "items", 2);
  connectElement(y, "out", sink, "items", 0);
  EXPECT_EQ(graphWalk(sink, MItDependencyGraph::kUpstream), (Names{"sink", "y", "x"}));
}

TEST_F(GraphWalkTest, WorldSpaceDependentsAndDagLinksAreNotFollowed) {
  using G = MItDependencyGraph;
  // r0 -> t.translateX; t.matrix -> local.inMatrix; t.worldMatrix[0] -> worldUser.inMatrix.
  MObject r0 = relay("r0");
  MObject t = dag("transform", "t");
  MObject child = dag("transform", "tChild", t);
  MObject local = relay("local");
  MObject world = relay("worldUser");
  connect(r0, "out", t, "translateX");
  MDGModifier mod;
  mod.connect(plug(t, "worldMatrix").elementByLogicalIndex(0), plug(world, "inMatrix"));
  mod.connect(plug(t, "matrix"), plug(local, "inMatrix"));
  ASSERT_TRUE(mod.doIt());
  EXPECT_EQ(graphWalk(r0, G::kDownstream), (Names{"r0", "t", "local"}));
  // A root that the filter refuses is not yielded, and the walk still goes beyond it.
  EXPECT_EQ(graphWalk(r0, G::kDownstream, MFn::kTransform), (Names{"t"}));
  // From t as the root every connection counts, the world matrix's too; the child never comes.
  EXPECT_EQ(graphWalk(t, G::kDownstream), (Names{"t", "local", "worldUser"}));
  EXPECT_EQ(graphWalk(child, G::kUpstream), (Names{"tChild"}));
  // Upstream from the world matrix's user: t is reached through worldMatrix and goes no further.
  EXPECT_EQ(graphWalk(world, G::kUpstream), (Names{"worldUser", "t"}));
  EXPECT_EQ(graphWalk(local, G::kUpstream), (Names{"local", "t", "r0"}));
}

}  // namespace
