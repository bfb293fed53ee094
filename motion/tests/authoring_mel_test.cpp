// The authoring commands as an artist's MEL script calls them, in the host with the plug-in loaded:
// a keyed walker rig made with the host's own commands becomes an original agent, its walk is
// baked into an action, the root motion is split and turned, and a leg chain is baked.

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const kWalkerScript = R"MEL(
playbackOptions -min 1 -max 24;
currentTime 5;
createNode HrdGlobal -n throngGlobal;
setAttr -type "string" throngGlobal.activeAgentName "walker";
group -em -n Throng_Contents;
group -em -n Agent_walker -p Throng_Contents;
group -em -n Setup_walker -p Agent_walker;
group -em -n OriginalAgent_walker -p Agent_walker;

// The rig: a spine with a head and one leg, hanging from the hips.
select -cl;
joint -n hips -p 0 9 0;
joint -n spine -p 0 12 0;
joint -n head -p 0 16 0;
select -r hips;
joint -n thigh -p 1 8 0;
joint -n shin -p 1 4 0.5;
parent hips Setup_walker;

// A straight walk with a slow turn, the leg swinging.
setKeyframe -t 1 -v 0 -itt linear -ott linear -at tz hips;
setKeyframe -t 24 -v 46 -itt linear -ott linear -at tz hips;
setKeyframe -t 1 -v 0 -itt linear -ott linear -at ry hips;
setKeyframe -t 24 -v 23 -itt linear -ott linear -at ry hips;
setKeyframe -t 1 -v 10 -itt linear -ott linear -at rx thigh;
setKeyframe -t 24 -v -40 -itt linear -ott linear -at rx thigh;
setKeyframe -t 1 -v 0 -itt linear -ott linear -at rx shin;
setKeyframe -t 24 -v 60 -itt linear -ott linear -at rx shin;

select -r Setup_walker OriginalAgent_walker;
HrdCreateOAgentCmd;

select -r Setup_walker;
string $walk = `HrdCreateActionCmd`;
rename $walk "walk_action_1";
select -r walk_action_1;
setAttr walk_action_1.tyState 0;
HrdFixAgentDataCmd -spinY 0.1;
HrdSetAgentDataCmd;
setAttr -type "string" walk_action_1.ikName[0] "shin";
setAttr walk_action_1.ikLevel[0] 1;
int $baked = `HrdSetIKDataCmd -om 0`;
print ("chain baked: " + $baked + "\n");
)MEL";

class AuthoringInTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    const std::string library = std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so";
    ASSERT_TRUE(mhost::loadPlugin(library, &plugin_)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    if (plugin_) {
      EXPECT_TRUE(mhost::unloadPlugin(plugin_->name));
    }
  }

  static MPlug plug(const char* node, const char* attribute) {
    MSelectionList list;
    MObject object;
    if (list.add(node)) list.getDependNode(0, object);
    return MFnDependencyNode(object).findPlug(attribute, false);
  }
  static float frameValue(const char* compound, unsigned frame, unsigned index) {
    return plug("walk_action_1", compound).elementByLogicalIndex(frame).child(0).elementByLogicalIndex(index).asFloat();
  }

  mhost::PluginRecord* plugin_ = nullptr;
};

TEST_F(AuthoringInTheHost, AWalkerScriptBuildsTheOriginalAgentAndItsWalk) {
  mhost::clearLog();
  ASSERT_TRUE(mhost::runMelText(kWalkerScript, false, nullptr)) << mhost::scriptEditorText();
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error), Lines());
  const Lines printed = mhost::loggedTexts(mhost::MessageKind::Print);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "chain baked: 1\n");

  // The original agent.
  for (const char* bone : {"hips_ogb_walker", "spine_ogb_walker", "head_ogb_walker", "thigh_ogb_walker",
                           "shin_ogb_walker", "shin_dummyShape_walker", "shin_phyJointShape_walker"}) {
    int exists = 0;
    ASSERT_TRUE(MGlobal::executeCommand((std::string("objExists ") + bone).c_str(), exists));
    EXPECT_EQ(exists, 1) << bone;
  }
  EXPECT_NEAR(plug("shin_ogb_walker", "orgTranslateY").asFloat(), -4.0, 1e-6);
  // The cube of the thigh reaches down to the shin.
  EXPECT_NEAR(plug("thigh_dummyShape_walker", "scaleY").asDouble(), 4.0, 1e-9);

  // The walk: 24 frames, the user's time back where it was.
  EXPECT_EQ(MAnimControl::currentTime().value(), 5.0);
  EXPECT_EQ(plug("walk_action_1", "length").asShort(), 24);
  const char* const bones[] = {"hips", "spine", "head", "thigh", "shin"};
  for (unsigned k = 0; k < 5; ++k)
    EXPECT_EQ(mhost::str(plug("walk_action_1", "boneNameList").elementByLogicalIndex(k).asString()),
              bones[k]);
  // The shin's swing at the last frame: 60 degrees, written as radians x 57.2958.
  EXPECT_NEAR(frameValue("actionDataArray", 23, 4 * 6 + 3), 60.0 * M_PI / 180.0 * 57.2958, 1e-3);

  // Each step of the walk is two units along the heading; the height never travels.
  for (unsigned f = 1; f < 24; ++f) {
    const auto agent = [f](unsigned k) { return plug("walk_action_1", "agentData").elementByLogicalIndex(6 * f + k).asFloat(); };
    EXPECT_NEAR(std::hypot(agent(0), agent(2)), 2.0, 1e-3) << f;
    EXPECT_NEAR(agent(1), 0.0, 1e-6) << f;
    EXPECT_NEAR(agent(4), 1.0 * 0.01745, 1e-5) << "a degree of turn each frame, frame " << f;
  }
  // The hips keep their height on the bone.
  EXPECT_NEAR(frameValue("actionDataArray", 12, 1), 9.0, 1e-4);

  // The leg chain ends at the shin, starting at the thigh.
  EXPECT_EQ(plug("walk_action_1", "ikidl").elementByLogicalIndex(0).asShort(), 4);
  EXPECT_FALSE(plug("walk_action_1", "isCached").asBool());
}

}  // namespace
