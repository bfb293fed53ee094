// The vision lists of every agent are the same with the step's vision index as those of a plain
// walk over all agents, over crowds drawn at random with fixed seeds: turned and scaled frames,
// every field of view, agents on one spot, on a watcher, on the edges of its field, far away,
// muted, without colour and in other spaces.

#include "perception/AgentSensors.h"

#include "agent/AgentRecords.h"
#include "core/HostMath.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorKeyword.h"
#include "perception/tests/SensorFixture.h"
#include "solver/DecisionEvaluation.h"

#include <maya/MEulerRotation.h>
#include <maya/MPoint.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace throng {
namespace {

struct SeenLists {
  std::vector<float> x, y, z, h;
};

// The vision rule written out plainly: every other agent in index order, its position brought
// into the watcher's frame in single precision, its angles from the arc tangent.
SeenLists seenByPlainWalk(const SimulationContext& c, size_t watcher) {
  SeenLists seen;
  const unsigned int w = static_cast<unsigned int>(watcher);
  if (c.agentMuteVision[w] == 1) return seen;
  const MFloatMatrix inverse = matrixToFloatMatrix(c.agentInverseMatrices[w]);
  const MFloatPoint here = c.agentPositions[w];
  for (unsigned int i = 0; i < c.agentPositions.length(); ++i) {
    if (i == w || c.agentMuteVision[i] == 1 || c.agentColorIndices[i] == -1) continue;
    if (!(c.agentSpaces[i] == c.agentSpaces[w]) && !(c.agentSpaces[i].isNull() && c.agentSpaces[w].isNull())) continue;
    const MFloatPoint there = c.agentPositions[i];
    const MFloatPoint local = there * inverse;
    const auto angle = [](float side, float forward) {
      const float a = side == 0.0f && forward == 0.0f
                          ? 0.0f
                          : static_cast<float>(std::atan2(std::fabs(double{side}), double{forward}));
      return side > 0.0f || a == 0.0f ? a : -a;
    };
    const float h = angle(local.x, local.z), v = angle(local.y, local.z);
    if (std::fabs(h) > c.agentVisionX[w] || std::fabs(v) > c.agentVisionY[w]) continue;
    const float dx = there.x - here.x, dy = there.y - here.y, dz = there.z - here.z;
    seen.x.push_back(h);
    seen.y.push_back(v);
    seen.z.push_back(dx * dx + dy * dy + dz * dz);
    seen.h.push_back(static_cast<float>(c.agentColorIndices[i]));
  }
  return seen;
}

SeenLists seenThroughIndex(const SimulationContext& c, const StepVisionIndex& index, size_t watcher) {
  AgentSenseCache cache;
  SeenLists seen;
  const auto read = [&](VisionMember member, std::vector<float>* out) {
    SensorReading reading;
    reading.k0 = reading.k1 = -1e30f;
    reading.k3 = reading.k2 = 1e30f;
    visionChannel(member, c, &cache, watcher, &reading, &index);
    *out = reading.values;
  };
  // The distances and colours first, so that the angles come from the kept positions.
  read(VisionMember::kDistance, &seen.z);
  read(VisionMember::kColour, &seen.h);
  read(VisionMember::kElevation, &seen.y);
  read(VisionMember::kAzimuth, &seen.x);
  return seen;
}

// A decision's "vision.z" input (within `reach`) followed by a "vision.x" input (within
// `half` of straight ahead): the azimuths that both keep.
std::vector<float> nearAndAheadThroughIndex(const SimulationContext& c, const StepVisionIndex& index, size_t watcher,
                                            float reach, float half) {
  AgentSenseCache cache;
  SensorReading distances;
  distances.k0 = distances.k1 = -1e30f;
  distances.k3 = distances.k2 = reach;
  visionChannel(VisionMember::kDistance, c, &cache, watcher, &distances, &index);
  SensorReading azimuths;
  azimuths.k0 = azimuths.k1 = -half;
  azimuths.k3 = azimuths.k2 = half;
  visionChannel(VisionMember::kAzimuth, c, &cache, watcher, &azimuths, &index);
  return azimuths.values;
}

// A decision of vision inputs (keyword, outer and inner breakpoints) read in the order given.
CompiledDecisionData visionDecision(const std::vector<std::pair<std::string, std::array<float, 4>>>& inputs) {
  CompiledDecisionData d;
  for (size_t b = 0; b < inputs.size(); ++b) {
    const std::string& text = inputs[b].first;
    const std::array<float, 4>& k = inputs[b].second;
    d.termOrder.push_back(static_cast<int32_t>(b));
    d.inputText.push_back(text);
    d.inputCategory.push_back(static_cast<int32_t>(SensorCategory::kVision));
    d.inputSubcode.push_back(text == "vision.x" ? 1 : text == "vision.y" ? 2 : text == "vision.z" ? 3 : 4);
    d.inputIndex.push_back(-1);
    d.inputNumberA.push_back(0);
    d.inputNumberB.push_back(0);
    d.inputArgument.emplace_back();
    d.inputType.push_back(0);
    d.breakpoints.insert(d.breakpoints.end(), k.begin(), k.end());
    d.riseWidth.push_back(k[1] - k[0]);
    d.fallWidth.push_back(k[3] - k[2]);
    d.riseSquaredWidth.push_back(squaredBreakpoint(k[1], false) - squaredBreakpoint(k[0], false));
    d.fallSquaredWidth.push_back(squaredBreakpoint(k[3], true) - squaredBreakpoint(k[2], true));
  }
  return d;
}

// The membership of each input of each decision for the watcher, the decisions read one after
// the other with the agent's one record of the step, as the decision pass reads them.
std::vector<float> visionMemberships(const SimulationContext& c, const StepVisionIndex& index, size_t watcher,
                                     const std::vector<CompiledDecisionData>& decisions, AgentSenseCache* record) {
  AgentSenseCache& cache = *record;
  std::vector<float> out;
  for (const CompiledDecisionData& d : decisions) {
    cache.clearNeighbourMasks();
    for (size_t b = 0; b < d.inputText.size(); ++b) {
      SensorReading reading;
      const float* k = &d.breakpoints[4 * b];
      reading.maximum = d.inputType[b] != 1;
      reading.k0 = k[0], reading.k1 = k[1], reading.k2 = k[2], reading.k3 = k[3];
      visionChannel(static_cast<VisionMember>(d.inputSubcode[b] - 1), c, &cache, watcher, &reading, &index, &d,
                    static_cast<uint16_t>(b));
      out.push_back(fuzzyMembership(d.inputText[b], k, reading.values, d.riseWidth[b], d.fallWidth[b],
                                    d.riseSquaredWidth[b], d.fallSquaredWidth[b], reading.maximum));
    }
  }
  return out;
}

std::vector<float> visionMemberships(const SimulationContext& c, const StepVisionIndex& index, size_t watcher,
                                     const std::vector<CompiledDecisionData>& decisions) {
  AgentSenseCache cache;
  return visionMemberships(c, index, watcher, decisions, &cache);
}

std::vector<float> visionMemberships(const SimulationContext& c, const StepVisionIndex& index, size_t watcher,
                                     const CompiledDecisionData& d) {
  return visionMemberships(c, index, watcher, std::vector<CompiledDecisionData>{d});
}

// The same decisions read in a second step, the agent's record renewed in between (what the first
// step kept for the next: the largest near bound it asked for).
std::vector<float> visionMembershipsAStepLater(const SimulationContext& c, const StepVisionIndex& index,
                                               size_t watcher, const std::vector<CompiledDecisionData>& decisions) {
  AgentSenseCache cache;
  visionMemberships(c, index, watcher, decisions, &cache);
  cache.sensed = true;
  cache.renew();
  return visionMemberships(c, index, watcher, decisions, &cache);
}

// `d` with its input b taking the mean over its values.
CompiledDecisionData withMeanInput(CompiledDecisionData d, size_t b) {
  d.inputType[b] = 1;
  return d;
}

struct CrowdCase {
  const char* name;
  int agents;
  float spread, height;  // positions within +-spread across and +-height up
  int spots;             // more than 0: every agent on one of this many spots
  bool turned, scaled;   // frames turned about every axis (else the vertical), scaled unevenly
  float fieldMin, fieldMax;  // degrees, each axis drawn apart
};

void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class VisionIndexCrowds : public sensorfixture::SensorSceneTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(VisionIndexCrowds, SeenListsMatchAPlainWalkOverEveryAgent) {
  const CrowdCase& k = GetParam();
  std::mt19937 random(4242);
  std::uniform_real_distribution<double> across(-k.spread, k.spread), up(-k.height, k.height), unit(0, 1);
  std::uniform_real_distribution<float> field(k.fieldMin, k.fieldMax);
  const MObject spaces[2] = {group("left"), group("right")};
  std::vector<MPoint> spots;
  for (int s = 0; s < k.spots; ++s) spots.emplace_back(across(random), up(random), across(random));

  for (int a = 0; a < k.agents; ++a) {
    MMatrix m = MEulerRotation(k.turned ? unit(random) * 6.283 : 0, unit(random) * 6.283,
                               k.turned ? unit(random) * 6.283 : 0)
                    .asMatrix();
    if (k.scaled) {
      for (int r = 0; r < 3; ++r) {
        const double s = 0.4 + 1.5 * unit(random);
        for (int col = 0; col < 3; ++col) m[r][col] *= s;
      }
    }
    const MPoint at = k.spots > 0 ? spots[static_cast<size_t>(a % k.spots)] : MPoint(across(random), up(random), across(random));
    m[3][0] = at.x, m[3][1] = at.y, m[3][2] = at.z;
    sensorfixture::appendAgent(&context, MObject(), MObject(), 10, m);
    const unsigned int i = static_cast<unsigned int>(a);
    context.agentVisionX[i] = field(random) * 0.01745f * 0.5f;
    context.agentVisionY[i] = field(random) * 0.01745f * 0.5f;
    context.agentColorIndices[i] = a % 5;
  }
  // Agents on the edges of the first watchers' fields (a hair inside and outside), straight above
  // and behind them, one on a watcher and one far off ahead.
  for (unsigned int w = 0; w < 6; ++w) {
    const MMatrix m = context.agentMatrices[w];
    const double tx = std::tan(static_cast<double>(context.agentVisionX[w]));
    const double ty = std::tan(static_cast<double>(context.agentVisionY[w]));
    for (const double nudge : {-1e-7, 0.0, 1e-7}) {
      const double sx = tx * (1 + nudge), sy = ty * (1 + nudge);
      for (const MPoint& local : {MPoint(sx * 3, 0, 3), MPoint(-sx * 5, 0, 5), MPoint(0, sy * 2, 2),
                                  MPoint(0, -sy * 9, 9), MPoint(sx * 4, sy * 4, 4)}) {
        sensorfixture::appendAgent(&context, MObject(), MObject(), 10, MMatrix());
        const MPoint p = local * m;
        const unsigned int last = context.agentPositions.length() - 1;
        context.agentPositions[last] = MFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
      }
    }
    for (const MPoint& local : {MPoint(0, 6, 0), MPoint(0, 0, -6), MPoint(0, 0, 0), MPoint(0.1, 0, 1e6)}) {
      sensorfixture::appendAgent(&context, MObject(), MObject(), 10, MMatrix());
      const MPoint p = local * m;
      context.agentPositions[context.agentPositions.length() - 1] =
          MFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    }
  }
  // Who cannot see or be seen.
  const unsigned int n = context.agentPositions.length();
  for (unsigned int i = 0; i < n; ++i) {
    if (i % 13 == 4) context.agentMuteVision[i] = 1;
    if (i % 17 == 5) context.agentColorIndices[i] = -1;
    if (i % 7 == 3) context.agentSpaces[i] = spaces[i % 2];
    // Fields that see only straight ahead, and none at all.
    if (i % 19 == 6) context.agentVisionX[i] = 0.0f;
    if (i % 23 == 7) context.agentVisionY[i] = -0.2f;
  }

  const StepVisionIndex index(context);
  const StepVisionIndex whole(context, false);
  const std::vector<CompiledDecisionData> bounded = {
      visionDecision({{"vision.x", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 4, 9}}}),
      visionDecision({{"vision.y", {-0.3f, -0.1f, 0.2f, 0.5f}}, {"vision.x", {0.1f, 0.2f, 0.5f, 0.9f}},
                      {"vision.z", {1, 2, 20, 30}}, {"vision.x", {-1, -0.5f, 0.5f, 1}}, {"vision.h", {1, 1, 3, 3}}}),
      visionDecision({{"vision.x", {-0.2f, 0, 0, 0.2f}}, {"vision.z", {0, 0, 0.5f, 1}}}),
      // A distance and an angle after it taking the mean over what they read: the values outside
      // the distance's outer breakpoints leave the lists, so the near lists give the same mean.
      withMeanInput(visionDecision({{"vision.x", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 4, 9}}}), 1),
      withMeanInput(visionDecision({{"vision.x", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 4, 9}},
                                    {"vision.x", {-0.2f, -0.1f, 0.1f, 0.2f}}}), 2),
  };
  // Decisions of one agent read one after the other: two with the same angle first and distances
  // of two reaches (what a crowd's standing and walking decisions ask), one that looks up first,
  // one with the same angle but other breakpoints, and the first again.
  const CompiledDecisionData ahead = visionDecision({{"vision.x", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 2, 4}}});
  const std::vector<CompiledDecisionData> oneAfterAnother = {
      ahead,
      visionDecision({{"vision.x", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 30, 60}}}),
      visionDecision({{"vision.y", {-0.4f, -0.3f, 0.3f, 0.4f}}, {"vision.z", {0, 0, 30, 60}}}),
      visionDecision({{"vision.x", {-0.2f, -0.1f, 0.1f, 0.2f}}, {"vision.z", {0, 0, 30, 60}}}),
      ahead,
  };
  size_t seenInAll = 0;
  for (size_t a = 0; a < n; ++a) {
    const SeenLists expected = seenByPlainWalk(context, a);
    const SeenLists got = seenThroughIndex(context, index, a);
    ASSERT_EQ(got.x, expected.x) << k.name << ", agent " << a;
    ASSERT_EQ(got.y, expected.y) << k.name << ", agent " << a;
    ASSERT_EQ(got.z, expected.z) << k.name << ", agent " << a;
    ASSERT_EQ(got.h, expected.h) << k.name << ", agent " << a;
    seenInAll += expected.x.size();

    std::vector<float> nearAndAhead;
    for (size_t j = 0; j < expected.x.size(); ++j) {
      if (expected.z[j] <= 100.0f && expected.x[j] >= -0.3f && expected.x[j] <= 0.3f) nearAndAhead.push_back(expected.x[j]);
    }
    ASSERT_EQ(nearAndAheadThroughIndex(context, index, a, 10.0f, 0.3f), nearAndAhead) << k.name << ", agent " << a;

    // Decisions whose distance input bounds what the angles before it may read: the same
    // memberships as from the whole lists.
    for (const CompiledDecisionData& d : bounded) {
      ASSERT_EQ(visionMemberships(context, index, a, d), visionMemberships(context, whole, a, d)) << k.name << ", agent " << a;
    }
    const std::vector<float> fromWholeLists = visionMemberships(context, whole, a, oneAfterAnother);
    ASSERT_EQ(visionMemberships(context, index, a, oneAfterAnother), fromWholeLists) << k.name << ", agent " << a;
    ASSERT_EQ(visionMembershipsAStepLater(context, index, a, oneAfterAnother), fromWholeLists) << k.name << ", agent " << a;
  }
  EXPECT_GT(seenInAll, n);  // the crowd sees
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, VisionIndexCrowds,
    ::testing::Values(CrowdCase{"walkers", 250, 40, 0, 0, false, false, 60, 60},
                      CrowdCase{"in space, every field", 250, 30, 30, 0, true, false, 0, 360},
                      CrowdCase{"scaled frames", 200, 30, 10, 0, true, true, 20, 200},
                      CrowdCase{"on a few spots", 200, 20, 2, 4, false, false, 30, 120}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace throng
