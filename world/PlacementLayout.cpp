#include "world/PlacementLayout.h"

#include "core/Random.h"
#include "core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Seeds of the per-purpose draws. Stored placements depend on them.
constexpr float kSignedDraw = 35.75f;
constexpr float kUnsignedDraw = 44.37f;
constexpr float kPolygonXDraw = 13.713f;
constexpr float kPolygonZDraw = 15.157f;
constexpr float kCurveRowNoiseDraw = 12.787f;
constexpr float kCurveColumnNoiseDraw = 17.723f;
constexpr float kBlockRowNoiseDraw = 14.737f;
constexpr float kBlockColumnNoiseDraw = 17.337f;

// The constants the placements were laid out with (not the exact values of pi).
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28319;

// Above these point counts the spacing passes run once, with a smaller push.
constexpr int kSinglePassPlace = 4000;
constexpr int kSinglePassPair = 3000;
constexpr float kSinglePassShrink = 0.8f;

void writePoint(PlaceRecord& record, double x, double z) {
  record.fill(0.0f);
  record[1] = static_cast<float>(x);
  record[3] = static_cast<float>(z);
}

// Record i at (x, z) plus the noise of index i: x by its signed, z by its unsigned random.
void writeJitteredPoint(PlaceRecords* records, int i, float noise, const PlaceRandoms& randoms, double x, double z) {
  const size_t k = static_cast<size_t>(i);
  const float jitterX = noise * randoms.signedValues[k];
  const float jitterZ = noise * randoms.unsignedValues[k];
  writePoint((*records)[k], jitterX + x, jitterZ + z);
}

struct Point2 {
  float x;
  float z;
};

std::vector<Point2> pointsOf(const SpacingPlace& place) {
  std::vector<Point2> points(static_cast<size_t>(std::max(place.count, 0)));
  for (size_t i = 0; i < points.size(); ++i) {
    const PlaceRecord& r = (*place.records)[i];
    points[i] = {r[1] + place.localX, r[3] + place.localZ};
  }
  return points;
}

void writeBack(const std::vector<Point2>& points, SpacingPlace& place) {
  for (size_t i = 0; i < points.size(); ++i) {
    PlaceRecord& r = (*place.records)[i];
    r[1] = points[i].x - place.localX;
    r[3] = points[i].z - place.localZ;
  }
}

// One axis of the square push: away from q by what is missing to h (towards - when level).
void pushAxis(float start, float other, float h, float* moved) {
  const float diff = start - other;
  const float gap = std::fabs(diff);
  *moved += diff > 0.0f ? h - gap : -(h - gap);
}

// P (as it stood when its sweep began) pushed by Q.
void pushBy(const Point2& start, const Point2& q, float h, Point2* p) {
  if (std::fabs(start.x - q.x) < h && std::fabs(start.z - q.z) < h) {
    pushAxis(start.x, q.x, h, &p->x);
    pushAxis(start.z, q.z, h, &p->z);
  }
}

// Sweeps every point of `own` in index order: pushed by the other points of `own`, then by all of
// `others` (which may be empty).
void sweep(std::vector<Point2>& own, const std::vector<Point2>& others, float h) {
  for (size_t i = 0; i < own.size(); ++i) {
    const Point2 start = own[i];
    Point2 p = start;
    for (size_t j = 0; j < own.size(); ++j) {
      if (j != i) pushBy(start, own[j], h, &p);
    }
    for (const Point2& q : others) pushBy(start, q, h, &p);
    own[i] = p;
  }
}

