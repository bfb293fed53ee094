// The scene's sensors inside the decision pass: 500 agents among terrain, zones, spots, bounds
// and a geometry mesh sense the same values, bit for bit, in the 16 tasks and in one loop.

#include "perception/SensorDispatch.h"

#include "core/Random.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorScans.h"
#include "perception/tests/SensorFixture.h"
#include "solver/DecisionEvaluation.h"
#include "solver/SceneDecisionPass.h"
#include "solver/tests/pure/DecisionTrees.h"

#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace throng {
namespace {

using namespace testing_trees;

// Records every value the scene's sensors give, per agent, in the order the evaluation asks.
class RecordingChannel : public SensorChannel {
 public:
  RecordingChannel(const SensorChannel& sensors, std::vector<std::vector<float>>* values)
      : sensors_(sensors), values_(values) {}
  void startDecision(size_t agent) const override { sensors_.startDecision(agent); }
  void read(const SensorTerm& term, SensorReading* reading) const override {
    sensors_.read(term, reading);
    std::vector<float>& out = (*values_)[term.agent];
    out.push_back(static_cast<float>(reading->values.size()) + (reading->hit ? 0.5f : 0.0f));
    out.insert(out.end(), reading->values.begin(), reading->values.end());
  }

 private:
  const SensorChannel& sensors_;
  std::vector<std::vector<float>>* values_;
};

class SensorPass : public sensorfixture::SensorSceneTest {
 protected:
  void SetUp() override {
    SensorSceneTest::SetUp();
    addTerrain(plane("ramp", 400, MVector(0, 0, 0), MVector(-0.1, 0, 0.05)));
    addTerrain(plane("shelf", 60, MVector(20, 6, 0)));
    addZone(plane("square", 40, MVector(-30, 0, 10)), 1);
    addZone(plane("yard", 60, MVector(40, -1, -40)), 2);
    mhost::makePolySphere("ball", {8.0, 12, 8});
    MStringArray geo;
    geo.append("ballShape");
    loadGeoSensorMeshes(&context, geo);
    for (int s = 0; s < 6; ++s) {
      sensorfixture::appendSpot(&context, MFloatPoint(-60.0f + 25.0f * s, 1, 30.0f - 10.0f * s), s % 3);
    }
    for (int b = 0; b < 3; ++b) {
      sensorfixture::appendBound(&context, b % 2, b, MVector(-40.0 + 40 * b, 0, 0), MVector(15, 10, 15));
    }
    // 500 agents over 150 by 150 units at various heights and headings.
    for (uint32_t a = 0; a < 500; ++a) {
      MTransformationMatrix m;
      m.setTranslation(MVector(150.0 * seededRandom(a, 1.1f, false) - 75.0, 10.0 * seededRandom(a, 2.2f, false),
                               150.0 * seededRandom(a, 3.3f, false) - 75.0),
                       MSpace::kTransform);
      const double turn[3] = {0.2 * seededRandom(a, 4.4f, true), 6.28 * seededRandom(a, 5.5f, false), 0.0};
      m.setRotation(turn, MTransformationMatrix::kXYZ);
      addAgent(10, m.asMatrix());
      context.agentColorIndices.set(static_cast<int>(a % 5), a);
      context.agentMuteSound.set(a % 17 == 0 ? 1 : 0, a);
      gathered.soundVelocities.push_back(MFloatVector(seededRandom(a, 6.6f, true), 0, seededRandom(a, 7.7f, true)));
      gathered.hpValues.push_back(100.0f * seededRandom(a, 8.8f, false));
    }
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, 12.0f, NeighbourAxes::kSpace));
    context.currentTime = 40.0f;
    context.allocateTypeTables(1);
    context.typeDecisions[0].append(MObject());

