// Hearing and seeing other agents: who is heard and seen, the neighbour masks that make the
// inputs of one decision speak of the same agents, and the lists kept for the step.

#include "perception/AgentSensors.h"

#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorKeyword.h"
#include "perception/tests/SensorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace throng {
namespace {

class AgentSensors : public sensorfixture::SensorSceneTest {
 protected:
  // The listener (agent 0) stands at the origin facing +Z.
  void SetUp() override {
    SensorSceneTest::SetUp();
    addAgent(10, MFloatPoint(0, 0, 0));
  }

  void finish(float range = 10.0f) {
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, range, NeighbourAxes::kSpace));
    caches.assign(context.agentNodes.length(), AgentSenseCache());
    gathered.soundVelocities.assign(context.agentNodes.length(), MFloatVector());
  }

  // One input of a decision for agent 0: outer breakpoints k0, k3, open plateau, mean.
  std::vector<float> read(const std::string& keyword, float k0 = -kOpen, float k3 = kOpen,
                          int16_t termPosition = 1, int16_t groupLogic = 0) {
    return sense(keyword, 0, {k0, k3, -kOpen, kOpen, false, termPosition, groupLogic}).values;
  }
  static std::vector<float> sorted(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

};

// Neighbours at 0.5 to the right, 3 ahead and 7 to the right.
TEST_F(AgentSensors, TheSoundMaskKeepsADecisionsInputsOnTheSameNeighbours) {
  addAgent(10, MFloatPoint(0.5f, 0, 0));
  addAgent(10, MFloatPoint(0, 0, 3));
  addAgent(10, MFloatPoint(7, 0, 0));
  finish();
  EXPECT_EQ(sorted(read("sound.d")), (std::vector<float>{0.25f, 9, 49}));  // squared
  caches[0].clearNeighbourMasks();

  // "sound.d" within 5 (its lower edge below 0, as a fuzzy edge at 0 leaves it, counts as 0): the
  // nearest two stay, and the next input of the decision hears only them.
  EXPECT_EQ(sorted(read("sound.d", -1.0f, 5.0f, 0, 0)), (std::vector<float>{0.25f, 9}));
  EXPECT_EQ(sorted(read("sound.x")), (std::vector<float>{0, kPi / 2}));
  // A priority group joined by maximum starts from every neighbour again.
  EXPECT_EQ(read("sound.x", -kOpen, kOpen, 0, 1).size(), 3u);
  // So does the next decision.
  read("sound.d", -1.0f, 5.0f, 0, 0);
  caches[0].clearNeighbourMasks();
  EXPECT_EQ(read("sound.x").size(), 3u);
}

TEST_F(AgentSensors, ListsAreKeptForTheStepWhateverTheOrderOfTheInputs) {
  addAgent(10, MFloatPoint(1, 2, 3));
  addAgent(10, MFloatPoint(-2, -1, 4));
  finish();
  const std::vector<float> y = read("sound.y");
  const std::vector<float> x = read("sound.x");
  caches.assign(caches.size(), AgentSenseCache());
  EXPECT_EQ(read("sound.x"), x);
  EXPECT_EQ(read("sound.y"), y);
  // A later input of the step copies the list: moving a neighbour now changes nothing.
  context.agentPositions.set(MFloatPoint(5, 0, -5), 1);
  EXPECT_EQ(read("sound.x"), x);
}

TEST_F(AgentSensors, SpacesAndMutesDecideWhoIsHeardAndSeen) {
  const MObject space = group("space");
  addAgent(10, MFloatPoint(0, 0, 2));  // 1: heard and seen
  addAgent(10, MFloatPoint(0, 0, 3));  // 2: in another space
  addAgent(10, MFloatPoint(0, 0, 4));  // 3: mutes its sound
  addAgent(10, MFloatPoint(0, 0, 5));  // 4: mutes its vision
  addAgent(10, MFloatPoint(0, 0, 6));  // 5: colour -1
  context.agentSpaces.set(space, 2);
  context.agentMuteSound.set(1, 3);
  context.agentMuteVision.set(1, 4);
  context.agentColorIndices.set(-1, 5);
  finish();
  EXPECT_EQ(sorted(read("sound.d")), (std::vector<float>{4, 25, 36}));  // 1, 4 and 5
  EXPECT_EQ(read("vision.z"), (std::vector<float>{4, 16}));             // 1 and 3, in agent order

  // A listener that mutes its sound hears nothing; one that mutes its vision sees nothing.
  caches.assign(caches.size(), AgentSenseCache());
  context.agentMuteSound.set(1, 0);
  context.agentMuteVision.set(1, 0);
  EXPECT_TRUE(read("sound.d").empty());
  EXPECT_TRUE(read("sound.spx").empty());
  EXPECT_TRUE(read("vision.x").empty());
}

