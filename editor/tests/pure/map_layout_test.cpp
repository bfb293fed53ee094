// The transition map's rules on plain values: palette, labels, which groups qualify, colours of
// shells and transitions, arrowheads, the phase marker and the tool's hit box.

#include "editor/MapLayout.h"
#include "editor/StateMoveRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace throng {
namespace {

void expectColour(const Float3& c, float r, float g, float b, const char* what) {
  EXPECT_FLOAT_EQ(c[0], r) << what;
  EXPECT_FLOAT_EQ(c[1], g) << what;
  EXPECT_FLOAT_EQ(c[2], b) << what;
}

TEST(MapPalette, RowsAndTheDefaultForEveryOtherIndex) {
  // The index is a 16-bit number, so the table can include the lowest value a node attribute of
  // that type can hold.
  struct Row {
    int16_t index;
    float r, g, b;
  };
  const Row rows[] = {
      {0, 1.0f, 0.7f, 0.7f},        {1, 1.0f, 0.74f, 0.15f},     {2, 0.87f, 0.93f, 0.36f},
      {3, 0.6f, 0.88f, 0.4f},       {4, 0.356f, 0.923f, 0.411f}, {5, 0.16f, 0.92f, 0.6f},
      {6, 0.33f, 0.9f, 0.88f},      {7, 0.72f, 0.88f, 1.0f},     {8, 0.85f, 0.78f, 1.0f},
      {9, 0.99f, 0.85f, 0.9f},      {10, 1.0f, 0.53f, 0.96f},    {11, 1.0f, 0.84f, 0.935f},
      {12, 0.93f, 0.93f, 0.93f},    {13, 0.4f, 0.4f, 0.4f},      {14, 0.0f, 0.0f, 0.0f},
      {15, 0.41f, 0.67f, 1.0f},     {-1, 0.41f, 0.67f, 1.0f},    {300, 0.41f, 0.67f, 1.0f},
      {-32768, 0.41f, 0.67f, 1.0f},
  };
  // Indices 0 to 14 have colours of their own. 15, 300, -1 and -32768 share one default, so
  // neither a negative nor a large index may be used to look into the table.
  for (const Row& r : rows)
    expectColour(mapPaletteColour(r.index), r.r, r.g, r.b, std::to_string(r.index).c_str());
}

TEST(MapLabels, NamesAreCutBeforeTheirMarkerAndLoseTheirNamespace) {
  EXPECT_EQ(mapNodeLabel("walk_state_3", "_state_"), "walk");
  EXPECT_EQ(mapNodeLabel("crowd:walk_state_3", "_state_"), "walk");
  // With nested namespaces the label starts after the last colon, so both a and b are dropped.
  EXPECT_EQ(mapNodeLabel("a:b:run_actionShell_1", "_actionShell_"), "run");
  EXPECT_EQ(mapNodeLabel(":run_actionShell_1", "_actionShell_"), ":run") << "a colon at 0 is no namespace";
  EXPECT_EQ(mapNodeLabel("plainName", "_state_"), "plainName") << "a name without its marker stays whole";
}

TEST(MapGroups, TheActiveAgentsGroupQualifiesByNameOrNamespace) {
  // Without a namespace the name after Agent_ must match in full: walker2 does not pass for
  // walker.
  EXPECT_TRUE(mapGroupQualifies("Agent_walker", "walker"));
  EXPECT_FALSE(mapGroupQualifies("Agent_walker2", "walker"));
  EXPECT_TRUE(mapGroupQualifies("walker:Agent_walker", "walker"));
  // With a namespace, the namespace alone decides. Any name inside walker qualifies, and
  // Agent_walker inside other does not.
  EXPECT_TRUE(mapGroupQualifies("walker:anything", "walker"));
  EXPECT_FALSE(mapGroupQualifies("other:Agent_walker", "walker"));
  EXPECT_TRUE(mapGroupQualifies("Agent_", ""));
}

TEST(MapShells, ActionStateRingBodyAndBar) {
  // The arguments are the shell's own action, then the current, next and target ones. The first
  // match in that order gives 1, 2 or 3, and no match gives 0.
  EXPECT_EQ(actionStateCode("walk", "walk", "walk", "run"), 1) << "current wins over next";
  EXPECT_EQ(actionStateCode("walk", "idle", "walk", "walk"), 2);
  EXPECT_EQ(actionStateCode("walk", "idle", "run", "walk"), 3);
  EXPECT_EQ(actionStateCode("walk", "idle", "run", "jump"), 0);

  Float3 ring;
  // Ready goes before break, and break before the action's code. In the next case the code is 2,
  // yet the colour is that of break and not the orange of next.
  ASSERT_TRUE(shellRingColour(true, true, 1, &ring));
  expectColour(ring, 0.2f, 0.2f, 1.0f, "ready shows blue even on the current action");
  ASSERT_TRUE(shellRingColour(false, true, 2, &ring));
  expectColour(ring, 1.0f, 0.2f, 0.2f, "break");
  ASSERT_TRUE(shellRingColour(false, false, 1, &ring));
  expectColour(ring, 1.0f, 0.2f, 0.2f, "current");
  ASSERT_TRUE(shellRingColour(false, false, 2, &ring));
  expectColour(ring, 1.0f, 0.6f, 0.2f, "next");
  ASSERT_TRUE(shellRingColour(false, false, 3, &ring));
  expectColour(ring, 0.6f, 1.0f, 0.1f, "target");
  // False means that there is no ring to draw, so the colour must not be used then.
  EXPECT_FALSE(shellRingColour(false, false, 0, &ring));
  EXPECT_FALSE(stateFrameColour(false, false, &ring));

  expectColour(shellBodyColour(false, 5.0f), 1, 1, 1, "not a blend");
  expectColour(shellBodyColour(true, 1.0f), 1, 1, 0, "weight 1: pure yellow");
  expectColour(shellBodyColour(true, 3.0f), 1, 1, 0, "above 1: pure yellow");
  // Blue falls as the weight rises: 1 - 0.25 = 0.75. From weight 1 on it stays at 0, so larger
  // weights look the same.
  expectColour(shellBodyColour(true, 0.25f), 1, 1, 0.75f, "a quarter");
  EXPECT_FLOAT_EQ(blendBarFill(3.0f), 1.0f);
  EXPECT_FLOAT_EQ(blendBarFill(0.25f), 0.25f);

  expectColour(transitionColour({0.1f, 0.2f, 0.3f}, 1), 1.0f, 0.2f, 0.2f, "out of the current action");
  expectColour(transitionColour({0.1f, 0.2f, 0.3f}, 2), 1.0f, 0.6f, 0.2f, "into the next action");
  // Code 3 has a ring colour but none for transitions, so the colour passed in comes back
  // unchanged.
  expectColour(transitionColour({0.1f, 0.2f, 0.3f}, 3), 0.1f, 0.2f, 0.3f, "target: the state's colour");
}

TEST(MapShells, BlendsAboveAHundredthWithinTheirCountAndTheListsThere) {
  std::vector<std::string> names;
  std::vector<float> weights;
  // Of the first three, b is dropped because 0.01 is not above the limit, and c keeps its 2.0
  // uncut. d is heavy enough but lies beyond the count.
  collectBlendWeights(3, {"a", "b", "c", "d"}, {0.5f, 0.01f, 2.0f, 0.9f}, &names, &weights);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(weights, (std::vector<float>{0.5f, 2.0f}));
  // The vectors still hold the last result, so getting just a back shows that they are emptied on
  // each call. b has no weight and is left out.
  collectBlendWeights(5, {"a", "b"}, {0.5f}, &names, &weights);
  EXPECT_EQ(names, (std::vector<std::string>{"a"})) << "a count past the lists takes what is there";
  // A negative count is treated as zero, and the earlier result is cleared here too.
  collectBlendWeights(-1, {"a"}, {0.5f}, &names, &weights);
  EXPECT_TRUE(names.empty());
}

TEST(MapArrows, TheTipTouchesTheNodeBoxOnStraightSegments) {
  // The node's box reaches 4 to each side and 2 up and down. The angle is that of the way back
  // from the node to where the segment starts, counted from the right towards the top.
  struct Case {
    float fromX, fromY, toX, toY;
    float tipX, tipY, degrees;
  };
  const Case cases[] = {
      {-20, 0, 0, 0, -4, 0, 180},  // from the left: tip on the left border, pointing left
      {20, 0, 0, 0, 4, 0, 0},      // from the right
      {0, 10, 0, 0, 0, 2, 90},     // from above: top border
      {5, -10, 5, 0, 5, -2, 270},  // from below
  };
  for (const Case& c : cases) {
    const ArrowPlacement p = arrowHeadPlacement(c.fromX, c.fromY, c.toX, c.toY);
    EXPECT_NEAR(p.tipX, c.tipX, 1e-4) << c.fromX << "," << c.fromY;
    EXPECT_NEAR(p.tipY, c.tipY, 1e-4) << c.fromX << "," << c.fromY;
    EXPECT_NEAR(p.degrees, c.degrees, 1e-2) << c.fromX << "," << c.fromY;
  }
  // A diagonal: h = 2 + 2 cos 45 degrees along the way back.
  const ArrowPlacement d = arrowHeadPlacement(10, 10, 0, 0);
  // The distance from the centre is 2 + 2 * cos of the angle, which gives the 4 and the 2 of the
  // straight cases. At 45 degrees it is about 3.414, so the tip lies about 2.414 away on each
  // axis.
  const float h = 2.0f + 2.0f * std::cos(0.785398f);
  EXPECT_NEAR(d.tipX, h * 0.707107f, 1e-3);
  EXPECT_NEAR(d.tipY, h * 0.707107f, 1e-3);
  // Both ends are the same point, so there is no direction, and dividing by the length would give
  // values that are not numbers.
  const ArrowPlacement none = arrowHeadPlacement(3, 3, 3, 3);
  EXPECT_TRUE(std::isfinite(none.tipX) && std::isfinite(none.tipY)) << "a segment of no length stays finite";
}

TEST(MapPhaseMarker, ThePhaseIsClampedToTheSegment) {
  // The point is the start plus the phase times the way to the end: half of 10 and 20. Below 0 it
  // stays on the start, above 1 on the end.
  const Float2 mid = phaseMarkerPoint(0, 0, 10, 20, 0.5f);
  EXPECT_FLOAT_EQ(mid[0], 5.0f);
  EXPECT_FLOAT_EQ(mid[1], 10.0f);
  const Float2 before = phaseMarkerPoint(0, 0, 10, 20, -3.0f);
  EXPECT_FLOAT_EQ(before[0], 0.0f);
  EXPECT_FLOAT_EQ(before[1], 0.0f);
  const Float2 after = phaseMarkerPoint(0, 0, 10, 20, 7.0f);
  EXPECT_FLOAT_EQ(after[0], 10.0f);
  EXPECT_FLOAT_EQ(after[1], 20.0f);
}

TEST(MapWatermark, AHundredLabelsFiftyApartFromTheCorner) {
  const std::vector<Float2> at = watermarkLabelPositions();
  ASSERT_EQ(at.size(), 100u);
  EXPECT_FLOAT_EQ(at[0][0], -250.0f);
  EXPECT_FLOAT_EQ(at[0][1], -250.0f);
  // Ten to a row, with x running first: label 1 is one step to the right, while y takes its first
  // step at label 10. The last, 9 steps along both ways, is at -250 + 450 = 200.
  EXPECT_FLOAT_EQ(at[1][0], -200.0f);
  EXPECT_FLOAT_EQ(at[10][1], -200.0f);
  EXPECT_FLOAT_EQ(at[99][0], 200.0f);
  EXPECT_FLOAT_EQ(at[99][1], 200.0f);
}

TEST(StateMoveRules, TheHitBoxIsStrict) {
  // The point is 3.99 and 1.99 away from the centre, just inside the limits of 4 and 2. A point
  // exactly on the border misses, as the next four checks show for each side.
  EXPECT_TRUE(mapNodeHit(10, 5, 13.99, 6.99));
  EXPECT_FALSE(mapNodeHit(10, 5, 14, 5)) << "exactly 4 right";
  EXPECT_FALSE(mapNodeHit(10, 5, 6, 5)) << "exactly 4 left";
  EXPECT_FALSE(mapNodeHit(10, 5, 10, 7)) << "exactly 2 above";
  EXPECT_FALSE(mapNodeHit(10, 5, 10, 3)) << "exactly 2 below";
}

TEST(StateMoveRules, BothWaysFullyThenOneWayByHalf) {
  std::vector<int> both;
  // 2 is in both lists, so it comes first with full weight and appears once. The others follow
  // with half weight, first those of the first list and then those of the second, each in its
  // list's order.
  const auto linked = linkStateNeighbours<int>({1, 2, 3}, {4, 2, 5}, &both);
  ASSERT_EQ(linked.size(), 5u);
  const int nodes[] = {2, 1, 3, 4, 5};
  const float weights[] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (size_t i = 0; i < linked.size(); ++i) {
    EXPECT_EQ(linked[i].node, nodes[i]) << i;
    EXPECT_FLOAT_EQ(linked[i].weight, weights[i]) << i;
  }
  EXPECT_EQ(both, std::vector<int>({2}));
  // Start plus weight times the drag: 1.0 + 0.5 * 3.0 = 2.5, so a neighbour linked one way follows
  // by half.
  EXPECT_DOUBLE_EQ(draggedCoordinate(1.0, 0.5f, 3.0), 2.5);
}

}  // namespace
}  // namespace throng