    const Records compiled = compileTree({
        node("hear", "", {input("sound.d", 0, 6, 1, 1), input("sound.x", -1, 1, 0.2f, 0.2f),
                          input("sound.spz", -10, 10, 1, 1, 0, 1)}, {output("walk")}),
        node("near", "hear", {input("sound.f", 0, 3, 0, 1), input("sound.oy", -1, 1, 0.1f, 0.1f)}, {output("turn")}),
        node("see", "", {input("vision.z", 0, 30, 2, 2), input("vision.x", -0.5f, 0.5f, 0.1f, 0.1f),
                         input("vision.h", 1, 3, 0, 0)}, {output("look")}),
        node("ground", "", {input("ground", 0, 2, 0.5f, 0.5f), input("ground.dz", -0.2f, 0.2f, 0.1f, 0.1f),
                            input("ground.adx", -1, 1, 0, 0, 1), input("geo.hi:ballShape", 0, 20, 1, 1)},
             {output("climb")}),
        node("marks", "", {input("zone.in", 0, 1000, 0, 0), input("zone.d2d", 0, 30, 1, 1),
                           input("zone[2].hi", -5, 5, 1, 1), input("spot.d", 0, 40, 5, 5), input("spot[1].x", -1, 1, 0, 0),
                           input("bound.in", 500, 1000, 0, 0), input("bound[2].in", 500, 1000, 0, 0)},
             {output("mark")}),
        node("self", "", {input("hp", 20, 80, 5, 5), input("sin_agent()", 0, 1, 0.2f, 0), input("rotate.y", 0, 90, 10, 10),
                          input("translate.x", -20, 20, 5, 5), input("frame", 30, 50, 1, 1)},
             {output("rest")}),
    });
    records = sensorfixture::sceneRecords(compiled);
  }

  std::vector<std::vector<float>> run(bool parallel) {
    std::vector<AgentSenseCache> caches(context.agentNodes.length());
    std::vector<std::vector<float>> values(caches.size());
    const SceneSensorChannel sensors(context, gathered, &caches);
    const RecordingChannel recording(sensors, &values);
    runSceneDecisionPass(&context, records, std::vector<int32_t>(caches.size(), 0), {10}, recording, &caches, parallel);
    return values;
  }

  CompiledDecisionTable<MObject> records;
};

TEST_F(SensorPass, SixteenTasksAndOneLoopSenseTheSameValuesBitForBit) {
  const std::vector<std::vector<float>> loop = run(false);
  const std::vector<std::vector<float>> tasks = run(true);
  ASSERT_EQ(loop.size(), tasks.size());
  size_t sensed = 0, empty = 0;
  for (size_t a = 0; a < loop.size(); ++a) {
    ASSERT_EQ(loop[a].size(), tasks[a].size()) << "agent " << a;
    EXPECT_EQ(std::memcmp(loop[a].data(), tasks[a].data(), loop[a].size() * sizeof(float)), 0) << "agent " << a;
    sensed += loop[a].size();
    empty += loop[a].empty() ? 1 : 0;
  }
  // Every agent evaluated its inputs, and the crowd sensed plenty.
  EXPECT_EQ(empty, 0u);
  EXPECT_GT(sensed, 500u * 30u);
}

// Decisions whose vision inputs a distance input bounds read only the seen agents near the agent
// and, for the angles read before it, the values that tell their membership: every term's
// membership and every agent's fired outputs stay those of the whole seen lists, bit for bit. A
// dense crowd of 3,000 on two levels, some turned to look up or down, with near and far agents in
// and around each field.
class BoundedVision : public sensorfixture::SensorSceneTest {
 protected:
  // One term's membership as the evaluation works it out, and the values it was given.
  class MembershipChannel : public SensorChannel {
   public:
    MembershipChannel(const SensorChannel& sensors, std::vector<std::vector<float>>* memberships,
                      std::vector<std::vector<float>>* values)
        : sensors_(sensors), memberships_(memberships), values_(values) {}
    void startDecision(size_t agent) const override { sensors_.startDecision(agent); }
    void read(const SensorTerm& term, SensorReading* reading) const override {
      sensors_.read(term, reading);
      const CompiledDecisionData& d = *term.decision;
      const size_t b = term.input;
      const float k[4] = {reading->k0, reading->k1, reading->k2, reading->k3};
      (*memberships_)[term.agent].push_back(fuzzyMembership(d.inputText[b], k, reading->values, d.riseWidth[b],
                                                            d.fallWidth[b], d.riseSquaredWidth[b],
                                                            d.fallSquaredWidth[b], reading->maximum));
      std::vector<float>& out = (*values_)[term.agent];
      out.push_back(static_cast<float>(term.input));
      out.insert(out.end(), reading->values.begin(), reading->values.end());
    }

   private:
    const SensorChannel& sensors_;
    std::vector<std::vector<float>>* memberships_;
    std::vector<std::vector<float>>* values_;
  };

  struct Pass {
    std::vector<std::vector<float>> memberships, values;
    std::vector<std::vector<std::string>> fired;
  };

