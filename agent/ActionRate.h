#pragma once
/// How the playback-rate outputs that the decisions fire for one agent combine into one rate.
/// Host-free.

#include <cstddef>

namespace throng {

/// The strength-weighted mean of `count` rate outputs (value i fired with strength i), in which
/// the default rate 1 takes the weight 1 minus the strongest output: with b the largest strength
/// (-1 when there is none) and W = the sum of the strengths + 1 - b, the rate is
/// (sum of strength x value + 1 - b) / W when W > 0.01, else 0. A single output of strength 1
/// gives its value exactly, weaker outputs are pulled towards 1, and no output gives 1.
float combineRates(const float* values, const float* strengths, size_t count);

}  // namespace throng
