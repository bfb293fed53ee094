#include "perception/GatherFamilies.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace throng {
namespace {

struct GatherCase {
  const char* input;
  int family;
  const char* kept;
  int scriptKind;
};

std::ostream& operator<<(std::ostream& os, const GatherCase& c) {
  return os << '"' << c.input << '"';
}

class GatherFamilyTable : public ::testing::TestWithParam<GatherCase> {};

TEST_P(GatherFamilyTable, SortsTheInputIntoItsFamily) {
  const GatherCase& c = GetParam();
  const GatherInput in = classifyGatherInput(c.input);
  EXPECT_EQ(in.family, c.family);
  EXPECT_EQ(in.kept, c.kept);
  EXPECT_EQ(in.scriptKind, c.scriptKind);
}

// input, family, kept name, script kind (0 MEL, 1 Python)
INSTANTIATE_TEST_SUITE_P(
    Families, GatherFamilyTable,
    ::testing::Values(
        GatherCase{"foot:ground", 0, "foot", 0}, GatherCase{"ground", -1, "", 0},
        GatherCase{"ground.dx", -1, "", 0}, GatherCase{"ftp.x", 1, "", 0}, GatherCase{"ftp.d", 1, "", 0},
        GatherCase{"tx", 2, "", 0}, GatherCase{"tz", 2, "", 0}, GatherCase{"ry", 3, "", 0},
        GatherCase{"rbdCollide", 4, "", 0}, GatherCase{"hp", 5, "", 0}, GatherCase{"mp", 6, "", 0},
        GatherCase{"noise.g", 7, "", 0}, GatherCase{"noise.g(0.5)", 7, "", 0},
        GatherCase{"noise.id", -1, "", 0}, GatherCase{"actionGroup:run", 9, "", 0},
        GatherCase{"traffic.x", 10, "", 0}, GatherCase{"traffic.ox", 11, "", 0},
        GatherCase{"traffic.green", 12, "", 0}, GatherCase{"traffic.enter", 13, "", 0},
        GatherCase{"traffic[0].x", -1, "", 0}, GatherCase{"riCollide", 14, "", 0},
        GatherCase{"riCollideAny", 14, "", 0}, GatherCase{"riCollideAt:wall", 15, "wall", 0},
        GatherCase{"riCollideBy:car", 16, "car", 0}, GatherCase{"collide", 17, "", 0},
        GatherCase{"collideAny", 17, "", 0}, GatherCase{"collideAt:wall", 18, "wall", 0},
        GatherCase{"collideBy:car", 19, "car", 0}, GatherCase{"riCollideAnyBy:car", -1, "", 0},
        GatherCase{"collideAnyBy:car", -1, "", 0}, GatherCase{"id.agent", 20, "", 0},
        GatherCase{"id.type", 21, "", 0}, GatherCase{"id.place", 22, "", 0},
        GatherCase{"id.inPlace", 23, "", 0}, GatherCase{"master.d", 24, "", 0},
        GatherCase{"master.ox", 24, "", 0}, GatherCase{"speed", 25, "", 0},
        GatherCase{"bv:hunger", 26, "hunger", 0}, GatherCase{"bv:", 26, "", 0},
        GatherCase{"maya.mel:getAttr a.tx", 27, "getAttr a.tx", 0},
        GatherCase{"maya.py:value()", 27, "value()", 1}, GatherCase{"av:mood", 28, "mood", 0},
        GatherCase{"phase", 30, "", 0}, GatherCase{"sound.spx", 31, "", 0}, GatherCase{"sound.d", -1, "", 0},
        GatherCase{"attr:head.blink", 32, "head.blink", 0}, GatherCase{"walk", -1, "", 0},
        // Prefix families first: a script, variable or body name keeps its family whatever it holds.
        GatherCase{"maya.py:speed()", 27, "speed()", 1},
        GatherCase{"maya.mel:getAttr master.tx", 27, "getAttr master.tx", 0},
        GatherCase{"maya.mel:collideAt:x", 27, "collideAt:x", 0}, GatherCase{"maya.mel:ground", 27, "ground", 0},
        GatherCase{"bv:groundLevel", 26, "groundLevel", 0},
        GatherCase{"collideAt:underground", 18, "underground", 0}));

TEST(GatherPlan, RaisesFamiliesPerTypeAndKeepsEachNameOnce) {
  GatherPlan plan(3);
  for (const char* input : {"bv:hunger", "bv:hunger", "bv:thirst", "riCollideAt:wall", "collideAt:wall",
                            "maya.mel:getAttr a.tx", "maya.py:getAttr a.tx", "noise.g(4)", "hp"}) {
    plan.addInput(0, input);
  }
  plan.addInput(1, "sound.spy");
  plan.addInput(7, "hp");  // no such type: nothing
  plan.addActionNameInput(2);

  const GatherTypePlan& t = plan.type(0);
  EXPECT_EQ(t.brainVariables, (std::vector<std::string>{"hunger", "thirst"}));
  // The "ri" and plain forms keep their names apart.
  EXPECT_EQ(t.riCollideAtNames, std::vector<std::string>{"wall"});
  EXPECT_EQ(t.collideAtNames, std::vector<std::string>{"wall"});
  // A script is run once per agent, in the language of its first occurrence.
  EXPECT_EQ(t.scripts, std::vector<std::string>{"getAttr a.tx"});
  EXPECT_EQ(t.scriptKinds, std::vector<int>{kMelScript});
  EXPECT_EQ(t.noiseFactor, 1.0f);
  EXPECT_TRUE(plan.typeRaised(0, kGatherHp));
  EXPECT_FALSE(plan.typeRaised(1, kGatherHp));
  EXPECT_FALSE(plan.typeRaised(-1, kGatherHp));

  // Closing speeds need every agent's velocity: raised for the step, for no type.
  EXPECT_TRUE(plan.stepRaised(kGatherSoundVelocity));
  EXPECT_FALSE(plan.typeRaised(1, kGatherSoundVelocity));
  EXPECT_TRUE(plan.typeRaised(2, kGatherActionName));
  EXPECT_EQ(plan.type(1).noiseFactor, 0.0f);
  EXPECT_FALSE(plan.stepRaised(29));
}

TEST(GatherPlan, InputsThatNeedNothingFromTheAgentsRaiseNothing) {
  GatherPlan plan(2);
  for (const char* input : {"sound.d", "ground", "zone.in", "riCollideAnyBy:x", "walk", "traffic[1].x"}) {
    plan.addInput(0, input);
  }
  EXPECT_FALSE(plan.anyRaised());
}

}  // namespace
}  // namespace throng