float lengthOf(const PlaceRecord& r) {
  return std::sqrt(r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

}  // namespace

void PlaceRandoms::growTo(int count) {
  const size_t had = signedValues.size();
  if (count <= 0 || static_cast<size_t>(count) <= had) return;
  signedValues.resize(static_cast<size_t>(count));
  unsignedValues.resize(static_cast<size_t>(count));
  for (size_t i = had; i < signedValues.size(); ++i) {
    const std::uint32_t seed = static_cast<std::uint16_t>(i);
    signedValues[i] = seededRandom(seed, kSignedDraw, true);
    unsignedValues[i] = seededRandom(seed, kUnsignedDraw, false);
  }
}

void ensureRecordCount(PlaceRecords* records, int count) {
  if (count > 0 && records->size() < static_cast<size_t>(count)) records->resize(static_cast<size_t>(count), PlaceRecord{});
}

float drawnHeading(int orient, int orientRandom, float signedRandom) {
  const float spread = static_cast<float>(orientRandom) * signedRandom * 3.14f;
  return static_cast<float>(orient + static_cast<int>(std::trunc(spread)));
}

bool distributeRingPoints(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records) {
  const int n = settings.count;
  const float d = settings.distance;
  const float s = settings.noise;
  const bool separate = s >= 0.5f * d;
  if (n <= 0) return separate;
  ensureRecordCount(records, n);

  int rings = 0;
  for (int c = 1; c < n; ++rings) c += 6 * rings + 6;

  (*records)[0].fill(0.0f);
  int j = 1;
  auto write = [&](double radius, double degrees) {
    const double a = degrees / 180.0 * kPi;
    writeJitteredPoint(records, j, s, randoms, radius * std::sin(a), radius * std::cos(a));
    ++j;
  };
  for (int h = 1; h <= rings && j < n; ++h) {
    const float radius = static_cast<float>(h) * d;
    const float step = 60.0f / static_cast<float>(h);
    for (int k = 0; k < 6 && j < n; ++k) {
      const float corner = static_cast<float>((k + 1) * 60);
      write(radius, corner);
      for (int l = 1; l < h && j < n; ++l) write(radius, corner + static_cast<float>(l) * step);
    }
  }
  return separate;
}

int distributePolygonPoints(const PlaceSettings& settings, const PlanBounds& bounds, const DownwardRay& ray,
                            const PlaceRandoms& randoms, PlaceRecords* records) {
  const int n = settings.count;
  if (n <= 0) return 0;
  ensureRecordCount(records, n);
  int found = 0;
  std::uint16_t counter = 0;
  for (int drawn = 0; found < n && drawn < kPolygonCandidateLimit; ++drawn) {
    ++counter;
    float xMin = bounds.xMin, xMax = bounds.xMax, zMin = bounds.zMin, zMax = bounds.zMax;
    const float x = seededRandomInRange(counter, kPolygonXDraw, &xMin, &xMax);
    const float z = seededRandomInRange(counter, kPolygonZDraw, &zMin, &zMax);
    if (!ray(x, z)) continue;
    PlaceRecord& r = (*records)[static_cast<size_t>(found)];
    writePoint(r, x, z);
    r[5] = drawnHeading(settings.orient, settings.orientRandom, randoms.signedValues[static_cast<size_t>(found)]);
    ++found;
  }
  // Agents left without a hit of their own stand on the hits found, in turn.
  for (int j = found; found > 0 && j < n; ++j) {
    PlaceRecord& r = (*records)[static_cast<size_t>(j)];
    writePoint(r, (*records)[static_cast<size_t>(j % found)][1], (*records)[static_cast<size_t>(j % found)][3]);
    r[5] = drawnHeading(settings.orient, settings.orientRandom, randoms.signedValues[static_cast<size_t>(j)]);
  }
  return found;
}

CurveRows curveRowLayout(const PlaceSettings& settings, double curveLength) {
  const float d = std::max(settings.distance, 0.1f);
  CurveRows rows;
  const double columnSpacing = static_cast<double>(settings.colOffset) + d;
  double m = columnSpacing > 0.0 ? std::trunc(curveLength / columnSpacing + 1.0) : 1.0;
  if (!(m >= 1.0)) m = 1.0;
  if (m > 1.0e6) m = 1.0e6;
  rows.pointsPerRow = static_cast<int>(m) + 1;
  rows.fullRows = std::max(settings.count, 0) / rows.pointsPerRow;
  rows.centred = rows.fullRows % 2 == 0;
  rows.rowSpacing = static_cast<double>(settings.rowOffset) + d;
  return rows;
}

bool distributeCurvePoints(const PlaceSettings& settings, const CurveSampler& curve, const PlaceRandoms& randoms,
                           PlaceRecords* records, float* spacing) {
  const int n = settings.count;
  const float s = settings.noise;
  const bool separate = s >= 0.5f * settings.distance;
  *spacing = std::max(settings.distance, 0.1f);
  if (n <= 0) return separate;
  ensureRecordCount(records, n);

  const CurveRows rows = curveRowLayout(settings, curve.length);
  const int m = rows.pointsPerRow - 1;
  const float domain = static_cast<float>(curve.domainEnd - curve.domainStart);
  const double S = rows.rowSpacing;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t seed = static_cast<std::uint16_t>(i);
    const float r = settings.rowNoise != 0.0f ? seededRandom(seed, kCurveRowNoiseDraw, true) * settings.rowNoise : 0.0f;
    const float t = settings.colNoise != 0.0f ? seededRandom(seed, kCurveColumnNoiseDraw, true) * settings.colNoise : 0.0f;
    const int u = i / rows.pointsPerRow;
    const int k = i % rows.pointsPerRow;
    const float fraction = static_cast<float>(k) / static_cast<float>(m) * domain;
    const double p = curve.domainStart + fraction;
    const std::array<double, 3> P = curve.pointAt(p);
    const std::array<double, 3> T = curve.tangentAt(p);

    const double tangentLength = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
    double w = tangentLength > 0.0 ? std::acos(std::clamp(T[2] / tangentLength, -1.0, 1.0)) : 0.0;
    if (T[0] < 0.0) w = kTwoPi - w;

    double x = P[0], z = P[2];
    const bool onCurve = rows.centred && u == 0;
    if (!onCurve) {
      double q;
      const int half = u / 2;
      if (rows.centred) {
        q = (u % 2 == 1 ? (half + 1) * S : -half * S) + r;
      } else {
        q = (u % 2 == 1 ? (half + 0.5) * S : -(half + 0.5) * S) + r;
      }
      // (q, 0, t) turned about y by w, then moved to P.
      x = P[0] + q * std::cos(w) + t * std::sin(w);
      z = P[2] - q * std::sin(w) + t * std::cos(w);
    }
    writeJitteredPoint(records, i, s, randoms, x, z);
    PlaceRecord& record = (*records)[static_cast<size_t>(i)];
    const float spread = static_cast<float>(settings.orientRandom) * randoms.signedValues[static_cast<size_t>(i)] * 3.14f;
    record[5] = static_cast<float>(w * kRadiansToDegrees + settings.orient + std::trunc(spread));
  }
  return separate;
}

