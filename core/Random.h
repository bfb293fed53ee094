#pragma once
/// Stable pseudo-random numbers and the descending partner sort. Agents and placed objects draw
/// from seededRandom with a fixed constant per purpose, so that their values repeat from run to run;
/// randomInRange draws from the C run time's generator. Stored caches and placements depend on the
/// exact single-precision arithmetic here.

#include <cstdint>
#include <vector>

namespace throng {

/// A fraction in [0, 1) that depends only on the low 16 bits of `seed` and on |x|; with `isSigned`
/// the fraction is negated for about half the seeds, giving (-1, 0]. A non-finite x gives 0.
float seededRandom(std::uint32_t seed, float x, bool isSigned);

/// A value in [*min, *max). When *min >= *max the caller's two variables are swapped first.
float seededRandomInRange(std::uint32_t seed, float x, float* min, float* max);

/// min + |max - min| * k / 100 with k in 1..100 from crtRand(): never min unless min == max. When
/// *min >= *max the caller's two variables are swapped first. Main thread only: it advances the
/// calling thread's generator.
float randomInRange(float* min, float* max);

/// Reorders values[lo..hi] (inclusive) into descending order and moves partners[i] with values[i].
/// Equal values end in no defined order. An empty or one-element range changes nothing; the range
/// must lie inside both arrays.
void sortFloatsWithPartners(float* values, int* partners, int lo, int hi);
/// The same on whole vectors' ranges; a range outside either vector is clipped to it.
void sortFloatsWithPartners(std::vector<float>& values, std::vector<int>& partners, int lo, int hi);

}  // namespace throng
