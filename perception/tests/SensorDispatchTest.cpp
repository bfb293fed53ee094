// The dispatch of compiled inputs: every inline channel and every family row of the served
// families, for an agent in a small world whose answers are worked out by hand.

#include "perception/SensorDispatch.h"

#include "core/Random.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorKeyword.h"
#include "perception/SensorScans.h"
#include "perception/tests/SensorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace throng {
namespace {

class SensorDispatch : public sensorfixture::SensorSceneTest {
 protected:
  // Agent 0 stands at the origin facing +Z on a terrain 0.5 below, over a zone 1 below and a
  // floor mesh 2 below, inside a unit box bound (id 4), with a spot 2 behind it (id 1). Agent 1
  // stands 3 ahead (heard and seen, colour 3); agent 2 far behind (neither); agent 3 stands apart
  // behind it at (2, 1, -7) turned by 30 degrees about y.
  void SetUp() override {
    SensorSceneTest::SetUp();
    addAgent(10, MFloatPoint(0, 0, 0));
    addAgent(10, MFloatPoint(0, 0, 3));
    addAgent(10, MFloatPoint(0, 0, -20));
    MTransformationMatrix turned;
    turned.setTranslation(MVector(2, 1, -7), MSpace::kTransform);
    const double angles[3] = {0.0, 0.5235988, 0.0};
    turned.setRotation(angles, MTransformationMatrix::kXYZ);
    addAgent(10, turned.asMatrix());
    context.agentSoundFreqs.set(7, 0);
    context.agentSoundFreqs.set(5, 1);
    context.agentColorIndices.set(3, 1);
    context.currentTime = 30.5f;
    context.frameOffset = 12;
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, 5.0f));

    addTerrain(plane("terrain", 100, MVector(0, -0.5, 0)));
    addZone(plane("zone", 4, MVector(0, -1, 0)), 2);
    plane("floor", 100, MVector(0, -2, 0));
    MStringArray geo;
    geo.append("floorShape");
    loadGeoSensorMeshes(&context, geo);
    sensorfixture::appendBound(&context, 0, 4, MVector(), MVector(1, 1, 1));
    sensorfixture::appendSpot(&context, MFloatPoint(0, 0, -2), 1);
    formation = group("formation");
    context.formationNodes.append(formation);
    context.formationTargets.push_back(MFloatPointArray());
    context.formationTargets.back().append(MFloatPoint(3, 0, 4));