  void SetUp() override {
    SensorSceneTest::SetUp();
    // Rows along +Z with gaps, a second level 3 units up over part of them, headings that wander.
    for (uint32_t a = 0; a < 3000; ++a) {
      MTransformationMatrix m;
      const double row = a % 60, rank = a / 60;
      const double up = (a % 7 == 0) ? 3.0 : 0.0;
      m.setTranslation(MVector(1.3 * row + 0.4 * seededRandom(a, 1.1f, true),
                               up + 0.2 * seededRandom(a, 2.2f, true), 1.5 * rank + 0.6 * seededRandom(a, 3.3f, true)),
                       MSpace::kTransform);
      const double turn[3] = {0.3 * seededRandom(a, 4.4f, true), 0.8 * seededRandom(a, 5.5f, true), 0.0};
      m.setRotation(turn, MTransformationMatrix::kXYZ);
      addAgent(10, m.asMatrix());
      context.agentColorIndices.set(static_cast<int>(a % 5), a);
      context.agentMuteVision.set(a % 23 == 0 ? 1 : 0, a);
    }
    context.currentTime = 40.0f;
    context.allocateTypeTables(1);
    context.typeDecisions[0].append(MObject());
    const Records compiled = compileTree({
        // The main job's pair: an angle, then the distance.
        node("blocked", "", {input("vision.x", -0.35f, 0.35f, 0.09f, 0.09f), input("vision.z", 0, 1.8f, 0, 0.6f)},
             {output("idle")}),
        node("near", "blocked", {input("vision.x", -0.35f, 0.35f, 0.09f, 0.09f), input("vision.z", 0, 6, 0, 2)},
             {output("walk")}),
        // Two angles before the distance (the second only of the agents the first keeps), lopsided
        // breakpoints, and inputs after it that read the near lists whole.
        node("aside", "", {input("vision.y", -0.1f, 0.2f, 0.05f, 0.1f), input("vision.x", 0.1f, 0.6f, 0.1f, 0.2f),
                           input("vision.z", 2, 9, 1, 1), input("vision.h", 1, 3, 0, 0),
                           input("vision.x", -0.4f, 0.4f, 0, 0.1f, 0, 1)},
             {output("turn")}),
        // Distance first.
        node("close", "", {input("vision.z", 0, 3, 0, 1), input("vision.y", -0.2f, 0.2f, 0.1f, 0.1f)},
             {output("stop")}),
        // Left whole: a mean over the angles, a colour before the distance, no distance at all.
        node("mean", "", {averaged(input("vision.x", -0.3f, 0.3f, 0.1f, 0.1f)), input("vision.z", 0, 5, 0, 1)},
             {output("slow")}),
        node("colour", "", {input("vision.h", 2, 2, 0, 0), input("vision.z", 0, 4, 0, 1)}, {output("wave")}),
        node("far", "", {input("vision.x", -0.1f, 0.1f, 0.05f, 0.05f)}, {output("look")}),
        // Priorities put the distance input first in the order the terms are read.
        node("ranked", "", {input("vision.x", -0.2f, 0.2f, 0.1f, 0.1f), input("vision.z", 0, 2, 0, 1, 1)},
             {output("step")}),
    });
    records = sensorfixture::sceneRecords(compiled);
  }

  Pass run(bool whole, bool parallel) {
    std::vector<AgentSenseCache> caches(context.agentNodes.length());
    Pass pass;
    pass.memberships.resize(caches.size());
    pass.values.resize(caches.size());
    const SceneSensorChannel sensors(context, gathered, &caches, whole);
    const MembershipChannel channel(sensors, &pass.memberships, &pass.values);
    runSceneDecisionPass(&context, records, std::vector<int32_t>(caches.size(), 0), {10}, channel, &caches, parallel);
    for (AgentSenseCache& cache : caches) {
      std::vector<std::string> fired;
      for (size_t i = 0; i < cache.fired.size(); ++i) {
        char strength[32];
        std::snprintf(strength, sizeof strength, " %a", static_cast<double>(cache.fired.strengths[i]));
        fired.push_back(cache.fired.words[i] + strength);
      }
      pass.fired.push_back(fired);
    }
    return pass;
  }

  CompiledDecisionTable<MObject> records;
};

TEST_F(BoundedVision, MembershipsAndFiredOutputsAreThoseOfTheWholeSeenLists) {
  const Pass whole = run(true, false);
  size_t seen = 0, full = 0;
  for (const auto& m : whole.memberships) {
    for (float v : m) {
      seen += v > 0.0f ? 1 : 0;
      full += v == 1.0f ? 1 : 0;
    }
  }
  EXPECT_GT(seen, 3000u * 4) << "most agents see someone for most terms";
  EXPECT_GT(full, 3000u);
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "16 tasks" : "one loop");
    const Pass bounded = run(false, parallel);
    for (size_t a = 0; a < whole.memberships.size(); ++a) {
      ASSERT_EQ(whole.memberships[a].size(), bounded.memberships[a].size()) << "agent " << a;
      ASSERT_EQ(std::memcmp(whole.memberships[a].data(), bounded.memberships[a].data(),
                            whole.memberships[a].size() * sizeof(float)),
                0)
          << "agent " << a;
      ASSERT_EQ(whole.fired[a], bounded.fired[a]) << "agent " << a;
    }
  }
}

}  // namespace
}  // namespace throng