bool distributeFormationPoints(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records) {
  const int n = settings.count;
  const float d = settings.distance;
  const float s = settings.noise;
  const bool separate = s >= 0.5f * d;
  if (n <= 0) return separate;
  ensureRecordCount(records, n);
  const int c = std::max(settings.column, 1);
  const int rows = n / c + (n % c != 0 ? 1 : 0);
  const float hw = static_cast<float>(c - 1) * d * 0.5f;
  const float hd = static_cast<float>(rows - 1) * d * 0.5f;
  const float radians = static_cast<float>(settings.angle) * kDegreesToRadiansF;
  const double cosA = std::cos(static_cast<double>(radians));
  const double sinA = std::sin(static_cast<double>(radians));

  if (n == 1) {
    (*records)[0].fill(0.0f);
    return separate;
  }
  int i = 0;
  for (int j = 0; i < n; ++j) {
    for (int k = 0; k < c && i < n; ++k, ++i) {
      const std::uint32_t seed = static_cast<std::uint16_t>(i);
      const float z = seededRandom(seed, kBlockRowNoiseDraw, true) * settings.rowNoise + hd -
                      (settings.rowOffset + d) * static_cast<float>(j);
      const float x = seededRandom(seed, kBlockColumnNoiseDraw, true) * settings.colNoise + hw -
                      (settings.colOffset + d) * static_cast<float>(k);
      double tx = x, tz = z;
      if (radians != 0.0f) {
        tx = x * cosA + z * sinA;
        tz = -x * sinA + z * cosA;
      }
      writeJitteredPoint(records, i, s, randoms, static_cast<float>(tx), static_cast<float>(tz));
    }
  }
  return separate;
}

void applyHeadings(const PlaceSettings& settings, const PlaceRandoms& randoms, PlaceRecords* records) {
  ensureRecordCount(records, settings.count);
  for (int i = 0; i < settings.count; ++i)
    (*records)[static_cast<size_t>(i)][5] =
        drawnHeading(settings.orient, settings.orientRandom, randoms.signedValues[static_cast<size_t>(i)]);
}

void separatePlacePoints(SpacingPlace& place, float distance) {
  float h = 0.5f * distance;
  int passes = 2;
  if (place.count > kSinglePassPlace) {
    passes = 1;
    h *= kSinglePassShrink;
  }
  std::vector<Point2> points = pointsOf(place);
  const std::vector<Point2> none;
  for (int pass = 0; pass < passes; ++pass) sweep(points, none, h);
  writeBack(points, place);
}

void separateTwoPlaces(SpacingPlace& a, SpacingPlace& b, float distance) {
  float h = 0.5f * distance;
  int passes = 2;
  if (a.count > kSinglePassPair || b.count > kSinglePassPair) {
    passes = 1;
    h *= kSinglePassShrink;
  }
  std::vector<Point2> pa = pointsOf(a);
  std::vector<Point2> pb = pointsOf(b);
  for (int pass = 0; pass < passes; ++pass) {
    sweep(pa, pb, h);
    sweep(pb, pa, h);
  }
  writeBack(pa, a);
  writeBack(pb, b);
}

