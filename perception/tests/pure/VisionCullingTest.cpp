// The vision index hands back every agent that the vision rule could see, in index order, over
// crowds drawn at random (fixed seeds): turned, scaled and sheared frames, narrow, wide and odd
// fields, points on the field's edges, on the watcher and beyond the culled range. And it culls.

#include "perception/VisionCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace throng {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The vision rule as the sensors apply it: the point brought into the frame in single precision,
// the angles in double precision rounded to single, each against its half angle.
bool seenByRule(const ViewField& f, const AgentPosition& p) {
  const float(&m)[4][4] = f.inverse;
  const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
  const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
  const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
  const auto angle = [](float side, float forward) {
    return side == 0.0f && forward == 0.0f ? 0.0f
                                           : static_cast<float>(std::atan2(std::fabs(double{side}), double{forward}));
  };
  return !(angle(x, z) > f.halfX) && !(angle(y, z) > f.halfY);
}

// A frame turned about all three axes (about the vertical only unless `turned`), scaled per axis
// and sheared, placed at `at`: its rows in double precision (row vectors, as the agents' matrices).
struct Frame {
  double rows[3][3];
  double at[3];

  // A point given in the frame's coordinates, in the world.
  AgentPosition point(double x, double y, double z) const {
    double p[3];
    for (int j = 0; j < 3; ++j) p[j] = x * rows[0][j] + y * rows[1][j] + z * rows[2][j] + at[j];
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  }

  // The field of an agent standing in this frame: the inverse in single precision.
  ViewField field(float halfX, float halfY) const {
    const double(&w)[3][3] = rows;
    const double det = w[0][0] * (w[1][1] * w[2][2] - w[1][2] * w[2][1]) -
                       w[0][1] * (w[1][0] * w[2][2] - w[1][2] * w[2][0]) +
                       w[0][2] * (w[1][0] * w[2][1] - w[1][1] * w[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inv[i][j] = (w[i1][j1] * w[i2][j2] - w[i1][j2] * w[i2][j1]) / det;
      }
    }
    ViewField f;
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) f.inverse[i][j] = static_cast<float>(inv[i][j]);
      f.inverse[3][j] = static_cast<float>(-(at[0] * inv[0][j] + at[1] * inv[1][j] + at[2] * inv[2][j]));
    }
    f.halfX = halfX;
    f.halfY = halfY;
    return f;
  }
};

Frame randomFrame(std::mt19937* random, bool turned, bool distorted, const double (&at)[3]) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Frame frame;
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    if (!turned && axis != 1) continue;
    const double angle = unit(*random) * 6.283, c = std::cos(angle), s = std::sin(angle);
    double t[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    t[a][a] = c, t[a][b] = s, t[b][a] = -s, t[b][b] = c;
    double product[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) product[i][j] += r[i][k] * t[k][j];
    std::copy(&product[0][0], &product[0][0] + 9, &r[0][0]);
  }
  for (int i = 0; i < 3; ++i) {
    const double scale = distorted ? 0.3 + 2 * unit(*random) : 1.0;
    for (int j = 0; j < 3; ++j) frame.rows[i][j] = r[i][j] * scale;
  }
  const double shear = distorted ? unit(*random) - 0.5 : 0.0;
  for (int j = 0; j < 3; ++j) frame.rows[0][j] += shear * frame.rows[2][j];
  std::copy(at, at + 3, frame.at);
  return frame;
}

struct CullCase {
  const char* name;
  float spread, height;  // positions within +-spread across, +-height up
  bool turned;           // frames turned about every axis (else about the vertical only)
  bool distorted;        // frames scaled unevenly and sheared
  float fieldMin, fieldMax;  // fields of view in degrees, each axis drawn apart
};

void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

class VisionCullingCases : public ::testing::TestWithParam<CullCase> {};