    gatherForAgentZero();
    caches.resize(context.agentNodes.length());
  }

  // What the gathering would have fetched, written in by hand (agent 0's entries; zeros for the
  // others).
  void gatherForAgentZero() {
    const size_t n = context.agentNodes.length();
    SensorGatherBuffers& g = gathered;
    g.agentVelocities.assign(n, MFloatVector());
    g.agentVelocities[0] = MFloatVector(0.5f, 0, 0);
    g.rotationRates.assign(n, MFloatVector());
    g.rotationRates[0] = MFloatVector(0.01f, 0, 0);
    g.soundVelocities.assign(n, MFloatVector());
    g.soundVelocities[1] = MFloatVector(0, 0, -0.5f);  // agent 1 comes closer
    g.hpValues = {80, 0, 0, 0};
    g.mpValues = {20, 0, 0, 0};
    g.noiseValues = {0.3f, 0, 0, 0};
    g.speeds = {3, 0, 0, 0};
    g.phases = {0.25f, 0, 0, 0};
    g.agentIds = {11, 0, 0, 0};
    g.typeIds = {10, 0, 0, 0};
    g.placeIds = {2, 0, 0, 0};
    g.placeAgentIds = {5, 0, 0, 0};
    g.currentActionNames = {"walk", "", "", ""};
    g.actionGroupNames = {"run", "", "", ""};
    g.trafficX = {1.5f, -99999, -99999, -99999};
    g.trafficOX = {-9000, -99999, -99999, -99999};
    g.trafficGreen = {999, -99999, -99999, -99999};
    g.trafficEnter = {-8999, -99999, -99999, -99999};
    g.masterFound = {1, 0, 0, 0};
    MMatrix master;
    master[3][2] = 5.0;
    g.masterMatrices = {master, MMatrix(), MMatrix(), MMatrix()};
    g.ftpHasTarget = {1, 0, 0, 0};
    g.ftpFormations = {formation, MObject(), MObject(), MObject()};
    g.ftpPointIndices = {0, 0, 0, 0};
    g.brainVarNames = std::make_unique<std::vector<std::vector<std::string>>>(n);
    g.brainVarValues = std::make_unique<std::vector<std::vector<float>>>(n);
    (*g.brainVarNames)[0] = {"hunger"};
    (*g.brainVarValues)[0] = {0.5f};
    g.agentVarNames = std::make_unique<std::vector<std::vector<std::string>>>(n);
    g.agentVarValues = std::make_unique<std::vector<std::vector<float>>>(n);
    (*g.agentVarNames)[0] = {"mood"};
    (*g.agentVarValues)[0] = {2.0f};
    g.boneAttrNames = std::make_unique<std::vector<std::vector<std::string>>>(n);
    g.boneAttrValues = std::make_unique<std::vector<std::vector<float>>>(n);
    (*g.boneAttrNames)[0] = {"head.blink"};
    (*g.boneAttrValues)[0] = {0.25f};
    g.scriptTexts = std::make_unique<std::vector<std::vector<std::string>>>(n);
    g.scriptResults = std::make_unique<std::vector<std::vector<float>>>(n);
    (*g.scriptTexts)[0] = {"getValue"};
    (*g.scriptResults)[0] = {2.5f};
    g.groundBoneNames = std::make_unique<std::vector<std::vector<std::string>>>(n);
    g.groundBoneMatrices = std::make_unique<std::vector<std::vector<MMatrix>>>(n);
    MMatrix foot;
    foot[3][1] = 0.25;
    (*g.groundBoneNames)[0] = {"foot"};
    (*g.groundBoneMatrices)[0] = {foot};
    g.groundFrameInverses.assign(n, MMatrix());
  }

  // The values of `keyword` for `agent`, with open breakpoints and the mean (no hit flags).
  std::vector<float> sense(const std::string& keyword, size_t agent = 0) {
    CompiledDecisionData record;
    uint8_t unknownText = 0;
    compileInputKeyword(keyword, &record, &unknownText);
    SensorReading reading;
    reading.maximum = false;
    reading.k0 = reading.k1 = -1e6f;
    reading.k2 = reading.k3 = 1e6f;
    caches[agent] = AgentSenseCache();
    const SceneSensorChannel channel(context, gathered, &caches);
    SensorTerm term;
    term.decision = &record;
    term.agent = agent;
    channel.read(term, &reading);
    return reading.values;
  }

  MObject formation;
};

struct ChannelCase {
  const char* keyword;
  std::vector<float> expected;
  float tolerance;
};

