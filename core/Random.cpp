#include "core/Random.h"

#include <win32crt/CrtRandom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace throng {

float seededRandom(std::uint32_t seed, float x, bool isSigned) {
  // The 521 rule looks at the 16-bit seed before the modulo, so 10000 and 20000 give s = 0.
  std::uint32_t s = seed & 0xFFFFu;
  s = s == 0 ? 521u : s % 10000u;
  // An infinite constant would never shrink below the limit below.
  if (!std::isfinite(x)) return 0.0f;
  if (x < 0.0f) x = -x;
  static const float kFactors[5] = {1.11f, 1.22f, 1.33f, 1.44f, 1.55f};
  x = x * kFactors[s % 5u];
  while (x > 10000.0f) x = x * 0.1f;
  const float d = std::sqrt(static_cast<float>(s)) * (x * 17.751873f);
  // d is at most 100 * 1.8e5, so the truncation fits in 32 bits.
  const float r = d - static_cast<float>(static_cast<std::int32_t>(d));
  if (!isSigned) return r;
  const std::int32_t k = static_cast<std::int32_t>(r * 100.0f);
  return k % 2 == 0 ? -r : r;
}

float seededRandomInRange(std::uint32_t seed, float x, float* min, float* max) {
  if (*min >= *max) std::swap(*min, *max);
  const float r = seededRandom(seed, x, false);
  return *min + r * std::fabs(*max - *min);
}

float randomInRange(float* min, float* max) {
  if (*min >= *max) std::swap(*min, *max);
  const float k = static_cast<float>(crtRand() % 100 + 1);
  return *min + std::fabs(*max - *min) * k / 100.0f;
}

namespace {

/// Hoare partition around values[lo], greater values to the front; returns j with every value of
/// [lo, j] >= every value of [j + 1, hi].
int partitionDescending(float* values, int* partners, int lo, int hi) {
  const float pivot = values[lo];
  int i = lo - 1;
  int j = hi + 1;
  for (;;) {
    do --j;
    while (values[j] < pivot);
    do ++i;
    while (values[i] > pivot);
    if (i >= j) return j;
    std::swap(values[i], values[j]);
    std::swap(partners[i], partners[j]);
  }
}

}  // namespace

void sortFloatsWithPartners(float* values, int* partners, int lo, int hi) {
  // The two halves of a partition are independent, so sorting the smaller one first by recursion
  // and the larger one in the loop gives the same arrays as any other order, with a stack depth
  // of log n even on already sorted input.
  while (lo < hi) {
    const int j = partitionDescending(values, partners, lo, hi);
    if (j - lo < hi - j - 1) {
      sortFloatsWithPartners(values, partners, lo, j);
      lo = j + 1;
    } else {
      sortFloatsWithPartners(values, partners, j + 1, hi);
      hi = j;
    }
  }
}

void sortFloatsWithPartners(std::vector<float>& values, std::vector<int>& partners, int lo, int hi) {
  const int last = static_cast<int>(std::min(values.size(), partners.size())) - 1;
  lo = std::max(lo, 0);
  hi = std::min(hi, last);
  if (lo < hi) sortFloatsWithPartners(values.data(), partners.data(), lo, hi);
}

}  // namespace throng
