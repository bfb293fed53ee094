#pragma once
/// Where the agents of a place node stand, as plain records: the distributions of the place kinds
/// (rings, polygon, curve rows, block), the heading pass, the spacing passes within a place and
/// across a place group, the terrain heights, the dealing of agent types by proportion and the
/// user edits. The HrdPlace node (world/PlaceNode.h) reads its attributes into these records and
/// writes the results back; nothing here touches the host. Geometry the node must ask the host
/// for (rays into a mesh, points on a curve) comes in as functions.
///
/// Records are eight floats: 0 agent type, 1..3 position (x, y, z) in the place transform's space,
/// 4..6 rotation in degrees (5 is the heading about y, from +z towards +x), 7 the agent type again,
/// used for display. Only records 0 to count - 1 are read or written.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace throng {

using PlaceRecord = std::array<float, 8>;
using PlaceRecords = std::vector<PlaceRecord>;

/// Per-index random values of a place node. They only grow, and the value of an index never
/// changes: signed values from seededRandom(i, 35.75, signed), unsigned from (i, 44.37).
struct PlaceRandoms {
  std::vector<float> signedValues;
  std::vector<float> unsignedValues;
  /// Makes both lists hold at least `count` values (the seeds are the indices taken as 16 bits).
  void growTo(int count);
};

/// The layout parameters a place node's distributions read.
struct PlaceSettings {
  int count = 1;         ///< numOfAgent
  float distance = 2.0f;
  float noise = 0.0f;
  int orient = 0;        ///< degrees
  int orientRandom = 0;  ///< 0 to 100
  int angle = 0;         ///< degrees: the block's turn
  int column = 1;
  float rowOffset = 0.0f;
  float colOffset = 0.0f;
  float rowNoise = 0.0f;
  float colNoise = 0.0f;
};

/// Makes `records` hold at least `count` records (new ones are zero).
void ensureRecordCount(PlaceRecords* records, int count);

/// The heading of index i: orient + trunc(orientRandom x signedRandom x 3.14), the product in
/// single precision: a whole number of degrees within orient +- 314.
float drawnHeading(int orient, int orientRandom, float signedRandom);

/// One agent at the origin and rings of 6h agents on radius h x distance around it, the first of
/// each ring at 60 degrees; x jittered by noise x signed random, z by noise x unsigned random.
/// Answers whether the points should be pushed apart afterwards (noise >= distance / 2); the
/// caller runs separatePlacePoints then.
bool distributeRingPoints(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records);

/// A vertical ray at (x, z) downwards into the polygon mesh: true on a hit.
using DownwardRay = std::function<bool(float x, float z)>;
/// The x and z range of the polygon mesh's points.
struct PlanBounds {
  float xMin = 0.0f, xMax = 0.0f, zMin = 0.0f, zMax = 0.0f;
};
/// The candidates of polygon placement are repeated after this many draws (a 16-bit counter), so
/// no more are drawn.
constexpr int kPolygonCandidateLimit = 65536;
/// Agents scattered over the mesh seen from above: candidate c = 1, 2, ... at
/// (seededRandomInRange(c, 13.713, x range), seededRandomInRange(c, 15.157, z range)) is kept where
/// the ray meets the mesh; agent j takes the j-th hit, with a drawn heading. Draws at most
/// kPolygonCandidateLimit candidates and answers the number of agents that found a hit of their
/// own; when that is short of the count but not 0, the remaining agents take the hits found so far
/// in turn (the spacing pass then spreads them). With no hit at all nothing is written.
int distributePolygonPoints(const PlaceSettings& settings, const PlanBounds& bounds, const DownwardRay& ray,
                            const PlaceRandoms& randoms, PlaceRecords* records);

