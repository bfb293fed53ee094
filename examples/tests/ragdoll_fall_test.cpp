// Ragdolls in the host program: ten placed walkers whose decision hands them to the simulation at
// frame 10 fall, and by frame 60 every one is dynamic and lies still on the ground plane; played
// once from a script and again by the program's own playback from the start.

#include "SmallCrowdRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one pass printed: the agents of every frame, and which agents read `dynamic` at frame 60.
struct RagdollPass {
  smallcrowd::Run run;
  std::set<std::string> dynamicAtEnd;
};

RagdollPass readPass(const std::string& text) {
  RagdollPass pass;
  pass.run.output = text;
  pass.run = smallcrowd::parse(pass.run);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, name;
    int value = 0;
    if (words >> first >> name >> value && first == "dynamic" && value == 1) pass.dynamicAtEnd.insert(name);
  }
  return pass;
}

// The scene: walkers placed with the settings' inertia on (a ragdoll starts with its agent's
// motion) on a ground that does not bounce, walking along z; a frame simulates 0.2 seconds in six
// substeps; a second decision whose input, the
// current time, passes from frame 10 on fires "dynamics.active". After each frame every agent is
// printed, and at frame 60 whether it reads `dynamic`.
const char* const kRagdollScene =
    "global proc smallCrowdSettings() { setAttr throngGlobal.inertiaF 1; setAttr throngGlobal.restitution 0;"
    "  setAttr throngGlobal.stepTime 0.2; setAttr throngGlobal.substep 6; }"
    "global proc ragdollFrame() {"
    "  int $f = `currentTime -q`; print (\"frame \" + $f + \"\\n\"); smallCrowdPrint();"
    "  if ($f == 60) { string $agents[] = `ls -type HrdAgent`;"
    "    for ($a in $agents) { string $t[] = `listRelatives -p $a`;"
    "      print (\"dynamic \" + $t[0] + \" \" + `getAttr ($a + \".dynamic\")` + \"\\n\"); } } }"
    "smallCrowd 10 {\"tz 6\"}; playbackOptions -min 1 -max 60;"
    "createNode HrdDecision -n walker_fall -p Brain_walker;"
    "setAttr walker_fall.active[0] 1; setAttr -type \"string\" walker_fall.input[0] \"maya.mel:currentTime -q\";"
    "setAttr walker_fall.inputValueMin[0] 9.5; setAttr walker_fall.inputInfinityMax[0] 1;"
    "setAttr walker_fall.outputActive[0] 1; setAttr -type \"string\" walker_fall.output[0] \"dynamics.active\";"
    "setAttr walker_fall.outputValue[0] 1;"
    "smallCrowdHook 6 \"ragdollFrame\";";

void expectFallenAndStill(const RagdollPass& pass) {
  const smallcrowd::Agents& last = pass.run.at(60);
  const smallcrowd::Agents& before = pass.run.at(59);
  const smallcrowd::Agents& standing = pass.run.at(9);
  ASSERT_EQ(last.size(), 10u) << pass.run.output;
  EXPECT_EQ(pass.dynamicAtEnd.size(), 10u);
  for (const auto& [name, agent] : last) {
    SCOPED_TRACE(name);
    ASSERT_EQ(before.count(name), 1u);
    const smallcrowd::Agent& previous = before.at(name);
    EXPECT_NEAR(agent.x, previous.x, 0.01);
    EXPECT_NEAR(agent.y, previous.y, 0.01);
    EXPECT_NEAR(agent.z, previous.z, 0.01);
    // The walker's hips (9 units up) came down: its transform, the root body less the hips'
    // height, is no higher than the ground (lower where a walker rests on another), and far from
    // where the walker stood.
    EXPECT_LT(agent.y, 1.0);
    EXPECT_GT(agent.y, -9.0);
    ASSERT_EQ(standing.count(name), 1u);
    const smallcrowd::Agent& upright = standing.at(name);
    EXPECT_GT(std::hypot(agent.x - upright.x, agent.z - upright.z), 3.0);
  }
}

TEST(RagdollsInTheHostProgram, TenWalkersFallAtFrameTenAndLieStillByFrameSixty) {
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + THRONG_SOURCE_DIR +
                              "/examples/tests/scenes/small_crowd.mel -c '" + kRagdollScene +
                              " int $f; for ($f = 1; $f <= 60; $f++) currentTime $f; print \"first pass\\n\";'" +
                              " --play 1 60";
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_EQ(output.find("rror"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  const size_t split = output.find("first pass\n");
  ASSERT_NE(split, std::string::npos) << output;
  {
    SCOPED_TRACE("played by the script");
    expectFallenAndStill(readPass(output.substr(0, split)));
  }
  {
    SCOPED_TRACE("played again by the program from the start");
    expectFallenAndStill(readPass(output.substr(split)));
  }
}

}  // namespace
