// Loading plug-ins: the host version, refusals, registrations and what an unload leaves.

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <mayahost/NodeClass.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "HostTestSupport.h"

namespace {

// Loads probe plug-ins and registers types by hand, then checks the log, the registry and the
// plug-in's record for what each step left. The loader tests go through loadPlugin and
// unloadPlugin with library paths; the registration tests make an in-process plug-in, drive
// MFnPlugin directly and end with retireInProcessPlugin. The registry is shared by the whole
// process, so a test that adds a type or a plug-in also takes it out again.
struct Empty : public MPxNode {
  static void* creator() { return new Empty; }
  static MStatus initialize() { return MS::kSuccess; }
  static MStatus failingInitialize() { return MS::kFailure; }
};

bool typeRegistered(const char* name) { return mhost::Registry::instance().findClass(name) != nullptr; }

TEST(LoaderTest, RefusesAPlugInBuiltForAnotherHostVersion) {
  mhost::clearLog();
  ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("pullProbe2014")));
  EXPECT_EQ(MGlobal::apiVersion(), 201400);
  // The 2014 probe is still loaded during this attempt. The error is read from the back of the
  // log, so earlier messages do not disturb the check.
  EXPECT_FALSE(mhost::loadPlugin(hosttest::testPlugin("pullProbe2013")));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error).back(),
            "Plug-in pullProbe2013 was built for host version 2013 (API 201300) but this host is version 2014 "
            "(API 201400); it was not loaded");
  EXPECT_EQ(mhost::findPlugin("pullProbe2013"), nullptr);
  EXPECT_TRUE(mhost::unloadPlugin("pullProbe2014"));
}

TEST(LoaderTest, LoadUnloadAndLoadAgainLeavesNothingBehind) {
  // The second round shows that an unload frees the plug-in's type names for another load.
  for (int round = 0; round < 2; ++round) {
    mhost::PluginRecord* p = nullptr;
    ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("pullProbe2014"), &p));
    EXPECT_EQ(p->nodeTypes, (std::vector<std::string>{"PullProbe", "ProbeLocator", "ProbeTransform"}));
    EXPECT_EQ(p->vendor, "Throng tests");
    EXPECT_TRUE(typeRegistered("ProbeLocator"));
    // This node is what keeps the plug-in in use for the unloads below.
    hosttest::create("PullProbe");
    // In use: refused unless forced.
    EXPECT_FALSE(mhost::unloadPlugin("pullProbe2014"));
    // Drops whatever the refused unload wrote, so the warning check covers the forced unload
    // alone.
    mhost::clearLog();
    EXPECT_TRUE(mhost::unloadPlugin("pullProbe2014", true));
    EXPECT_FALSE(typeRegistered("PullProbe"));
    EXPECT_FALSE(typeRegistered("ProbeTransform"));
    EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty());
    EXPECT_EQ(mhost::findPlugin("pullProbe2014"), nullptr);
  }
}

TEST(LoaderTest, AMissingOrBrokenLibraryIsReportedNotLoaded) {
  mhost::clearLog();
  EXPECT_FALSE(mhost::loadPlugin("/nonexistent/plugin.so"));
  ASSERT_EQ(mhost::loggedTexts(mhost::MessageKind::Error).size(), 1u);
  EXPECT_NE(mhost::loggedTexts(mhost::MessageKind::Error)[0].find("Unable to load plug-in /nonexistent/plugin.so"),
            std::string::npos);
}

TEST(RegistrationTest, ATakenIdOrNameIsRefused) {
  MObject plugin = mhost::makeInProcessPlugin("regTests");
  MFnPlugin fn(plugin, "tests", "1", "Any");
  ASSERT_TRUE(fn.registerNode("RegA", MTypeId(0x00072001), Empty::creator, Empty::initialize));
  // RegA now holds id 0x00072001. This call and the next clash in one thing each: RegB brings a
  // free name with the taken id, then RegA comes back with a free id.
  EXPECT_FALSE(fn.registerNode("RegB", MTypeId(0x00072001), Empty::creator, Empty::initialize));
  EXPECT_FALSE(fn.registerNode("RegA", MTypeId(0x00072002), Empty::creator, Empty::initialize));
  EXPECT_FALSE(fn.registerNode("transform", MTypeId(0x00072003), Empty::creator, Empty::initialize));
  // Name and id are both free here, so the failing initializer alone causes the refusal, and no
  // half-registered RegC may stay behind.
  EXPECT_FALSE(fn.registerNode("RegC", MTypeId(0x00072004), Empty::creator, Empty::failingInitialize));
  EXPECT_FALSE(typeRegistered("RegB"));
  EXPECT_FALSE(typeRegistered("RegC"));
  ASSERT_TRUE(fn.registerCommand("regCmd", Empty::creator));
  EXPECT_FALSE(fn.registerCommand("regCmd", Empty::creator));
  // A context command cannot take the name of a plain command either.
  EXPECT_FALSE(fn.registerContextCommand("regCmd", Empty::creator));
  ASSERT_TRUE(fn.deregisterCommand("regCmd"));
  EXPECT_FALSE(fn.deregisterCommand("regCmd"));
  ASSERT_TRUE(fn.deregisterNode(MTypeId(0x00072001)));
  EXPECT_FALSE(fn.deregisterNode(MTypeId(0x00072001)));
  EXPECT_TRUE(mhost::pluginOf(plugin)->nodeTypes.empty());
  mhost::retireInProcessPlugin(plugin);
}

TEST(RegistrationTest, DeregisteringATypeDeletesItsNodes) {
  MObject plugin = mhost::makeInProcessPlugin("regTests2");
  MFnPlugin fn(plugin);
  ASSERT_TRUE(fn.registerNode("RegD", MTypeId(0x00072005), Empty::creator, Empty::initialize));
  MObject node = hosttest::create("RegD");
  ASSERT_FALSE(node.isNull());
  ASSERT_TRUE(fn.deregisterNode(MTypeId(0x00072005)));
  // The handle was taken before the type went, so it turns null because its node was deleted.
  EXPECT_TRUE(node.isNull());
  mhost::retireInProcessPlugin(plugin);
}

}  // namespace