TEST_F(SensorDispatch, EveryChannelReachesItsSensor) {
  const float t = 30.5f * 0.04167f;
  const float r = seededRandom(0, 17.17f, false);
  const ChannelCase cases[] = {
      {"dynamics", {0}, 0},
      // Inline channels.
      {"sound.self.f", {7}, 0},
      {"lean.x", {0}, 0},
      {"lean.y", {1}, 0},
      {"lean.wx", {}, 0},
      {"tx", {12}, 1e-5f},
      {"ty", {0}, 0},
      {"rx", {0.01f * 57.2958f * 24}, 1e-3f},
      {"actionGroup:run", {999}, 0},
      {"actionGroup:jog", {0}, 0},
      {"actionGroup", {}, 0},
      {"traffic.x", {1.5f}, 0},
      {"traffic.ox", {}, 0},     // exactly -9000: none
      {"traffic.enter", {-8999}, 0},
      {"traffic[0].green", {999}, 0},
      {"traffic[1000].green", {}, 0},
      {"maya.mel:getValue", {2.5f}, 0},
      {"maya.py:other", {}, 0},
      {"noise.g", {0.3f}, 0},
      {"noise.g(2)", {0.3f}, 0},
      {"sin_all()", {std::sin(t)}, 1e-6f},
      {"sin_all(2)", {std::sin(t * 2)}, 1e-5f},
      {"sin_agent()", {std::sin(r * 3.14159f + t)}, 1e-5f},
      {"sin_agent(2)", {std::sin(t * 2 + r * 3.14159f)}, 1e-5f},
      {"id.agent", {11}, 0},
      {"id.type", {10}, 0},
      {"id.place", {2}, 0},
      {"id.inPlace", {5}, 0},
      {"hp", {80}, 0},
      {"mp", {20}, 0},
      {"frame", {30.5f}, 0},
      {"goFrame", {12}, 0},
      {"speed", {3}, 0},
      {"phase", {0.25f}, 0},
      {"bv:hunger", {0.5f}, 0},
      {"bv:thirst", {}, 0},
      {"av:mood", {2}, 0},
      {"attr:head.blink", {0.25f}, 0},
      {"walk", {999}, 0},
      {"jog", {0}, 0},
      {"master.ox", {}, 0},
      {"riCollideAnyBy:car", {}, 0},
      {"collideAnyBy:car", {}, 0},
      // Agent families: agent 1 is 3 ahead; the master stands 5 ahead; the target at (3, 0, 4).
      {"sound.d", {9}, 1e-5f},
      {"sound.x", {0}, 1e-6f},
      {"sound.y", {0}, 1e-6f},
      {"sound.ox", {0}, 1e-6f},
      {"sound.oy", {0}, 1e-6f},
      {"sound.f", {5}, 0},
      {"sound.spx", {0}, 1e-6f},
      {"sound.spz", {12}, 1e-5f},  // 0.5 a frame closer: positive, per second
      {"vision.x", {0}, 1e-6f},
      {"vision.y", {0}, 1e-6f},
      {"vision.z", {9}, 1e-5f},
      {"vision.h", {3}, 0},
      {"master.x", {0}, 1e-6f},
      {"master.d", {5}, 1e-5f},
      {"master.y", {0}, 1e-6f},
      {"ftp.x", {std::atan2(3.0f, 4.0f)}, 1e-5f},
      {"ftp.d", {5}, 1e-5f},
      {"ftp.y", {0}, 1e-6f},
      // Surfaces: terrain 0.5 below, floor 2 below; the foot 0.25 up.
      {"ground", {0.5f}, 1e-5f},
      {"ground.dx", {0}, 1e-4f},
      {"ground.dz", {0}, 1e-4f},
      {"ground.adx", {0}, 1e-4f},
      {"ground.adz", {0}, 1e-4f},
      {"foot:ground", {0.75f}, 1e-5f},
      {"hand:ground", {}, 0},
      {"geo.hi:floorShape", {2}, 1e-5f},
      {"geo.dx:floorShape", {0}, 1e-4f},
      {"geo.dz:floorShape", {0}, 1e-4f},
      {"geo.hi:missing", {}, 0},
      // Markers: inside the box, the spot straight behind, the zone 1 below.
      {"bound.in", {999}, 0},
      {"bound[4].in", {999}, 0},
      {"bound[5].in", {}, 0},
      {"spot.x", {-kPi}, 1e-5f},
      {"spot.y", {-kPi}, 1e-5f},
      {"spot.d", {2}, 1e-6f},
      {"spot[1].d", {2}, 1e-6f},
      {"spot[2].d", {}, 0},
      {"zone.in", {999}, 0},
      {"zone.hi", {-1}, 1e-5f},
      {"zone.y", {-kPi / 2}, 1e-5f},
      {"zone.d2d", {0}, 1e-5f},
      {"zone.d", {0}, 1e-5f},
      {"zone.d3d", {1}, 1e-5f},
      {"zone[2].in", {999}, 0},
      {"zone[2].hi", {-1}, 1e-5f},
      {"zone[2].d3d", {1}, 1e-5f},
      {"zone[2].d2d", {0}, 1e-5f},
      {"zone[2].y", {-kPi / 2}, 1e-5f},
      {"zone[3].in", {}, 0},
      // No road, path, bomb, field or fluid in this world, no wind, no collision gathered.
      {"road.x", {}, 0},
      {"rroad[2].ox", {}, 0},
      {"path.oy", {}, 0},
      {"bomb.in", {}, 0},
      {"collide", {}, 0},
      {"rbdCollide", {}, 0},
      {"wind.a", {0}, 0},
      {"wind.ox", {0}, 0},
      {"field.a", {0}, 0},
      {"fluid.oy", {0}, 0},
      // Clocks at t = 30.5: d = 0.04167 x (t + offset) x rate.
      {"timer", {0.270935f}, 1e-5f},
      {"timer.bf", {0.729065f}, 1e-5f},
      {"timer(10)", {0.687635f}, 1e-5f},
      {"timer(10, 2)", {0.37527f}, 1e-5f},
      {"noise.id", {seededRandom(0, 11.71f, false)}, 0},
      {"noise.id(1)", {seededRandom(0, 12.71f, false)}, 0},
      {"noise.time", {seededRandom(30, 17.17f, false)}, 0},
      {"noise.time(2, 0.5)", {seededRandom(15, 19.17f, false)}, 0},
      {"noise_agent.time", {seededRandom(30, 17.17f, false)}, 0},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.keyword);
    const std::vector<float> values = sense(c.keyword);
    ASSERT_EQ(values.size(), c.expected.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], c.tolerance);
  }
}

