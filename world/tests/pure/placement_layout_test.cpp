// Where a place node puts its agents: rings, polygon scatter, curve rows, blocks, the spacing and
// terrain passes, the dealing of agent types and the user edits, on plain records.

#include "core/Random.h"
#include "world/PlacementLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace throng;

constexpr double kDeg = 3.14159265358979 / 180.0;

PlaceRandoms randomsFor(int n) {
  PlaceRandoms r;
  r.growTo(n);
  return r;
}

PlaceSettings settingsOf(int count, float distance = 2.0f, float noise = 0.0f) {
  PlaceSettings s;
  s.count = count;
  s.distance = distance;
  s.noise = noise;
  return s;
}

void expectAt(const PlaceRecord& r, double x, double z, double tolerance = 1e-4) {
  EXPECT_NEAR(r[1], x, tolerance);
  EXPECT_NEAR(r[3], z, tolerance);
}

// ---- rings ----

// Golden positions: the centre, then ring h on radius h d with 6h points from 60 degrees on, in
// steps of 60 / h degrees; angle a is at (r sin a, r cos a).
TEST(RingPlacement, GoldenPositionsForOneSevenEightAndNineteenAgents) {
  const struct {
    int count;
    std::vector<std::array<double, 2>> ringAndAngle;  // per record after the centre
  } cases[] = {
      {1, {}},
      {7, {{1, 60}, {1, 120}, {1, 180}, {1, 240}, {1, 300}, {1, 360}}},
      {8, {{1, 60}, {1, 120}, {1, 180}, {1, 240}, {1, 300}, {1, 360}, {2, 60}}},
      {19, {{1, 60},  {1, 120}, {1, 180}, {1, 240}, {1, 300}, {1, 360}, {2, 60},  {2, 90},  {2, 120},
            {2, 150}, {2, 180}, {2, 210}, {2, 240}, {2, 270}, {2, 300}, {2, 330}, {2, 360}, {2, 390}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    PlaceRecords records;
    EXPECT_FALSE(distributeRingPoints(settingsOf(c.count, 2.0f), randomsFor(c.count), &records));
    ASSERT_GE(records.size(), static_cast<size_t>(c.count));
    for (float v : records[0]) EXPECT_EQ(v, 0.0f);
    for (size_t j = 1; j < static_cast<size_t>(c.count); ++j) {
      const double r = 2.0 * c.ringAndAngle[j - 1][0];
      const double a = c.ringAndAngle[j - 1][1] * kDeg;
      expectAt(records[j], r * std::sin(a), r * std::cos(a));
      EXPECT_EQ(records[j][0], 0.0f);
      EXPECT_EQ(records[j][2], 0.0f);
      EXPECT_EQ(records[j][5], 0.0f);
    }
  }
  // The sixth of seven lies at (0, 0, distance).
  PlaceRecords seven;
  distributeRingPoints(settingsOf(7, 3.0f), randomsFor(7), &seven);
  expectAt(seven[6], 0.0, 3.0);
}

TEST(RingPlacement, NoiseJittersXBothWaysAndZForwardOnly) {
  PlaceRecords records;
  const PlaceRandoms randoms = randomsFor(7);
  EXPECT_FALSE(distributeRingPoints(settingsOf(7, 2.0f, 0.5f), randoms, &records));
  for (std::uint32_t j = 1; j < 7; ++j) {
    const double a = 60.0 * j * kDeg;
    expectAt(records[j], 0.5 * seededRandom(j, 35.75f, true) + 2 * std::sin(a),
             0.5 * seededRandom(j, 44.37f, false) + 2 * std::cos(a));
  }
  EXPECT_TRUE(distributeRingPoints(settingsOf(7, 2.0f, 1.0f), randoms, &records));
  // distance 0 and no noise: the spacing pass is asked for (0 >= 0).
  EXPECT_TRUE(distributeRingPoints(settingsOf(7, 0.0f, 0.0f), randoms, &records));
}

TEST(PlaceRandoms, GrowingKeepsEveryIndexAndSeedsAreSixteenBits) {
  PlaceRandoms r = randomsFor(10);
  const std::vector<float> s10 = r.signedValues, u10 = r.unsignedValues;
  r.growTo(20);
  r.growTo(5);  // never shrinks
  ASSERT_EQ(r.signedValues.size(), 20u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(r.signedValues[i], s10[i]);
    EXPECT_EQ(r.unsignedValues[i], u10[i]);
  }
  EXPECT_EQ(r.signedValues[13], seededRandom(13, 35.75f, true));
  EXPECT_EQ(r.unsignedValues[13], seededRandom(13, 44.37f, false));
  PlaceRandoms big = randomsFor(65536 + 4);
  EXPECT_EQ(big.signedValues[65536 + 3], big.signedValues[3]);
}

TEST(Headings, WithinOrientPlusMinus314AndExactWithoutRandomness) {
  EXPECT_EQ(drawnHeading(30, 0, -0.9f), 30.0f);
  // trunc towards zero: 100 x -0.5 x 3.14 = -157.
  EXPECT_EQ(drawnHeading(10, 100, -0.5f), -147.0f);
  EXPECT_EQ(drawnHeading(0, 100, 0.999f), 313.0f);
  PlaceSettings s = settingsOf(50);
  s.orient = 20;
  s.orientRandom = 100;
  PlaceRecords records;
  applyHeadings(s, randomsFor(50), &records);
  for (int i = 0; i < 50; ++i) {
    EXPECT_GE(records[i][5], 20.0f - 314.0f);
    EXPECT_LE(records[i][5], 20.0f + 314.0f);
    EXPECT_EQ(records[i][5], std::floor(records[i][5]));
  }
}

// ---- polygon ----

TEST(PolygonPlacement, ASquareAcceptsEveryCandidate) {
  PlaceSettings s = settingsOf(5);
  const PlanBounds box{-3.0f, 3.0f, -1.0f, 1.0f};
  int rays = 0;
  const DownwardRay square = [&rays](float, float) {
    ++rays;
    return true;
  };
  PlaceRecords records;
  EXPECT_EQ(distributePolygonPoints(s, box, square, randomsFor(5), &records), 5);
  EXPECT_EQ(rays, 5);
  for (std::uint32_t j = 0; j < 5; ++j) {
    float x0 = -3, x1 = 3, z0 = -1, z1 = 1;
    expectAt(records[j], seededRandomInRange(j + 1, 13.713f, &x0, &x1), seededRandomInRange(j + 1, 15.157f, &z0, &z1),
             0.0);
  }
}

TEST(PolygonPlacement, AnLShapeNeverPlacesInItsHole) {
  // The L covers [0, 4] x [0, 4] but the corner x > 2 and z > 2.
  const DownwardRay lShape = [](float x, float z) {
    const bool inBox = x >= 0 && x <= 4 && z >= 0 && z <= 4;
    return inBox && !(x > 2 && z > 2);
  };
  PlaceRecords records;
  EXPECT_EQ(distributePolygonPoints(settingsOf(200), {0, 4, 0, 4}, lShape, randomsFor(200), &records), 200);
  for (int j = 0; j < 200; ++j) EXPECT_FALSE(records[j][1] > 2 && records[j][3] > 2) << j;
}

TEST(PolygonPlacement, AMeshThatNoRayMeetsEndsAfterTheCandidateLimit) {
  int rays = 0;
  const DownwardRay none = [&rays](float, float) {
    ++rays;
    return false;
  };
  PlaceRecords records;
  EXPECT_EQ(distributePolygonPoints(settingsOf(3), {0, 1, 0, 1}, none, randomsFor(3), &records), 0);
  EXPECT_EQ(rays, kPolygonCandidateLimit);
  // Rare hits: the agents beyond the hits share them in turn.
  int candidate = 0;
  const DownwardRay rare = [&candidate](float, float) { return ++candidate == 10 || candidate == 20; };
  EXPECT_EQ(distributePolygonPoints(settingsOf(5), {0, 1, 0, 1}, rare, randomsFor(5), &records), 2);
  expectAt(records[2], records[0][1], records[0][3], 0.0);
  expectAt(records[3], records[1][1], records[1][3], 0.0);
}

// ---- curve ----

CurveSampler straightCurve(double length, double dx, double dz, double start = 0.0) {
  CurveSampler c;
  c.domainStart = start;
  c.domainEnd = start + 1.0;
  c.length = length;
  c.pointAt = [=](double u) {
    const double t = (u - start) * length;
    return std::array<double, 3>{t * dx, 0.0, t * dz};
  };
  c.tangentAt = [=](double) { return std::array<double, 3>{dx, 0.0, dz}; };
  return c;
}

TEST(CurvePlacement, SevenAgentsMakeOneRowBesideTheCurve) {
  PlaceRecords records;
  float spacing = 0;
  PlaceSettings s = settingsOf(7);
  s.orient = 15;
  EXPECT_FALSE(distributeCurvePoints(s, straightCurve(10, 0, 1), randomsFor(7), &records, &spacing));
  EXPECT_EQ(spacing, 2.0f);
  for (int k = 0; k < 7; ++k) {
    expectAt(records[k], -1.0, 10.0 * k / 6.0);
    EXPECT_NEAR(records[k][5], 15.0f, 1e-4);
  }
}

TEST(CurvePlacement, FourteenAgentsMakeACentredLayoutAndTheDomainStartCounts) {
  PlaceRecords records;
  float spacing = 0;
  // A curve whose knot domain runs from 3 to 4.
  EXPECT_FALSE(distributeCurvePoints(settingsOf(14), straightCurve(10, 0, 1, 3.0), randomsFor(14), &records, &spacing));
  for (int k = 0; k < 7; ++k) {
    expectAt(records[k], 0.0, 10.0 * k / 6.0);
    expectAt(records[7 + k], 2.0, 10.0 * k / 6.0);
  }
  const CurveRows rows = curveRowLayout(settingsOf(13), 10.0);
  EXPECT_EQ(rows.pointsPerRow, 7);
  EXPECT_EQ(rows.fullRows, 1);  // 13 agents fill one row of seven
  EXPECT_FALSE(rows.centred);
}

TEST(CurvePlacement, HeadingsFollowTheTangentAndNoSpacingLeavesOnePointARow) {
  PlaceRecords records;
  float spacing = 0;
  distributeCurvePoints(settingsOf(3), straightCurve(10, -1, 0), randomsFor(3), &records, &spacing);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(records[k][5], 270.0f, 1e-3);

  PlaceSettings squeezed = settingsOf(4, 0.05f, 0.03f);
  squeezed.colOffset = -5.0f;  // column spacing below zero
  const CurveRows rows = curveRowLayout(squeezed, 10.0);
  EXPECT_EQ(rows.pointsPerRow, 2);
  EXPECT_TRUE(distributeCurvePoints(squeezed, straightCurve(10, 0, 1), randomsFor(4), &records, &spacing));
  EXPECT_EQ(spacing, 0.1f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(records[i][1]) && std::isfinite(records[i][3]));
}

// ---- block ----

TEST(BlockPlacement, SixAndSevenAgentsInThreeColumns) {
  PlaceSettings s = settingsOf(6);
  s.column = 3;
  PlaceRecords records;
  EXPECT_FALSE(distributeFormationPoints(s, randomsFor(7), &records));
  const double six[6][2] = {{2, 1}, {0, 1}, {-2, 1}, {2, -1}, {0, -1}, {-2, -1}};
  for (int i = 0; i < 6; ++i) expectAt(records[i], six[i][0], six[i][1], 1e-6);
  s.count = 7;
  distributeFormationPoints(s, randomsFor(7), &records);
  expectAt(records[0], 2, 2, 1e-6);
  expectAt(records[6], 2, -2, 1e-6);
  // A quarter turn: (x, z) -> (z, -x).
  s.count = 6;
  s.angle = 90;
  distributeFormationPoints(s, randomsFor(6), &records);
  for (int i = 0; i < 6; ++i) expectAt(records[i], six[i][1], -six[i][0], 1e-3);
  // One agent stays at the origin whatever the noise.
  PlaceSettings one = settingsOf(1, 2.0f, 5.0f);
  one.rowNoise = 3;
  distributeFormationPoints(one, randomsFor(1), &records);
  for (float v : records[0]) EXPECT_EQ(v, 0.0f);
}

// ---- spacing and terrain ----

TEST(SpacingPasses, TwoClosePointsOfOnePlace) {
  PlaceRecords records(2, PlaceRecord{});
  records[1][1] = 0.5f;
  SpacingPlace place{&records, 2, 0.0f, 0.0f, 2.0f};
  separatePlacePoints(place, 2.0f);
  expectAt(records[0], -0.5, -1.0, 0.0);
  expectAt(records[1], 0.5, 0.0, 0.0);
}

TEST(SpacingPasses, PointsExactlyHalfASpacingApartStayAndLocalPositionIsTakenOffAgain) {
  PlaceRecords records(2, PlaceRecord{});
  records[1][1] = 1.0f;
  records[1][3] = 0.2f;
  SpacingPlace place{&records, 2, 7.0f, -3.0f, 2.0f};
  separatePlacePoints(place, 2.0f);
  expectAt(records[0], 0.0, 0.0, 0.0);
  expectAt(records[1], 1.0, 0.2, 1e-6);
}

TEST(SpacingPasses, MoreThanFourThousandPointsGetOneShorterPass) {
  // Two stacked points at the front of a long thin line of far-apart points.
  for (int count : {4000, 4001}) {
    PlaceRecords records(static_cast<size_t>(count), PlaceRecord{});
    for (int i = 2; i < count; ++i) records[i][1] = 100.0f + 10.0f * i;
    SpacingPlace place{&records, count, 0, 0, 2};
    separatePlacePoints(place, 2.0f);
    const float h = count == 4000 ? 1.0f : 0.8f;
    expectAt(records[0], -h, -h, 1e-6);
  }
}

TEST(SpacingPasses, AGroupUsesTheMeanSpacingForEveryPair) {
  PlaceRecords a(1, PlaceRecord{}), b(1, PlaceRecord{}), c(1, PlaceRecord{});
  b[0][1] = 0.5f;
  c[0][1] = 20.0f;
  std::vector<SpacingPlace> group = {{&a, 1, 0, 0, 1}, {&b, 1, 0, 0, 2}, {&c, 1, -20, 0, 3}};
  separateLinkedPlaces(group);
  // Mean spacing 2, h = 1: a is pushed by b (and c, at the same point once its local position is
  // added); b is then compared with a's new position.
  EXPECT_LT(a[0][1], 0.0f);
  EXPECT_GE(std::fabs(b[0][1] - a[0][1]), 1.0f - 1e-6);
}

TEST(TerrainPass, HitsMissesAndNoTerrain) {
  PlaceRecords records(3, PlaceRecord{});
  records[0][1] = 1;
  records[1][1] = 50;  // beyond the terrain
  records[2][1] = 2;
  SpacingPlace place{&records, 2, 10, 0, 2};
  const VerticalRay slope = [](float x, float, float* y) {
    if (x > 20) return false;
    *y = 0.5f * x;
    return true;
  };
  applyTerrainHeights(place, 1.0f, 0.25f, 2.0f, {0.5f, -0.5f, 0.0f}, &slope);
  EXPECT_FLOAT_EQ(records[0][2], 0.5f * 11 - 1 + 0.25f + 1.0f);
  EXPECT_FLOAT_EQ(records[1][2], 0.25f - 1.0f);
  EXPECT_EQ(records[2][2], 0.0f);  // beyond the count
  applyTerrainHeights(place, 1.0f, 0.25f, 2.0f, {0.5f, -0.5f}, nullptr);
  EXPECT_FLOAT_EQ(records[0][2], 1.25f);
}

// ---- types ----

std::map<float, int> typeCounts(const PlaceRecords& records, int count) {
  std::map<float, int> counts;
  for (int j = 0; j < count; ++j) {
    EXPECT_EQ(records[j][0], records[j][7]);
    ++counts[records[j][0]];
  }
  return counts;
}

TEST(TypeDealing, SharesGiveFiveFiveAndSixFour) {
  const struct {
    float share;
    int first, second;
  } cases[] = {{0.3f, 5, 5}, {0.7f, 6, 4}};
  for (const auto& c : cases) {
    PlaceRecords records;
    const std::vector<float> proportion = {0, 0, c.share, 1, 1, c.share, 0, 0, 0, 5, 5, 5};
    assignAgentTypes(10, readProportionTriples(proportion, 0.001f), 0, randomsFor(10), &records);
    const std::map<float, int> counts = typeCounts(records, 10);
    EXPECT_EQ(counts.at(0.0f), c.first) << c.share;
    EXPECT_EQ(counts.at(1.0f), c.second) << c.share;
  }
}

TEST(TypeDealing, WithoutProportionEveryAgentHasTheActiveTypeAndTheDealIsStable) {
  PlaceRecords records;
  assignAgentTypes(4, readProportionTriples({3, 3, 0.0f, 1, 1, 0.5f}, 0.001f), 2, randomsFor(4), &records);
  EXPECT_EQ(typeCounts(records, 4).at(2.0f), 4);
  PlaceRecords again, first;
  const std::vector<ProportionTriple> triples = {{0, 4, 0.5f}, {1, 5, 0.5f}};
  assignAgentTypes(9, triples, 0, randomsFor(9), &first);
  assignAgentTypes(9, triples, 0, randomsFor(9), &again);
  for (int j = 0; j < 9; ++j) {
    EXPECT_EQ(first[j][0], again[j][0]);
    EXPECT_EQ(first[j][7], first[j][0] == 0 ? 4.0f : 5.0f);
  }
}

TEST(TypeDealing, MoreTypesThanAgentsAndARandomOfOneStayInsideThePool) {
  PlaceRecords records;
  const std::vector<ProportionTriple> many = {{0, 0, 0.2f}, {1, 1, 0.2f}, {2, 2, 0.2f}, {3, 3, 0.2f}};
  assignAgentTypes(2, many, 0, randomsFor(2), &records);
  for (int j = 0; j < 2; ++j) EXPECT_TRUE(records[j][0] >= 0 && records[j][0] <= 3);
  PlaceRandoms edge;
  edge.signedValues = {0, 0, 0};
  edge.unsignedValues = {1.0f, 1.0f, 1.0f};
  assignAgentTypes(3, {{7, 7, 0.5f}, {8, 8, 0.5f}}, 0, edge, &records);
  const std::map<float, int> counts = typeCounts(records, 3);
  EXPECT_EQ(counts.size(), 2u);
}

// ---- user edits and the outline ----

TEST(UserOffsets, GroupsUpToTheFirstMinusOneAndOnlyExistingRecords) {
  const std::vector<float> values = {3, 0, 0, 0, 0, 90, 0, 0,  9, 1, 1, 1, 1, 1, 1, 0,
                                     1, 0.5f, 0, 0, 0, 0, 0, 0, -1, 5, 5, 5, 5, 5, 5, 5,
                                     0, 7, 7, 7, 7, 7, 7, 7};
  const std::vector<UserOffset> offsets = readUserOffsets(values, 5);
  ASSERT_EQ(offsets.size(), 2u);
  PlaceRecords records(5, PlaceRecord{});
  records[3][5] = 10;
  applyUserOffsets(offsets, &records);
  EXPECT_EQ(records[3][5], 100.0f);
  EXPECT_EQ(records[1][1], 0.5f);
  EXPECT_EQ(records[0][1], 0.0f);
  EXPECT_TRUE(readUserOffsets({}, 5).empty());
}

TEST(PlaceDrawing, PaletteRowsAsListed) {
  const struct {
    float index;
    std::array<float, 3> rgb;
  } rows[] = {{0, {1.0f, 0.7f, 0.7f}},     {1, {1.0f, 0.74f, 0.15f}},  {2, {0.87f, 0.93f, 0.36f}},
              {3, {0.6f, 0.88f, 0.4f}},    {4, {0.356f, 0.923f, 0.411f}}, {5, {0.16f, 0.92f, 0.6f}},
              {6, {0.33f, 0.9f, 0.88f}},   {7, {0.72f, 0.88f, 1.0f}},  {8, {0.85f, 0.78f, 1.0f}},
              {9, {0.99f, 0.85f, 0.9f}},   {10, {1.0f, 0.53f, 0.96f}}, {11, {1.0f, 0.84f, 0.935f}},
              {12, {0.93f, 0.93f, 0.93f}}, {13, {0.4f, 0.4f, 0.4f}},   {14, {0.0f, 0.0f, 0.0f}},
              {2.7f, {0.87f, 0.93f, 0.36f}}, {20, {0.41f, 0.67f, 1.0f}}, {-1, {0.41f, 0.67f, 1.0f}}};
  for (const auto& row : rows) EXPECT_EQ(placeColorFromIndex(row.index), row.rgb) << row.index;
}

TEST(PlaceDrawing, OutlinesByKind) {
  PlaceRecords records(2, PlaceRecord{});
  records[1][1] = 3;
  records[1][3] = 4;
  std::vector<std::array<float, 3>> loop = placementOutline(0, 0, records, 2);
  ASSERT_EQ(loop.size(), 20u);
  EXPECT_NEAR(loop[0][2], 5.5f, 1e-5);  // 1.1 x |(3, 0, 4)| along +z at angle 0
  EXPECT_NEAR(loop[5][0], 5.5f, 1e-5);  // at 90 degrees along +x
  // One agent at the origin: a ring of radius 0.
  EXPECT_NEAR(placementOutline(0, 0, records, 1)[7][0], 0.0f, 1e-6);
  loop = placementOutline(4, 0, records, 2);
  ASSERT_EQ(loop.size(), 4u);
  EXPECT_NEAR(loop[0][0], 3.3f, 1e-5);
  EXPECT_NEAR(loop[0][2], 4.4f, 1e-5);
  EXPECT_NEAR(loop[2][0], -3.3f, 1e-5);
  EXPECT_NEAR(loop[2][2], -4.4f, 1e-5);
  // Custom: round the centroid (1.5, 0, 2) through both records.
  loop = placementOutline(5, 0, records, 2);
  EXPECT_NEAR(loop[0][2], 2.0f + 1.1f * 2.5f, 1e-5);
  EXPECT_NEAR(loop[0][0], 1.5f, 1e-5);
}

}  // namespace