void separateLinkedPlaces(std::vector<SpacingPlace>& group) {
  if (group.size() < 2) return;
  float sum = 0.0f;
  for (const SpacingPlace& p : group) sum += p.distance;
  const float mean = sum / static_cast<float>(group.size());
  for (size_t j = 0; j < group.size(); ++j)
    for (size_t k = j + 1; k < group.size(); ++k) separateTwoPlaces(group[j], group[k], mean);
}

void applyTerrainHeights(const SpacingPlace& place, float localY, float height, float heightRandom,
                         const std::vector<float>& seeds, const VerticalRay* terrain) {
  for (int j = 0; j < place.count; ++j) {
    PlaceRecord& r = (*place.records)[static_cast<size_t>(j)];
    const float seed = static_cast<size_t>(j) < seeds.size() ? seeds[static_cast<size_t>(j)] : 0.0f;
    float ground = 0.0f;
    float hit = 0.0f;
    if (terrain != nullptr && (*terrain)(r[1] + place.localX, r[3] + place.localZ, &hit)) ground = hit - localY;
    r[2] = ground + height + seed * heightRandom;
  }
}

std::vector<ProportionTriple> readProportionTriples(const std::vector<float>& proportion, float threshold) {
  std::vector<ProportionTriple> triples;
  if (proportion.size() < 3 || proportion[2] < threshold) return triples;
  for (size_t i = 0; i + 2 < proportion.size(); i += 3) {
    const ProportionTriple t{proportion[i], proportion[i + 1], proportion[i + 2]};
    if (t.type < threshold && t.displayType < threshold && t.share < threshold) break;
    triples.push_back(t);
  }
  return triples;
}

void assignAgentTypes(int count, const std::vector<ProportionTriple>& given, int activeAgent,
                      const PlaceRandoms& randoms, PlaceRecords* records) {
  if (count <= 0) return;
  ensureRecordCount(records, count);
  std::vector<ProportionTriple> triples = given;
  if (triples.empty()) {
    const float t = static_cast<float>(activeAgent);
    triples.push_back({t, t, 1.0f});
  }
  if (triples.size() == 1) {
    for (int j = 0; j < count; ++j) {
      (*records)[static_cast<size_t>(j)][0] = triples[0].type;
      (*records)[static_cast<size_t>(j)][7] = triples[0].displayType;
    }
    return;
  }

  const int L = static_cast<int>(triples.size());
  const int F = count - L;
  auto shareOf = [F](float share) {
    const float product = static_cast<float>(F) * share;
    return static_cast<int>(std::trunc(static_cast<double>(product) + 0.003));
  };
  std::vector<std::array<float, 2>> pool;
  auto add = [&pool](const ProportionTriple& t, int entries) {
    for (int e = 0; e < entries; ++e) pool.push_back({t.type, t.displayType});
  };
  int remainder = F;
  for (int t = 0; t + 1 < L; ++t) {
    const int c = shareOf(triples[static_cast<size_t>(t)].share);
    add(triples[static_cast<size_t>(t)], c + 1);
    remainder -= c;
  }
  const ProportionTriple& last = triples.back();
  const int c = shareOf(last.share);
  const int extra = remainder - c;
  if (extra > 0) remainder = c;
  add(last, remainder + 1);
  for (int e = 0; e < extra; ++e) add(triples[static_cast<size_t>(e % L)], 1);

  for (int j = 0; j < count; ++j) {
    PlaceRecord& r = (*records)[static_cast<size_t>(j)];
    if (pool.empty()) {
      // More types than agents with shares that leave nothing: the first type.
      r[0] = triples[0].type;
      r[7] = triples[0].displayType;
      continue;
    }
    const float u = std::min(std::fabs(randoms.unsignedValues[static_cast<size_t>(j)]), 1.0f);
    const float scaled = u * static_cast<float>(pool.size());
    const size_t m = std::min(static_cast<size_t>(scaled), pool.size() - 1);
    r[0] = pool[m][0];
    r[7] = pool[m][1];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(m));
  }
}

std::vector<UserOffset> readUserOffsets(const std::vector<float>& values, int count) {
  std::vector<UserOffset> offsets;
  for (size_t g = 0; g + 7 < values.size(); g += 8) {
    const int record = static_cast<int>(values[g]);
    if (record == -1) break;
    if (record < 0 || record >= count) continue;
    UserOffset offset;
    offset.record = record;
    for (size_t k = 0; k < 6; ++k) offset.amounts[k] = values[g + 1 + k];
    offsets.push_back(offset);
  }
  return offsets;
}

