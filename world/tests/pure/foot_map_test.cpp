// The foot-print map's arithmetic: fading, the dark test of print pixels, where print points land
// on the map, and when a foot touches the ground.

#include "world/FootMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace throng {
namespace {

FloatMatrix44 identity() {
  return FloatMatrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Uniform scale s, then rotation by `degrees` about +Y (z towards x), then the move t, for points
// as row vectors on the left.
FloatMatrix44 scaleTurnMove(float s, float degrees, float tx, float ty, float tz) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(a)), n = static_cast<float>(std::sin(a));
  return FloatMatrix44{{{s * c, 0, -s * n, 0}, {0, s, 0, 0}, {s * n, 0, s * c, 0}, {tx, ty, tz, 1}}};
}

std::vector<size_t> stamp(const std::vector<Float3>& points, const FloatMatrix44& foot, const FloatMatrix44& baseInverse,
                          int m) {
  std::vector<size_t> pixels;
  stampPixels(points, foot, baseInverse, m, &pixels);
  return pixels;
}

size_t at(int row, int column, int m) { return static_cast<size_t>(row) * m + column; }

TEST(FootMapFadeTest, StepPerLife) {
  struct Case {
    int life, step;
  };
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 127}, Case{2, 85}, Case{3, 63}, Case{255, 0}, Case{1000, 0}})
    EXPECT_EQ(footMapFadeStep(c.life), c.step) << "life " << c.life;
}

TEST(FootMapFadeTest, APrintFadesToWhiteOverThreeFramesWithALifeOfOne) {
  // Frame 1: pixel 0 printed, pixel 1 white, pixel 2 half grey from earlier, pixel 3 white with a
  // stray alpha.
  FootMapImage frame = blankFootMap(2);
  printPixels({0}, &frame);
  frame.rgba[8] = frame.rgba[9] = frame.rgba[10] = 200;
  frame.rgba[15] = 255;
  const int step = footMapFadeStep(1);
  std::vector<int> printed, grey;
  for (int f = 0; f < 4; ++f) {
    printed.push_back(frame.pixel(0, 0)[0]);
    grey.push_back(frame.pixel(1, 0)[1]);
    FootMapImage next = blankFootMap(2);
    ASSERT_TRUE(fadePreviousFootMap(frame.rgba.data(), 2, 2, step, &next));
    for (size_t i = 3; i < next.rgba.size(); i += 4) EXPECT_EQ(next.rgba[i], 0) << "alpha stays 0";
    EXPECT_EQ(next.pixel(0, 1)[2], 255);
    frame = next;
  }
  EXPECT_EQ(printed, (std::vector<int>{0, 127, 254, 255}));
  EXPECT_EQ(grey, (std::vector<int>{200, 255, 255, 255}));
}

TEST(FootMapFadeTest, APreviousMapOfAnotherSizeIsNotCarriedOver) {
  FootMapImage map = blankFootMap(2);
  const std::vector<unsigned char> black(3 * 3 * 4, 0);
  EXPECT_FALSE(fadePreviousFootMap(black.data(), 3, 3, 0, &map));
  EXPECT_FALSE(fadePreviousFootMap(black.data(), 2, 3, 0, &map));
  EXPECT_EQ(map.rgba, blankFootMap(2).rgba);
  // With no fading step a print stays black for ever.
  EXPECT_TRUE(fadePreviousFootMap(black.data(), 2, 2, footMapFadeStep(255), &map));
  EXPECT_EQ(map.pixel(1, 1)[0], 0);
  EXPECT_TRUE(blankFootMap(0).rgba.empty());
}

TEST(FootMapPrintTest, DarkPixelsBecomePointsAroundThePrintCentre) {
  struct Case {
    unsigned char r, g, b;
    bool dark;
  };
  for (const Case& c : {Case{40, 40, 31, true}, Case{32, 32, 32, false}, Case{31, 255, 255, true},
                        Case{255, 0, 255, true}, Case{255, 255, 255, false}}) {
    const unsigned char pixel[4] = {c.r, c.g, c.b, 255};
    EXPECT_EQ(isDarkPrintPixel(pixel), c.dark) << int(c.r) << " " << int(c.g) << " " << int(c.b);
  }
  // A picture 3 wide and 2 high, rows from the bottom: dark at (row 0, column 2) and (row 1, column 0).
  std::vector<unsigned char> picture(3 * 2 * 4, 255);
  auto darken = [&](int row, int column) { picture[(row * 3 + column) * 4 + 1] = 0; };
  darken(0, 2);
  darken(1, 0);
  const std::vector<Float3> points = printPoints(picture.data(), 3, 2, 0.5f);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (Float3{0.25f, 0.0f, 0.5f}));    // (2 - 1.5, 0, 1 - 0) x 0.5
  EXPECT_EQ(points[1], (Float3{-0.75f, 0.0f, 0.0f}));   // (0 - 1.5, 0, 1 - 1) x 0.5
  EXPECT_TRUE(printPoints(nullptr, 3, 2, 1.0f).empty());
}