TEST_F(SensorDispatch, TheAgentsMatrixChannelsReadTranslationAndDegrees) {
  EXPECT_NEAR(sense("translate.x", 3)[0], 2.0f, 1e-6f);
  EXPECT_NEAR(sense("translate.y", 3)[0], 1.0f, 1e-6f);
  EXPECT_NEAR(sense("translate.z", 3)[0], -7.0f, 1e-6f);
  EXPECT_NEAR(sense("rotate.x", 3)[0], 0.0f, 1e-4f);
  EXPECT_NEAR(sense("rotate.y", 3)[0], 30.0f, 1e-3f);
  EXPECT_NEAR(sense("rotate.z", 3)[0], 0.0f, 1e-4f);
}

TEST_F(SensorDispatch, AnAgentInDynamicsSensesOnlyDynamics) {
  context.agentDynamic.set(1, 0);
  EXPECT_EQ(sense("dynamics"), std::vector<float>{999});
  for (const char* keyword : {"frame", "hp", "sound.d", "ground", "bound.in", "walk"}) {
    EXPECT_TRUE(sense(keyword).empty()) << keyword;
  }
}

// A step renews every agent's record: what a sensor left in it must not reach the next step.
TEST_F(SensorDispatch, ARecordASensorReadIsRenewedWhole) {
  ASSERT_EQ(sense("sound.d"), std::vector<float>{9});
  AgentSenseCache& cache = caches[0];
  ASSERT_EQ(cache.soundD.length(), 1u);
  cache.renew();
  EXPECT_FALSE(cache.sensed);
  EXPECT_EQ(cache.soundD.length(), 0u);
  EXPECT_EQ(cache.heardPositions.length(), 0u);
  EXPECT_FALSE(cache.nothingHeard);
}

TEST_F(SensorDispatch, OnTheFirstStepTheAgentFamiliesAreSilent) {
  context.firstStepFrame = 1;
  context.frameOffset = 1;
  for (const char* keyword : {"sound.self.f", "sound.d", "sound.spz", "vision.x", "master.d", "ftp.d"}) {
    EXPECT_TRUE(sense(keyword).empty()) << keyword;
  }
  EXPECT_EQ(sense("goFrame"), std::vector<float>{1});
  EXPECT_EQ(sense("frame"), std::vector<float>{30.5f});  // keeps its fraction
  EXPECT_EQ(sense("ground").size(), 1u);
}

TEST_F(SensorDispatch, InputsWhoseListsWereNotGatheredSenseNothing) {
  gathered.releaseBrainTables();
  for (const char* keyword : {"hp", "tx", "bv:hunger", "maya.mel:getValue", "foot:ground", "master.d", "walk",
                              "actionGroup:run", "traffic.x", "id.agent", "sound.spz"}) {
    EXPECT_TRUE(sense(keyword).empty()) << keyword;
  }
}

}  // namespace
}  // namespace throng