TEST_P(VisionCullingCases, EveryAgentTheRuleSeesIsACandidateInIndexOrder) {
  const CullCase& c = GetParam();
  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> across(-c.spread, c.spread), up(-c.height, c.height);
  std::uniform_real_distribution<float> field(c.fieldMin, c.fieldMax);

  constexpr int kWatchers = 40;
  std::vector<ViewField> fields;
  std::vector<AgentPosition> positions;
  std::vector<Frame> frames;
  for (int k = 0; k < kWatchers; ++k) {
    const double at[3] = {across(random), up(random), across(random)};
    frames.push_back(randomFrame(&random, c.turned, c.distorted, at));
    const float halfX = field(random) * 0.01745f * 0.5f, halfY = field(random) * 0.01745f * 0.5f;
    fields.push_back(frames.back().field(halfX, halfY));
    positions.push_back(frames.back().point(0, 0, 0));
  }
  // A scattered crowd, some of it on the same spots.
  for (int i = 0; i < 400; ++i) positions.push_back({across(random), up(random), across(random)});
  for (int i = 0; i < 40; ++i) positions.push_back(positions[static_cast<size_t>(i * 7)]);
  // On each watcher's edges (the four sides and two corners), a hair inside, on and a hair
  // outside, near and far; and on the lines straight up, straight aside and straight behind.
  for (int k = 0; k < kWatchers; ++k) {
    const double tx = std::tan(static_cast<double>(fields[k].halfX)), ty = std::tan(static_cast<double>(fields[k].halfY));
    for (double reach : {0.5, 7.0, 300.0}) {
      for (double nudge : {-1e-7, 0.0, 1e-7}) {
        const double sx = tx * (1 + nudge), sy = ty * (1 + nudge);
        const double edges[][2] = {{sx, 0}, {-sx, 0}, {0, sy}, {0, -sy}, {sx, sy}, {-sx, -sy}};
        for (const auto& e : edges) positions.push_back(frames[k].point(e[0] * reach, e[1] * reach, reach));
      }
      positions.push_back(frames[k].point(0, reach, 0));
      positions.push_back(frames[k].point(reach, 0, 0));
      positions.push_back(frames[k].point(0, 0, -reach));
    }
  }
  // Beyond what the index culls: never left out.
  positions.push_back({kNaN, 0, 0});
  positions.push_back({0, std::numeric_limits<float>::infinity(), 0});
  positions.push_back({3e18f, 0, 1});
  const size_t special = positions.size() - 3;

  std::vector<uint8_t> seeable(positions.size(), 1);
  for (size_t i = 3; i < positions.size(); i += 11) seeable[i] = 0;
  seeable[special + 1] = 0;

  VisionIndex index;
  index.build(positions, seeable);
  ASSERT_EQ(index.agentCount(), positions.size());
  VisionScratch scratch;
  std::vector<int32_t> found;
  std::vector<uint8_t> inside;
  size_t candidates = 0, seen = 0, surelySeen = 0;
  for (const ViewField& f : fields) {
    index.candidates(f, &scratch, &found, &inside);
    ASSERT_EQ(inside.size(), found.size());
    ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
    ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
    std::vector<uint8_t> listed(positions.size(), 0);
    for (size_t k = 0; k < found.size(); ++k) {
      const size_t i = static_cast<size_t>(found[k]);
      ASSERT_TRUE(seeable[i]) << "agent " << i << " cannot be seen";
      listed[i] = 1;
      if (inside[k]) {
        ++surelySeen;
        EXPECT_TRUE(seenByRule(f, positions[i])) << c.name << ": agent " << i << " is marked inside but is not seen";
      }
    }
    for (size_t i = 0; i < positions.size(); ++i) {
      if (!seeable[i]) continue;
      if (seenByRule(f, positions[i])) {
        ++seen;
        EXPECT_TRUE(listed[i]) << c.name << ": agent " << i << " is seen but was culled";
      }
    }
    EXPECT_TRUE(listed[special] && listed[special + 2]);
    candidates += found.size();
  }
  EXPECT_GE(candidates, seen);
  EXPECT_GT(surelySeen, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, VisionCullingCases,
    ::testing::Values(CullCase{"flat walkers", 60, 0, false, false, 60, 60},
                      CullCase{"flat, every field", 60, 0, false, false, 0, 360},
                      CullCase{"in space, turned", 40, 40, true, false, 0, 360},
                      CullCase{"scaled and sheared", 40, 20, true, true, 10, 200},
                      CullCase{"narrow and near 180 degrees", 30, 5, true, false, 170, 190},
                      CullCase{"almost the whole circle", 30, 5, true, false, 355, 360}),
    [](const ::testing::TestParamInfo<CullCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The culling is what the index is for: a crowd wholly behind the watcher, or beside a narrow
// field, is never handed back; fields that cannot be culled hand back everyone.
// The kept tangents are the tangents of the angles asked, however many angles take turns and
// whatever their sign, zero's included.
TEST(VisionCulling, FieldTangentsAreTheTangentsOfTheAnglesAsked) {
  std::vector<double> angles = {0.0, -0.0, 0.5236, -0.5236, 1.4999, 0.5236 + 1e-12};
  for (int i = 0; i < 12; ++i) angles.push_back(0.05 * i);  // more angles than the task keeps
  for (int round = 0; round < 3; ++round) {
    for (const double angle : angles) {
      const double expected = std::tan(angle);
      const double got = fieldTangent(angle);
      EXPECT_EQ(got, expected) << angle;
      EXPECT_EQ(std::signbit(got), std::signbit(expected)) << angle;
    }
  }
  EXPECT_TRUE(std::isnan(fieldTangent(std::numeric_limits<double>::quiet_NaN())));
}

TEST(VisionCulling, CullsWhatLiesPlainlyOutsideAndOnlyThat) {
  std::vector<AgentPosition> crowd;
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j) crowd.push_back({static_cast<float>(i) - 25, 0, static_cast<float>(j) + 1});
  const std::vector<uint8_t> seeable(crowd.size(), 1);
  VisionIndex index;
  index.build(crowd, seeable);
  VisionScratch scratch;
  std::vector<int32_t> found;
  std::vector<uint8_t> inside;

  ViewField ahead;  // at the origin facing +Z, into the crowd
  ahead.halfX = 30 * 0.01745f;
  ahead.halfY = 25 * 0.01745f;
  index.candidates(ahead, &scratch, &found, &inside);
  const auto seen = static_cast<size_t>(
      std::count_if(crowd.begin(), crowd.end(), [&](const AgentPosition& p) { return seenByRule(ahead, p); }));
  EXPECT_GE(found.size(), seen);
  EXPECT_LT(found.size(), seen + seen / 4);

  ViewField behind = ahead;  // turned half round: facing -Z
  behind.inverse[0][0] = -1;
  behind.inverse[2][2] = -1;
  index.candidates(behind, &scratch, &found, &inside);
  EXPECT_TRUE(found.empty());

  for (const float half : {kNaN, -0.5f, 1.57f, 3.1415f}) {
    ViewField open = behind;
    open.halfX = open.halfY = half;
    index.candidates(open, &scratch, &found, &inside);
    EXPECT_EQ(found.size(), crowd.size()) << half;
  }
  ViewField broken = behind;
  broken.inverse[1][2] = kNaN;
  index.candidates(broken, &scratch, &found, &inside);
  EXPECT_EQ(found.size(), crowd.size());

  // Nobody to see.
  index.build(crowd, std::vector<uint8_t>(crowd.size(), 0));
  index.candidates(ahead, &scratch, &found, &inside);
  EXPECT_TRUE(found.empty());
  index.build({}, {});
  index.candidates(ahead, &scratch, &found, &inside);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace throng
