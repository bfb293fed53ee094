// A crowd placed by an artist's MEL script, in the host with the plug-in: a walker rig made into an
// original agent and baked into a walk with the authoring commands, a bound box, a polygon area to
// stand on, a place node dealing the agents, the placement, and de-placement.

#include <maya/MGlobal.h>
#include <maya/MStringArray.h>
#include <mayahost/SceneFile.h>

#include <cmath>

#include "PlacementFixture.h"

namespace {

using namespace placementtest;

const char* const kCrowdScript = R"MEL(
playbackOptions -min 1 -max 24;
createNode HrdGlobal -n throngGlobal;
setAttr -type "string" throngGlobal.activeAgentName "walker";
group -em -n Throng_Contents;
createNode HrdAgentGroup -n Agent_walker -p Throng_Contents;
group -em -n Setup_walker -p Agent_walker;
group -em -n OriginalAgent_walker -p Agent_walker;
setAttr Agent_walker.scaleMin 0.9;
setAttr Agent_walker.scaleMax 1.1;
setAttr Agent_walker.startDelayRand 5;

select -cl;
joint -n hips -p 0 9 0;
joint -n spine -p 0 12 0;
joint -n head -p 0 16 0;
select -r hips;
joint -n thigh -p 1 8 0;
joint -n shin -p 1 4 0.5;
parent hips Setup_walker;
setKeyframe -t 1 -v 0 -itt linear -ott linear -at tz hips;
setKeyframe -t 24 -v 46 -itt linear -ott linear -at tz hips;
setKeyframe -t 1 -v 10 -itt linear -ott linear -at rx thigh;
setKeyframe -t 24 -v -40 -itt linear -ott linear -at rx thigh;

select -r Setup_walker OriginalAgent_walker;
HrdCreateOAgentCmd;
select -r Setup_walker;
string $walk = `HrdCreateActionCmd`;

// The agent type's bound box.
group -em -n walkerBox -p OriginalAgent_walker;
createNode HrdBoundBox -n walkerBoxShape -p walkerBox;
setAttr walkerBox.scale 2 18 2;

// A square yard to stand on, and a place node scattering 40 walkers over it.
polyPlane -n yard -w 40 -h 40 -sx 4 -sy 4;
group -em -n crowd;
createNode HrdPlace -n crowdShape -p crowd;
setAttr crowdShape.placeType 2;
setAttr crowdShape.numOfAgent 40;
setAttr crowdShape.distance 3;
setAttr crowdShape.orientRandom 30;
setAttr crowdShape.proportion[0] 0;
setAttr crowdShape.proportion[1] 0;
setAttr crowdShape.proportion[2] 1;
connectAttr yardShape.outMesh crowdShape.inPolygon;

int $placed = `HrdPlacementCmd -am 0`;
string $agents[] = `ls -type HrdAgent`;
print ("placed: " + $placed + " agents: " + size($agents) + "\n");
)MEL";

TEST_F(PlacementTest, AnArtistsScriptPlacesAWalkingCrowdAndTakesItAway) {
  mel(kCrowdScript);
  const Lines printed = mhost::loggedTexts(mhost::MessageKind::Print);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "placed: 1 agents: 40\n");
  // The only error is the cloth-matching command that this build does not have yet.
  EXPECT_EQ(errors(), Lines({"line 1: Cannot find procedure \"HrdAgentMatchCmd\"."}));

  for (int n = 1; n <= 40; ++n) {
    const std::string name = "HrdAgent" + std::to_string(n);
    SCOPED_TRACE(name);
    throng::HrdAgent* a = agent(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton().root, nullptr);
    EXPECT_EQ(a->skeleton().root->name, "hips");
    EXPECT_EQ(a->skeleton().boneCount(), 4u);
    // Inside the yard, on the ground, at the type's scale.
    const MMatrix m = worldMatrix(name);
    EXPECT_LE(std::fabs(m[3][0]), 20.0 + 1.5);
    EXPECT_LE(std::fabs(m[3][2]), 20.0 + 1.5);
    EXPECT_EQ(m[3][1], 0.0);
    const float scale = plugOf(name + "Shape", "agentScale").asFloat();
    EXPECT_TRUE(scale >= 0.9f && scale < 1.1f) << scale;
    EXPECT_EQ(a->scale(), scale);
    EXPECT_LE(plugOf(name + "Shape", "startDelay").asShort(), 5);
  }
  // Spaced out: no two agents closer than the spacing on both axes.
  for (int i = 1; i <= 40; ++i)
    for (int k = i + 1; k <= 40; ++k) {
      const MMatrix a = worldMatrix("HrdAgent" + std::to_string(i)), b = worldMatrix("HrdAgent" + std::to_string(k));
      EXPECT_FALSE(std::fabs(a[3][0] - b[3][0]) < 1.4 && std::fabs(a[3][2] - b[3][2]) < 1.4) << i << " " << k;
    }

  // Saving writes the place node but no agent.
  const std::string scene = mhost::sceneText();
  EXPECT_NE(scene.find("crowdShape"), std::string::npos);
  EXPECT_EQ(scene.find("HrdAgent1"), std::string::npos);
  EXPECT_EQ(scene.find("createNode HrdAgent "), std::string::npos);

  mel("HrdPlacementCmd -am 1; string $agents[] = `ls -type HrdAgent`;"
      "print (\"left: \" + size($agents) + \"\\n\");");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print).back(), "left: 0\n");
}

}  // namespace