TEST(FootMapStampTest, APrintAtThePlanesOriginLandsAtTheCentre) {
  // A map of 512 over a plane spanning -0.5 to 0.5 in its own space.
  EXPECT_EQ(stamp({{0, 0, 0}}, identity(), identity(), 512), (std::vector<size_t>{at(256, 256, 512)}));
  // Object x = 0.5 is column 0 and z = 0.5 row 0; the far sides are the last column and row.
  EXPECT_EQ(stamp({{0.5f, 0, 0.5f}, {-0.499f, 0, -0.499f}}, identity(), identity(), 512),
            (std::vector<size_t>{at(0, 0, 512), at(511, 511, 512)}));
}

TEST(FootMapStampTest, PointsPastAnEdgeAreDroppedNotWrapped) {
  // x = -0.5 is column 512, one past the last: with only the index checked it would print row 103,
  // column 0. Just past x = 0.5 (column -0.5) and past either z edge there is no pixel either.
  EXPECT_TRUE(stamp({{-0.5f, 0, 0.3f}, {0.5005f, 0, 0.0f}, {0.0f, 0, 0.5005f}, {0.0f, 0, -0.5f}}, identity(),
                    identity(), 512)
                  .empty());
  const float nan = std::nanf("");
  EXPECT_TRUE(stamp({{nan, 0, 0}}, identity(), identity(), 512).empty());
  EXPECT_TRUE(stamp({{0, 0, 0}}, identity(), identity(), 0).empty());
}

TEST(FootMapStampTest, TheFootTurnsAndMovesThePrintAndTheBasePlaneMapsItsSquare) {
  // A base plane 10 wide (a unit plane scaled 10) centred at (100, 0, 50): its inverse.
  const FloatMatrix44 baseInverse = scaleTurnMove(0.1f, 0.0f, -10.0f, 0.0f, -5.0f);
  // A foot near the plane's centre, turned a quarter about Y: the print's +x goes to world -z.
  const FloatMatrix44 foot = scaleTurnMove(1.0f, 90.0f, 100.2f, 0.0f, 50.3f);
  // With m = 20 one world unit is two pixels. World (100.2, 0, 49.55) is object (0.02, 0, -0.045):
  // column 9.6 from the right edge's side, row 10.9.
  EXPECT_EQ(stamp({{0.75f, 0, 0}}, foot, baseInverse, 20), (std::vector<size_t>{at(10, 9, 20)}));
  // World (100.95, 0, 50.3) is object (0.095, 0, 0.03): column 8.1, row 9.4.
  EXPECT_EQ(stamp({{0, 0, 0.75f}}, foot, baseInverse, 20), (std::vector<size_t>{at(9, 8, 20)}));
}

TEST(FootMapGroundTest, AFootPrintsWhenItTouchesTerrainOrStandsLowWithoutAny) {
  struct Case {
    std::vector<float> hits;
    float y;
    bool prints;
  };
  const Case cases[] = {
      {{0.0f}, 1.5f, true},           // 1.5 above the surface, threshold 2
      {{0.0f}, 2.5f, false},          // 2.5 above
      {{0.0f}, -1.5f, true},          // below the surface counts the same
      {{10.0f, 0.0f}, 0.5f, true},    // any hit counts, not only the nearest
      {{10.0f}, 0.0f, false},         // terrain far above: low but not touching
      {{}, 2.0f, true},               // no terrain: at most the threshold high
      {{}, -30.0f, true},
      {{}, 2.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(footTouchesGround(c.hits, c.y, 2.0f), c.prints) << "foot at " << c.y;
}

}  // namespace
}  // namespace throng