TEST_F(AgentSensors, VisionSeesInsideTheFieldOfViewAtAnyDistance) {
  // The field is 100 by 50 degrees: half angles 50 and 25.
  const float in = 49.0f * 0.01745f, out = 51.0f * 0.01745f;
  addAgent(10, MFloatPoint(10 * std::sin(in), 0, 10 * std::cos(in)));   // 1: seen
  addAgent(10, MFloatPoint(10 * std::sin(out), 0, 10 * std::cos(out)));  // 2: beside the field
  addAgent(10, MFloatPoint(0, 10 * std::sin(0.43f), 10 * std::cos(0.43f)));  // 3: 24.6 degrees up: seen
  addAgent(10, MFloatPoint(0, 10 * std::sin(0.45f), 10 * std::cos(0.45f)));  // 4: 25.8 degrees up
  addAgent(10, MFloatPoint(0, 0, 1000));  // 5: far ahead: seen
  addAgent(10, MFloatPoint(0, 0, -3));    // 6: behind
  context.agentColorIndices.set(6, 5);
  finish();
  const std::vector<float> x = read("vision.x");
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[0], in, 1e-5f);
  EXPECT_NEAR(read("vision.y")[1], 0.43f, 1e-5f);
  EXPECT_EQ(read("vision.h"), (std::vector<float>{0, 0, 6}));
  EXPECT_NEAR(read("vision.z")[2], 1e6f, 1.0f);
  // The vision mask: only the caller clears it, at the start of each decision.
  EXPECT_EQ(read("vision.z", -kOpen, 200.0f, 0, 1).size(), 2u);
  EXPECT_EQ(read("vision.h").size(), 2u);
}

// Every agent whose angles lie inside the field is seen, and no other, wherever it stands: a
// sphere of agents every 2.5 degrees around the watcher (the field's edges among them), one on the
// watcher itself and one straight behind. The angles are worked out here from the positions.
TEST_F(AgentSensors, VisionSeesExactlyTheAgentsWhoseAnglesLieInTheField) {
  std::vector<MFloatPoint> around = {MFloatPoint(0, 0, 0), MFloatPoint(0, 0, -4)};
  for (int a = -72; a < 72; ++a) {
    for (int e = -36; e <= 36; e += 3) {
      const double azimuth = a * 2.5 * 0.01745, elevation = e * 2.5 * 0.01745;
      around.emplace_back(static_cast<float>(4 * std::cos(elevation) * std::sin(azimuth)),
                          static_cast<float>(4 * std::sin(elevation)),
                          static_cast<float>(4 * std::cos(elevation) * std::cos(azimuth)));
    }
  }
  for (const MFloatPoint& p : around) addAgent(10, p);
  finish();
  const float halfX = context.agentVisionX[0], halfY = context.agentVisionY[0];
  std::vector<float> expected;
  for (const MFloatPoint& p : around) {
    const double x = p.x, y = p.y, z = p.z;
    const float h = static_cast<float>(x == 0 && z == 0 ? 0.0 : std::atan2(std::fabs(x), z));
    const float v = static_cast<float>(y == 0 && z == 0 ? 0.0 : std::atan2(std::fabs(y), z));
    if (h <= halfX && v <= halfY) expected.push_back(x > 0 ? h : -h);
  }
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(read("vision.x"), expected);
}

TEST_F(AgentSensors, ClosingSpeedsArePositiveForNeighboursComingCloser) {
  addAgent(10, MFloatPoint(0, 0, 4));   // 1: comes closer
  addAgent(10, MFloatPoint(4, 0, 0));   // 2: moves away
  addAgent(10, MFloatPoint(-4, 0, 0));  // 3: moves with the listener
  finish();
  gathered.soundVelocities[0] = MFloatVector(0, 0, 0.25f);
  gathered.soundVelocities[1] = MFloatVector(0, 0, -0.25f);
  gathered.soundVelocities[2] = MFloatVector(0.5f, 0, 0.25f);
  gathered.soundVelocities[3] = MFloatVector(0, 0, 0.25f);
  const std::vector<float> z = read("sound.spz");
  const std::vector<float> x = read("sound.spx");
  ASSERT_EQ(z.size(), 3u);
  // Per neighbour (list order): find each by its x speed.
  for (size_t i = 0; i < 3; ++i) {
    if (x[i] != 0.0f) {
      EXPECT_EQ(x[i], -12.0f);  // moving away along x at 0.5 a frame
    } else if (z[i] > 0.0f) {
      EXPECT_EQ(z[i], 12.0f);  // closing along z at 0.5 a frame relative to the listener
    } else {
      EXPECT_EQ(std::fabs(z[i]), 0.0f);  // moving along with the listener
    }
  }
}

}  // namespace
}  // namespace throng
