// The pull rules that the plug-in's message mechanism rests on, seen from a real plug-in
// library loaded the way the host loads every plug-in.

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include "HostTestSupport.h"

using hosttest::create;
using hosttest::plug;

namespace {

// Counts how often the compute of a probe node runs when its plugs are read, written or looked up
// by a wrong name. The plug-in is loaded once for the suite, while each test starts from a fresh
// scene and makes its own nodes. The tests pull a plug with asBool or asDouble and then read a
// counter attribute on the node through count.
class PullRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("pullProbe2014"))); }
  static void TearDownTestSuite() { mhost::unloadPlugin("pullProbe2014", true); }
  void SetUp() override { hosttest::freshScene(); }
};

int count(const MObject& node, const char* counter) { return plug(node, counter).asInt(); }

// The value read is ignored; the read itself is what triggers compute. No result is kept between
// reads, so each one adds to the counter.
TEST_F(PullRulesTest, AMessageReadTwiceRunsComputeTwice) {
  MObject node = create("PullProbe");
  MPlug ping = plug(node, "_PingMsg");
  ping.asBool();
  ping.asBool();
  EXPECT_EQ(count(node, "pingCount"), 2);
  // Found by its short name, it is the same message.
  plug(node, "pm").asBool();
  EXPECT_EQ(count(node, "pingCount"), 3);
}

TEST_F(PullRulesTest, AMessageThatComputeCleansRunsAgainOnlyAfterItsEntryMessageFlips) {
  MObject node = create("PullProbe");
  MPlug clean = plug(node, "_CleanMsg");
  MPlug entry = plug(node, "_EntryMsg");
  clean.asBool();
  clean.asBool();
  EXPECT_EQ(count(node, "cleanCount"), 1);
  // Writing the opposite of the current value guarantees a real change, which makes the cleaned
  // message dirty again. Of the two reads that follow, just the first computes, so the count goes
  // from 1 to 2.
  entry.setBool(!entry.asBool());
  clean.asBool();
  clean.asBool();
  EXPECT_EQ(count(node, "cleanCount"), 2);
  // Reading the entry message runs nothing.
  entry.asBool();
  EXPECT_EQ(count(node, "cleanCount"), 2);
  EXPECT_EQ(count(node, "pingCount"), 0);
}

TEST_F(PullRulesTest, AnInputChangeMakesACleanedOutputRunAgain) {
  MObject node = create("PullProbe");
  plug(node, "input").setDouble(4.0);
  EXPECT_EQ(plug(node, "output").asDouble(), 8.0);
  EXPECT_EQ(plug(node, "output").asDouble(), 8.0);
  // Two reads of the output gave 8 from one compute; the second read used the stored result.
  EXPECT_EQ(count(node, "outputCount"), 1);
  plug(node, "input").setDouble(5.0);
  EXPECT_EQ(plug(node, "output").asDouble(), 10.0);
  EXPECT_EQ(count(node, "outputCount"), 2);
}

TEST_F(PullRulesTest, AnUnknownNameDoesNothing) {
  MObject node = create("PullProbe");
  MPlug missing = plug(node, "_NoSuchMsg");
  EXPECT_TRUE(missing.isNull());
  // A null plug reads as false and refuses a write, and the empty script editor shows that neither
  // reports an error.
  EXPECT_FALSE(missing.asBool());
  EXPECT_FALSE(missing.setBool(true));
  MPlug onNull = MFnDependencyNode(MObject()).findPlug("_PingMsg", false);
  EXPECT_TRUE(onNull.isNull());
  EXPECT_FALSE(onNull.asBool());
  EXPECT_EQ(count(node, "pingCount"), 0);
  EXPECT_EQ(mhost::scriptEditorText(), "");
}

TEST_F(PullRulesTest, AComputeMayPullAnotherNode) {
  MObject relay = create("PullProbe", "relay");
  MObject target = create("PullProbe", "target");
  // The relay finds its target by node name, held in a string attribute.
  plug(relay, "relayTarget").setString("target");
  plug(relay, "_RelayMsg").asBool();
  plug(relay, "_RelayMsg").asBool();
  EXPECT_EQ(count(relay, "relayCount"), 2);
  EXPECT_EQ(count(target, "pingCount"), 2);
  // Both nodes have the same type, so this shows that the pull reached the other node and not the
  // relay itself.
  EXPECT_EQ(count(relay, "pingCount"), 0);
}

TEST_F(PullRulesTest, KindsOfPlugInNodesAreWhatTheyWereRegisteredAs) {
  MObject dep = create("PullProbe");
  // Creating a shape makes a transform above it, and that transform is the answer.
  MObject locParent = create("ProbeLocator");
  EXPECT_EQ(locParent.apiType(), MFn::kTransform);
  // The locator shape is the first child of the transform that create returned.
  MObject loc = MFnDagNode(locParent).child(0);
  EXPECT_EQ(loc.apiType(), MFn::kPluginLocatorNode);
  MObject xf = create("ProbeTransform");
  EXPECT_EQ(dep.apiType(), MFn::kPluginDependNode);
  EXPECT_TRUE(loc.hasFn(MFn::kLocator));
  EXPECT_TRUE(loc.hasFn(MFn::kDagNode));
  EXPECT_TRUE(xf.hasFn(MFn::kTransform));
  EXPECT_FALSE(plug(loc, "localPositionX").isNull());
  EXPECT_FALSE(plug(xf, "translateX").isNull());
  EXPECT_NE(MFnDependencyNode(dep).userNode(), nullptr);
}

}  // namespace
