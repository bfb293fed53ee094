#include "perception/SensorClocks.h"

#include "core/Random.h"

#include <cmath>
#include <cstdint>

namespace throng {

namespace {

constexpr double kIdConstant = 11.71;
constexpr double kTimeConstant = 17.17;
constexpr double kAgentTimerConstant = 13.67;
constexpr double kAgentSequenceStep = 0.01;

uint32_t seedOf(size_t agent) {
  return static_cast<uint32_t>(agent);
}

// A stable level for the whole step s of t x rate.
float levelAt(float time, float rate, float constant) {
  const float scaled = time * rate;
  // Outside the 64-bit range the step number means nothing; one level stands for all of it.
  const int64_t step = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18f ? static_cast<int64_t>(scaled) : 0;
  return seededRandom(static_cast<uint32_t>(step), constant, false);
}

float cycleValue(double d, bool pingPong) {
  const float scaled = static_cast<float>(d);
  if (!std::isfinite(scaled)) return 0.0f;
  const float whole = std::trunc(scaled);
  const float fraction = scaled - whole;
  if (!pingPong) return fraction;
  const bool odd = std::fmod(whole, 2.0f) != 0.0f;
  return odd ? 1.0f - fraction : fraction;
}

}  // namespace

float noiseIdValue(size_t agent, float x) {
  return seededRandom(seedOf(agent), static_cast<float>(x + kIdConstant), false);
}

float noiseTimeValue(float time, float a, float b) {
  return levelAt(time, b, static_cast<float>(a + kTimeConstant));
}

float noiseAgentTimeValue(float time, size_t agent, float a, float b) {
  const double constant = static_cast<double>(agent) * kAgentSequenceStep + (a + kTimeConstant);
  return levelAt(time, b, static_cast<float>(constant));
}

float timerValue(float time, bool pingPong, float offset, float rate) {
  const float u = time + offset;
  return cycleValue(static_cast<double>(rate) * kTimerSecondsPerFrame * u, pingPong);
}

float agentTimerValue(float time, size_t agent, bool pingPong, float offset, float rate) {
  const float u = time + offset;
  const double r = seededRandom(seedOf(agent), static_cast<float>(offset + kAgentTimerConstant), false);
  return cycleValue(static_cast<double>(rate) * kTimerSecondsPerFrame * ((r + 1.0) * 0.5) * u, pingPong);
}

}  // namespace throng