/// A NURBS curve as curve placement asks for it: its knot domain, its length, and its point and
/// tangent at a parameter (x, y, z).
struct CurveSampler {
  double domainStart = 0.0;
  double domainEnd = 1.0;
  double length = 0.0;
  std::function<std::array<double, 3>(double)> pointAt;
  std::function<std::array<double, 3>(double)> tangentAt;
};
/// The row layout of curve placement: m + 1 points a row (m at least 1), rows S apart.
struct CurveRows {
  int pointsPerRow = 2;
  int fullRows = 0;     ///< count div points a row
  bool centred = true;  ///< fullRows even: row 0 on the curve
  double rowSpacing = 2.0;
};
CurveRows curveRowLayout(const PlaceSettings& settings, double curveLength);
/// Agents in rows along the curve, each facing along the tangent, rows alternating to either side:
/// centred layouts at 0, +S, -S, +2S ..., the others at -S/2, +S/2, -3S/2 ...; points of a row at
/// equal parameter steps from the start of the knot domain. Answers whether the points should be
/// pushed apart afterwards; the spacing to use is the distance floored at 0.1 (`*spacing`).
bool distributeCurvePoints(const PlaceSettings& settings, const CurveSampler& curve, const PlaceRandoms& randoms,
                           PlaceRecords* records, float* spacing);

/// A block of `column` columns, the first agent at the corner (+half width, +half depth), columns
/// going towards -x and rows towards -z, turned about y by `angle`. Answers whether the points
/// should be pushed apart afterwards.
bool distributeFormationPoints(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records);

/// Element 5 of records 0 to count - 1 := drawnHeading with the signed random of the index.
void applyHeadings(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records);

/// One place as the spacing passes see it: its records, how many count, and its locator's local
/// position (added to compare points, taken off again when they are written back).
struct SpacingPlace {
  PlaceRecords* records = nullptr;
  int count = 0;
  float localX = 0.0f;
  float localZ = 0.0f;
  float distance = 0.0f;
};
/// Pushes the points of one place apart (square test, half spacing h = distance / 2; 2 passes, or
/// 1 pass with 0.8 h above 4000 points).
void separatePlacePoints(SpacingPlace& place, float distance);
/// The same across two places (1 pass with 0.8 h when either has more than 3000 points).
void separateTwoPlaces(SpacingPlace& a, SpacingPlace& b, float distance);
/// Every pair of a place group, with the mean of the places' distances.
void separateLinkedPlaces(std::vector<SpacingPlace>& group);

/// Ray through (x, 0, z) along y both ways into the terrain; true with the height of the hit.
using VerticalRay = std::function<bool(float x, float z, float* y)>;
/// Element 2 := ground + height + seed x heightRandom, where ground is the terrain's height under
/// the point relative to the locator (or 0 without a terrain, or where the ray misses).
void applyTerrainHeights(const SpacingPlace& place, float localY, float height, float heightRandom,
                         const std::vector<float>& seeds, const VerticalRay* terrain);

/// A (type for element 0, type for element 7, share) triple of `proportion`.
struct ProportionTriple {
  float type = 0.0f;
  float displayType = 0.0f;
  float share = 0.0f;
};
/// The triples of a `proportion` list up to the first whose three values are all below
/// `threshold`; none when the first share is below it.
std::vector<ProportionTriple> readProportionTriples(const std::vector<float>& proportion, float threshold);
/// Deals the agent types: without triples every agent gets (activeAgent, activeAgent); one triple
/// gives every agent its types; several build a pool in which each type has one entry plus its
/// share of the rest, the last type what the others leave (at most its share) and any remainder
/// going round from the first, and deal it without replacement by the unsigned randoms.
void assignAgentTypes(int count, const std::vector<ProportionTriple>& triples, int activeAgent,
                      const PlaceRandoms& randoms, PlaceRecords* records);

/// The user edits of `userOffset`, groups of eight (record index, six amounts for elements 1 to 6,
/// unused) up to the first group whose index is -1. Groups naming no record below `count` are
/// ignored.
struct UserOffset {
  int record = 0;
  std::array<float, 6> amounts{};
};
std::vector<UserOffset> readUserOffsets(const std::vector<float>& values, int count);
/// Adds the offsets to the records.
void applyUserOffsets(const std::vector<UserOffset>& offsets, PlaceRecords* records);

/// The place node's own colour palette, by element 7 truncated (0 to 14; any other the default).
std::array<float, 3> placeColorFromIndex(float typeForDisplay);

/// The outline the draw puts round a placement: a closed loop of points at height 0 (or, for
/// custom and locked places, at the centroid's height).
std::vector<std::array<float, 3>> placementOutline(int placeType, int angle, const PlaceRecords& records, int count);

}  // namespace throng
