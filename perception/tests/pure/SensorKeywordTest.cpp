#include "perception/SensorKeyword.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace throng {
namespace {

struct KeywordCase {
  const char* text;
  int32_t category;
  int32_t subcode;
  int32_t index;
  float a;
  float b;
  const char* argument;
};

std::ostream& operator<<(std::ostream& os, const KeywordCase& c) {
  return os << '"' << c.text << '"';
}

// Test names: the case number and the keyword's letters and digits.
std::string caseName(const ::testing::TestParamInfo<KeywordCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.text; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

class KeywordTable : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordTable, CompilesToItsEntry) {
  const KeywordCase& c = GetParam();
  CompiledDecisionData record;
  uint8_t unknownText = 0;
  compileInputKeyword(c.text, &record, &unknownText);
  ASSERT_EQ(record.inputCategory.size(), 1u);
  EXPECT_EQ(record.inputCategory[0], c.category);
  EXPECT_EQ(record.inputSubcode[0], c.subcode);
  EXPECT_EQ(record.inputIndex[0], c.index);
  EXPECT_FLOAT_EQ(record.inputNumberA[0], c.a);
  EXPECT_FLOAT_EQ(record.inputNumberB[0], c.b);
  EXPECT_EQ(record.inputArgument[0], c.argument);
  EXPECT_EQ(unknownText, c.category == 100 ? 1 : 0);
}

// text, category, subcode, index, A, B, argument
INSTANTIATE_TEST_SUITE_P(
    Families, KeywordTable,
    ::testing::Values(
        KeywordCase{"dynamics", 0, -1, -1, 0, 0, "."}, KeywordCase{"sound", 1, -1, -1, 0, 0, "."},
        KeywordCase{"Sound.x", 100, 1, 0, 0, 0, "Sound.x"}, KeywordCase{"sound.d", 1, 1, -1, 0, 0, "."},
        KeywordCase{"sound.self.f", 1, 7, -1, 0, 0, "."}, KeywordCase{"sound.spz", 1, 10, -1, 0, 0, "."},
        KeywordCase{"vision.h", 2, 4, -1, 0, 0, "."}, KeywordCase{"vision.w", 2, -1, -1, 0, 0, "."},
        KeywordCase{"road[5].flow", 3, 3, 5, 0, 0, "."}, KeywordCase{"road[1000].x", 3, 1, -1, 0, 0, "."},
        KeywordCase{"road[-2].x", 3, 1, -1, 0, 0, "."}, KeywordCase{"road[3]", 3, -1, -1, 0, 0, "."},
        KeywordCase{"road[2].ox", 3, 2, 2, 0, 0, "."}, KeywordCase{"road[ 7].x", 3, 1, 7, 0, 0, "."},
        KeywordCase{"road.x", 4, 2, -1, 0, 0, "."}, KeywordCase{"road.flow", 4, 1, -1, 0, 0, "."},
        KeywordCase{"road.y", 4, -1, -1, 0, 0, "."}, KeywordCase{"path[4].oy", 65, 2, 4, 0, 0, "."},
        KeywordCase{"path.ox", 66, 1, -1, 0, 0, "."}, KeywordCase{"rroad[0].flow", 63, 3, 0, 0, 0, "."},
        KeywordCase{"rroad.ox", 64, 3, -1, 0, 0, "."}, KeywordCase{"lean.x", 5, 1, -1, 0, 0, "."},
        KeywordCase{"lean.wx", 5, -1, -1, 0, 0, "."}, KeywordCase{"tx", 52, -1, -1, 0, 0, "."},
        KeywordCase{"ty", 6, -1, -1, 0, 0, "."}, KeywordCase{"rz", 10, -1, -1, 0, 0, "."},
        KeywordCase{"actionGroup:walk", 11, 0, 0, 0, 0, "walk"},
        KeywordCase{"actionGroup", 11, -1, -1, 0, 0, "."}, KeywordCase{"traffic.green", 12, 3, -1, 0, 0, "."},
        KeywordCase{"traffic[2].enter", 13, 4, 2, 0, 0, "."}, KeywordCase{"ground", 14, 1, -1, 0, 0, "."},
        KeywordCase{"ground.dz", 14, 3, -1, 0, 0, "."}, KeywordCase{"ground.adx", 14, 5, -1, 0, 0, "."},
        KeywordCase{"hip:ground", 14, 4, 1, 0, 0, "hip"}, KeywordCase{"h:ground", 14, -1, -1, 0, 0, "."},
        KeywordCase{"foreground", 14, -1, -1, 0, 0, "."}, KeywordCase{"geo.hi:", 15, 1, 0, 0, 0, ""},
        KeywordCase{"geo.dz:terrain", 15, 3, 0, 0, 0, "terrain"},
        KeywordCase{"geo.up:mesh", 15, -1, -1, 0, 0, "."}, KeywordCase{"bound[1].in", 16, 1, 1, 0, 0, "."},
        KeywordCase{"bound.in", 17, -1, -1, 0, 0, "."}, KeywordCase{"spot[3].d", 18, 3, 3, 0, 0, "."},
        KeywordCase{"spot.y", 20, -1, -1, 0, 0, "."}, KeywordCase{"zone[3].d", 22, 6, 3, 0, 0, "."},
        KeywordCase{"zone[3].d3d", 22, 5, 3, 0, 0, "."}, KeywordCase{"zone.d", 23, 5, -1, 0, 0, "."},
        KeywordCase{"zone.d3d", 23, 6, -1, 0, 0, "."}, KeywordCase{"master.x", 24, 1, -1, 0, 0, "."},
        KeywordCase{"master.ox", 24, -1, -1, 0, 0, "."}, KeywordCase{"ftp.d", 25, 2, -1, 0, 0, "."},
        KeywordCase{"wind.a", 28, -1, -1, 0, 0, "."}, KeywordCase{"field.oy", 29, 2, -1, 0, 0, "."},
        KeywordCase{"fluid.a", 30, 3, -1, 0, 0, "."},
        KeywordCase{"maya.mel:print 1", 31, 1, 0, 0, 0, "print 1"},
        KeywordCase{"maya.py:speed()", 31, 2, 0, 0, 0, "speed()"},
        KeywordCase{"maya.melody", 31, -1, -1, 0, 0, "."}, KeywordCase{"noise.id", 32, 1, -1, 0, 0, "."},
        KeywordCase{"noise.id(0.5)", 32, 2, 0, 0.5f, 0, "."},
        KeywordCase{"noise.id()", 32, -1, -1, 0, 0, "."}, KeywordCase{"noise.g(2)", 32, 4, 0, 2, 0, "."},
        KeywordCase{"noise.time(2,7,9)", 32, 6, 0, 2, 7, "."},
        KeywordCase{"noise.time(3)", 32, 7, 0, 3, 0, "."},
        KeywordCase{"noise_agent.time", 32, 8, -1, 0, 0, "."},
        KeywordCase{"noise_agent.time(1, 2)", 32, 9, 0, 1, 2, "."},
        KeywordCase{"noise.xyz", 32, -1, -1, 0, 0, "."}, KeywordCase{"sin_all()", 33, 1, -1, 0, 0, "."},
        KeywordCase{"sin_agent(3)", 33, 4, 0, 3, 0, "."},
        KeywordCase{"sin_all(0.25)", 33, 2, 0, 0.25f, 0, "."}, KeywordCase{"sin_all", 33, -1, -1, 0, 0, "."},
        KeywordCase{"timer_agent.bf", 34, 1, -1, 0, 0, "."},
        KeywordCase{"timer_agent.bf(2,5)", 34, 2, 0, 2, 5, "."},
        KeywordCase{"timer_agent(5,20)", 34, 5, 0, 5, 20, "."},
        KeywordCase{"timer_agent", 34, 4, -1, 0, 0, "."}, KeywordCase{"timer.bf(7)", 34, 9, 0, 7, 0, "."},
        KeywordCase{"timer(4)", 34, 12, 0, 4, 0, "."}, KeywordCase{"timer", 34, 10, -1, 0, 0, "."},
        KeywordCase{"timer_xyz", 34, -1, -1, 0, 0, "."}, KeywordCase{"timer()", 34, 12, 0, 0, 0, "."},
        KeywordCase{"id.inPlace", 35, 4, -1, 0, 0, "."}, KeywordCase{"riCollide", 36, -1, -1, 0, 0, "."},
        KeywordCase{"riCollideAny", 37, -1, -1, 0, 0, "."},
        KeywordCase{"xriCollideAt:herd", 38, 1, 0, 0, 0, "herd"},
        KeywordCase{"riCollideAt:", 38, -1, -1, 0, 0, "."},
        KeywordCase{"riCollideAnyBy:wall", 40, 1, 0, 0, 0, "wall"},
        KeywordCase{"collideBy:agent2", 44, 1, 0, 0, 0, "agent2"},
        KeywordCase{"collideAny", 42, -1, -1, 0, 0, "."}, KeywordCase{"rbdCollide", 46, -1, -1, 0, 0, "."},
        KeywordCase{"goFrame", 50, -1, -1, 0, 0, "."}, KeywordCase{"speed", 51, -1, -1, 0, 0, "."},
        KeywordCase{"translate.y", 54, -1, -1, 0, 0, "."},
        KeywordCase{"translate.w", 100, 1, 0, 0, 0, "translate.w"},
        KeywordCase{"rotate.z", 58, -1, -1, 0, 0, "."}, KeywordCase{"bv:hunger", 59, 1, 0, 0, 0, "hunger"},
        KeywordCase{"bv:", 59, -1, -1, 0, 0, "."}, KeywordCase{"av:mood", 60, 1, 0, 0, 0, "mood"},
        KeywordCase{"attr:visibility", 67, 1, 0, 0, 0, "visibility"},
        KeywordCase{"phase", 62, -1, -1, 0, 0, "."}, KeywordCase{"bomb.in", 68, -1, -1, 0, 0, "."},
        KeywordCase{"hunger", 100, 1, 0, 0, 0, "hunger"}, KeywordCase{"", 100, 1, 0, 0, 0, ""}),
    caseName);

// Names that hold "ground" after a fixed beginning or a collision colon keep their own family:
// a variable, attribute, script or body is not the ground under a bone.
INSTANTIATE_TEST_SUITE_P(
    UserTextBeforeGround, KeywordTable,
    ::testing::Values(KeywordCase{"bv:underground", 59, 1, 0, 0, 0, "underground"},
                      KeywordCase{"attr:ground", 67, 1, 0, 0, 0, "ground"},
                      KeywordCase{"av:foreground", 60, 1, 0, 0, 0, "foreground"},
                      KeywordCase{"maya.mel:groundHeight", 31, 1, 0, 0, 0, "groundHeight"},
                      KeywordCase{"maya.py:print('hip:ground')", 31, 2, 0, 0, 0, "print('hip:ground')"},
                      KeywordCase{"collideAt:groundBox", 43, 1, 0, 0, 0, "groundBox"},
                      KeywordCase{"riCollideBy:ground", 39, 1, 0, 0, 0, "ground"},
                      KeywordCase{"geo.hi:groundMesh", 15, 1, 0, 0, 0, "groundMesh"}),
    caseName);

TEST(SensorKeyword, UnknownTextFlagIsRaisedButNeverCleared) {
  CompiledDecisionData record;
  uint8_t flag = 0;
  compileInputKeyword("sound.d", &record, &flag);
  EXPECT_EQ(flag, 0);
  compileInputKeyword("hunger", &record, &flag);
  compileInputKeyword("sound.x", &record, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(record.inputCategory.size(), 3u);
  EXPECT_EQ(record.inputArgument.size(), 3u);
}

TEST(SensorKeyword, AngularInputs) {
  for (const char* k : {"sound.x",     "vision.y",   "road.flow", "ground.adz", "spot.x",       "zone.y",
                        "master.x",    "master.foo", "ftp.y",     "road[2]",    "road[2].flow", "road.ox",
                        "rroad.ox",    "path.oy",    "wind.ox",   "field.ox",   "fluid.oy",     "ground.dx",
                        "geo.dz:mesh", "sound.ox",   "zone[1].y", "spot[0].x"}) {
    EXPECT_TRUE(isAngularInput(k)) << k;
  }
  for (const char* k : {"master.d", "ftp.d", "road.x", "road[2].x", "rroad.flow", "rroad[1].flow", "sound.d",
                        "zone[1].d", "speed", "tx", ".ox"}) {
    EXPECT_FALSE(isAngularInput(k)) << k;
  }
}

TEST(SensorKeyword, RateOutputs) {
  for (const char* w : {"tx", "ty", "tz", "rx", "ry", "rz", "hp", "mp"}) EXPECT_TRUE(isRateOutput(w)) << w;
  for (const char* w : {"speed", "Tx", "txx", "", "dynamics.active"}) EXPECT_FALSE(isRateOutput(w)) << w;
}

}  // namespace
}  // namespace throng
