#pragma once
// The sensors that give an agent variety and rhythm without looking at the world: stable random
// numbers per agent ("noise.id"), random levels that change with time ("noise.time",
// "noise_agent.time") and timers ("timer", "timer.bf", "timer_agent", "timer_agent.bf"). Each is
// a plain function of the agent index, the term's numbers and the step's time t (frames), so
// every evaluation within one frame gives the same value. Host-free.
//
// - noise.id: seededRandom(agent, x + 11.71), in [0, 1).
// - noise.time: a new stable level each time t x rate passes a whole number; noise_agent.time
//   the same with a sequence of levels of its own per agent.
// - timers: d = rate x 0.04167 x (t + offset), the agent timers at between half and the whole
//   rate (drawn per agent); the value is the fraction of d (a saw rising over 24 / rate frames),
//   or with ping-pong the fraction in even cycles and 1 minus it in odd ones. The whole part is
//   truncated toward zero, so before the offset the saw gives values in (-1, 0] and the ping-pong
//   values up to 2.

#include <cstddef>

namespace throng {

/// Frames to seconds at 24 frames a second, as the timers count.
constexpr double kTimerSecondsPerFrame = 0.04167;

/// "noise.id" (x = 0) and "noise.id(x)".
float noiseIdValue(size_t agent, float x);
/// "noise.time" with seed constant a (0 when absent) and rate b (1 when absent).
float noiseTimeValue(float time, float a, float b);
/// "noise_agent.time", as noiseTimeValue with the agent's own constant.
float noiseAgentTimeValue(float time, size_t agent, float a, float b);
/// "timer" and "timer.bf" (pingPong): offset and rate from the term (0 and 1 when absent).
float timerValue(float time, bool pingPong, float offset, float rate);
/// "timer_agent" and "timer_agent.bf".
float agentTimerValue(float time, size_t agent, bool pingPong, float offset, float rate);

}  // namespace throng
