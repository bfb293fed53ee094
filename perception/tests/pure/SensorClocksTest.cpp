// Noise and timer sensors at the frames the sensor language is specified with.
#include "perception/SensorClocks.h"

#include "core/Random.h"

#include <gtest/gtest.h>

namespace throng {
namespace {

TEST(SensorClocks, TimersAtTheSpecifiedFrames) {
  struct Case {
    float t;
    bool pingPong;
    float expected;
  };
  // Rate 1, no offset: d = 0.04167 t; odd cycles run down with ping-pong.
  const Case cases[] = {{12, false, 0.50004f}, {12, true, 0.50004f}, {36, false, 0.50012f},
                        {36, true, 0.49988f},  {30, false, 0.2501f}, {30, true, 0.7499f},
                        // Before the offset the whole part truncates toward zero.
                        {-12, false, -0.50004f}, {-36, true, 1.50012f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(timerValue(c.t, c.pingPong, 0.0f, 1.0f), c.expected, 2e-5f);
  }
  // The offset shifts the clock, the rate speeds it.
  EXPECT_NEAR(timerValue(2.0f, false, 10.0f, 1.0f), 0.50004f, 2e-5f);
  EXPECT_NEAR(timerValue(6.0f, false, 0.0f, 2.0f), 0.50004f, 2e-5f);
}

TEST(SensorClocks, AgentTimersRunAtBetweenHalfAndTheWholeRate) {
  for (size_t agent : {0u, 1u, 7u, 4000u}) {
    const float r = seededRandom(static_cast<uint32_t>(agent), 13.67f, false);
    const float scale = (r + 1.0f) * 0.5f;
    ASSERT_GE(scale, 0.5f);
    ASSERT_LT(scale, 1.0f);
    EXPECT_NEAR(agentTimerValue(12.0f, agent, false, 0.0f, 1.0f), 0.50004f * scale, 2e-5f) << agent;
  }
}

TEST(SensorClocks, NoiseLevelsHoldForAWholeStepOfTheirRate) {
  // Rate 0.5: a new level every second frame; rate 1: every frame.
  EXPECT_EQ(noiseTimeValue(10.0f, 0.0f, 0.5f), noiseTimeValue(11.0f, 0.0f, 0.5f));
  EXPECT_NE(noiseTimeValue(11.0f, 0.0f, 0.5f), noiseTimeValue(12.0f, 0.0f, 0.5f));
  EXPECT_NE(noiseTimeValue(10.0f, 0.0f, 1.0f), noiseTimeValue(11.0f, 0.0f, 1.0f));
  EXPECT_EQ(noiseTimeValue(10.0f, 0.0f, 1.0f), noiseTimeValue(10.9f, 0.0f, 1.0f));
  EXPECT_EQ(noiseTimeValue(10.0f, 2.0f, 1.0f), seededRandom(10, 19.17f, false));
  // Each agent has its own sequence of levels.
  EXPECT_EQ(noiseAgentTimeValue(10.0f, 0, 0.0f, 1.0f), seededRandom(10, 17.17f, false));
  EXPECT_EQ(noiseAgentTimeValue(10.0f, 3, 0.0f, 1.0f), seededRandom(10, 17.2f, false));
}

TEST(SensorClocks, NoiseByAgentIsAProperRandomForAgentZero) {
  EXPECT_EQ(noiseIdValue(0, 0.0f), seededRandom(521, 11.71f, false));
  EXPECT_GT(noiseIdValue(0, 0.0f), 0.0f);
  EXPECT_NE(noiseIdValue(1, 0.0f), noiseIdValue(2, 0.0f));
  for (size_t agent = 0; agent < 200; ++agent) {
    const float v = noiseIdValue(agent, 0.5f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

}  // namespace
}  // namespace throng