void applyUserOffsets(const std::vector<UserOffset>& offsets, PlaceRecords* records) {
  for (const UserOffset& offset : offsets) {
    if (offset.record < 0 || static_cast<size_t>(offset.record) >= records->size()) continue;
    PlaceRecord& r = (*records)[static_cast<size_t>(offset.record)];
    for (size_t k = 0; k < 6; ++k) r[k + 1] += offset.amounts[k];
  }
}

std::array<float, 3> placeColorFromIndex(float typeForDisplay) {
  static const float kRows[15][3] = {
      {1.0f, 0.7f, 0.7f},      {1.0f, 0.74f, 0.15f},   {0.87f, 0.93f, 0.36f}, {0.6f, 0.88f, 0.4f},
      {0.356f, 0.923f, 0.411f}, {0.16f, 0.92f, 0.6f},  {0.33f, 0.9f, 0.88f},  {0.72f, 0.88f, 1.0f},
      {0.85f, 0.78f, 1.0f},    {0.99f, 0.85f, 0.9f},   {1.0f, 0.53f, 0.96f},  {1.0f, 0.84f, 0.935f},
      {0.93f, 0.93f, 0.93f},   {0.4f, 0.4f, 0.4f},     {0.0f, 0.0f, 0.0f},
  };
  const float t = std::trunc(typeForDisplay);
  if (!(t >= 0.0f && t <= 14.0f)) return {0.41f, 0.67f, 1.0f};
  const float* row = kRows[static_cast<int>(t)];
  return {row[0], row[1], row[2]};
}

std::vector<std::array<float, 3>> placementOutline(int placeType, int angle, const PlaceRecords& records, int count) {
  std::vector<std::array<float, 3>> loop;
  if (count <= 0 || records.empty()) return loop;
  const size_t lastIndex = std::min(static_cast<size_t>(count), records.size()) - 1;
  const PlaceRecord& first = records[0];
  const PlaceRecord& last = records[lastIndex];
  auto ring = [&loop](float cx, float cy, float cz, float radius) {
    for (int k = 0; k < 20; ++k) {
      const double a = k * 18.0 * kPi / 180.0;
      loop.push_back({static_cast<float>(cx + radius * std::sin(a)), cy, static_cast<float>(cz + radius * std::cos(a))});
    }
  };
  if (placeType == 4) {
    const double a = angle * static_cast<double>(kDegreesToRadiansF);
    if (a > 0.001) {
      const double c = std::cos(a), s = std::sin(a);
      // Back through the inverse turn: (x, z) -> (x cos a - z sin a, x sin a + z cos a).
      auto unturn = [&](const PlaceRecord& r) {
        return std::array<double, 3>{r[1] * c - r[3] * s, r[2], r[1] * s + r[3] * c};
      };
      const std::array<double, 3> p0 = unturn(first), pn = unturn(last);
      auto len = [](const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
      const std::array<double, 3> far = len(pn) > len(p0) ? pn : p0;
      const double X = far[0] * 1.1, Z = far[2] * 1.1;
      const double corners[4][2] = {{X, Z}, {-X, Z}, {-X, -Z}, {X, -Z}};
      for (const auto& k : corners)
        loop.push_back({static_cast<float>(k[0] * c + k[1] * s), 0.0f, static_cast<float>(-k[0] * s + k[1] * c)});
    } else {
      const PlaceRecord& far = lengthOf(last) * 1.1f > lengthOf(first) * 1.1f ? last : first;
      const float E = std::fabs(far[1]) * 1.1f, F = std::fabs(far[3]) * 1.1f;
      loop = {{E, 0.0f, F}, {-E, 0.0f, F}, {-E, 0.0f, -F}, {E, 0.0f, -F}};
    }
    return loop;
  }
  if (placeType == 5 || placeType == 6) {
    double sx = 0, sy = 0, sz = 0;
    for (size_t i = 0; i <= lastIndex; ++i) {
      sx += records[i][1];
      sy += records[i][2];
      sz += records[i][3];
    }
    const double n = static_cast<double>(lastIndex + 1);
    const float cx = static_cast<float>(sx / n), cy = static_cast<float>(sy / n), cz = static_cast<float>(sz / n);
    auto away = [&](const PlaceRecord& r) {
      return std::sqrt((r[1] - cx) * (r[1] - cx) + (r[2] - cy) * (r[2] - cy) + (r[3] - cz) * (r[3] - cz));
    };
    ring(cx, cy, cz, 1.1f * std::max(away(last), away(first)));
    return loop;
  }
  ring(0.0f, 0.0f, 0.0f, 1.1f * std::max(lengthOf(last), lengthOf(first)));
  return loop;
}

}  // namespace throng
