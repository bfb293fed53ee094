// Sensor values substituted into script texts, for a listener with two heard neighbours.

#include "perception/TextSensors.h"

#include "core/Random.h"
#include "core/Text.h"
#include "perception/NeighbourSearch.h"
#include "perception/tests/SensorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace throng {
namespace {

class TextSensors : public sensorfixture::SensorSceneTest {
 protected:
  // The listener at the origin facing +Z; one neighbour 3 ahead, one 5 behind.
  void SetUp() override {
    SensorSceneTest::SetUp();
    listener = addAgent(10, MFloatPoint(0, 0, 0));
    ahead = addAgent(10, MFloatPoint(0, 0, 3));
    behind = addAgent(10, MFloatPoint(0, 0, -5));
    context.agentSoundFreqs.set(7, 0);
    context.agentSoundFreqs.set(4, 1);
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, 10.0f));
  }

  std::string substitute(const std::string& text) { return substituteSensorValues(text, listener, context, 0); }

  MObject listener, ahead, behind;
};

TEST_F(TextSensors, SoundPartsTakeTheLargestValueOverTheHeardNeighbours) {
  EXPECT_EQ(substitute("go ${sound.d} now"), "go 5.000 now");  // plain distances 3 and 5
  EXPECT_EQ(substitute("${sound.x}"), "0.000");                // straight ahead 0, behind -pi
  std::vector<float> azimuths;
  evaluateSensorKeyword("sound.x", context, 0, &azimuths);
  ASSERT_EQ(azimuths.size(), 2u);
  EXPECT_NEAR(azimuths[0] + azimuths[1], -3.14159f, 1e-5f);  // one is 0, the other -pi
  EXPECT_EQ(substitute("${sound.f}/${sound.self.f}"), "4.000/7.000");
  EXPECT_EQ(substitute("${sound.unknown}"), "0.000");

  // A muted neighbour is not heard, nor one in another space.
  context.agentMuteSound.set(1, 2);
  context.agentSpaces.set(group("space"), 1);
  EXPECT_EQ(substitute("${sound.d}"), "0.000");
}

TEST_F(TextSensors, AMutedListenerStillHasItsFrequencyAndClosingSpeeds) {
  // The neighbour ahead comes closer by 0.5 a frame; the one behind stands.
  sensorfixture::AgentAnswers& coming = agentOf(ahead).answers;
  coming.displacement[2] = -0.5f;
  context.agentMuteSound.set(1, 0);
  EXPECT_EQ(substitute("${sound.d}"), "0.000");
  EXPECT_EQ(substitute("${sound.self.f}"), "7.000");
  EXPECT_EQ(substitute("${sound.spz}"), "12.000");  // 0.5 x 24, positive while closing in
  std::vector<float> speeds;
  evaluateSensorKeyword("sound.spz", context, 0, &speeds);
  EXPECT_EQ(speeds.size(), 2u);

  // On the first step after the start frame every sound keyword is silent.
  context.firstStepFrame = 1;
  EXPECT_EQ(substitute("${sound.self.f} ${sound.spz}"), "0.000 0.000");
}

TEST_F(TextSensors, NeighbourListsThatWereNotBuiltHearNothing) {
  context.agentNeighbours.clear();
  EXPECT_EQ(substitute("${sound.d} ${sound.spx}"), "0.000 0.000");
  EXPECT_TRUE(agentOf(ahead).received.empty());
}

TEST_F(TextSensors, VariablesIdentitiesNoiseAndKeywordsOnlyTheDecisionsKnow) {
  sensorfixture::AgentAnswers& own = agentOf(listener).answers;
  own.brainVariables = {{"hunger", 0.5f}};
  own.agentVariables = {{"mood", 2.0f}};
  own.customValues = {{"head.blink", 0.25f}};
  ASSERT_TRUE(MFnDependencyNode(listener).findPlug("agentId", true).setValue(42));
  context.agentDynamic.set(1, 0);
  EXPECT_EQ(substitute("${bv:hunger} ${bv:thirst} ${av:mood} ${attr:head.blink} ${id.agent} ${dynamics}"),
            "0.500 0.000 2.000 0.250 42.000 999.000");
  // "bv:" without a name asks nothing.
  const size_t asked = agentOf(listener).received.size();
  EXPECT_EQ(substitute("${bv:}"), "0.000");
  EXPECT_EQ(agentOf(listener).received.size(), asked);

  EXPECT_EQ(substitute("${noise.id(2.5)}"), text::floatToFixed(seededRandom(0, 14.21f, false), 3));
  EXPECT_EQ(substitute("${noise.id}"), text::floatToFixed(seededRandom(0, 11.71f, false), 3));
  EXPECT_EQ(substitute("${noise.id()}"), "0.000");
  EXPECT_EQ(substitute("${ground} ${road.x} ${tx} ${vision.x} ${id.other}"), "0.000 0.000 0.000 0.000 0.000");
  context.agentDynamic.set(0, 0);
  EXPECT_EQ(substitute("${dynamics}"), "0.000");
}

}  // namespace
}  // namespace throng
