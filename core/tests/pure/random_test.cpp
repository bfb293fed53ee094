#include "core/Random.h"

#include <win32crt/CrtRandom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using throng::seededRandom;

struct SeededCase {
  std::uint32_t seed;
  float x;
  float unsignedValue;
  float signedValue;
};

// Worked out step by step in single precision, independently of this code.
const SeededCase kSeededCases[] = {
    {0, 17.61647f, 0.46875f, -0.46875f},                // seed 0 stands for 521
    {521, 17.61647f, 0.46875f, -0.46875f},
    {65536, 17.61647f, 0.46875f, -0.46875f},            // only the low 16 bits count
    {1, 17.61647f, 0.524932861328125f, -0.524932861328125f},
    {7, 13.61647f, 0.56866455078125f, -0.56866455078125f},
    {12345, 31.5957f, 0.560546875f, -0.560546875f},
    {65537, 1.0f, 0.6572856903076172f, 0.6572856903076172f},  // odd hundredths stay positive
    {10000, 3.3f, 0.0f, -0.0f},                         // the modulo gives 0, not 521
    {20000, 3.3f, 0.0f, -0.0f},
    {3, 2.5f, 0.689727783203125f, -0.689727783203125f},
    {3, -2.5f, 0.689727783203125f, -0.689727783203125f},  // |x| is used
    {42, 123456.0f, 0.3125f, 0.3125f},                  // x shrinks by tenths below 10000
    {9999, 0.001f, 0.7514028549194336f, 0.7514028549194336f},
};

TEST(SeededRandom, GoldenValues) {
  for (const SeededCase& c : kSeededCases) {
    EXPECT_EQ(seededRandom(c.seed, c.x, false), c.unsignedValue) << c.seed << " " << c.x;
    EXPECT_EQ(seededRandom(c.seed, c.x, true), c.signedValue) << c.seed << " " << c.x;
  }
  EXPECT_TRUE(std::signbit(seededRandom(10000, 3.3f, true)));
}

TEST(SeededRandom, ZeroAndNonFiniteConstantsGiveZero) {
  for (std::uint32_t seed : {0u, 1u, 2u, 777u, 65535u}) {
    EXPECT_EQ(seededRandom(seed, 0.0f, false), 0.0f);
    EXPECT_EQ(seededRandom(seed, std::numeric_limits<float>::infinity(), false), 0.0f);
    EXPECT_EQ(seededRandom(seed, std::numeric_limits<float>::quiet_NaN(), false), 0.0f);
  }
}

TEST(SeededRandom, StaysInItsRangeForEverySeed) {
  for (std::uint32_t seed = 0; seed < 70000; seed += 7) {
    const float u = seededRandom(seed, 13.537f, false);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const float s = seededRandom(seed, 13.537f, true);
    ASSERT_GT(s, -1.0f);
    ASSERT_LT(s, 1.0f);
    ASSERT_EQ(std::fabs(s), u);
  }
}

TEST(SeededRandomInRange, SwapsTheCallersBoundsAndScales) {
  float lo = 5.0f, hi = 2.0f;
  const float v = throng::seededRandomInRange(1, 17.61647f, &lo, &hi);
  EXPECT_EQ(lo, 2.0f);
  EXPECT_EQ(hi, 5.0f);
  EXPECT_EQ(v, 2.0f + 0.524932861328125f * 3.0f);
  float same = 4.0f, same2 = 4.0f;
  EXPECT_EQ(throng::seededRandomInRange(9, 1.5f, &same, &same2), 4.0f);
}

TEST(RandomInRange, FollowsTheRunTimeGenerator) {
  // After seeding with 1 the generator gives 41, 18467, 6334: k = 42, 68, 35.
  throng::crtSrand(1);
  float lo = 0.0f, hi = 10.0f;
  EXPECT_EQ(throng::randomInRange(&lo, &hi), 4.2f);
  EXPECT_EQ(throng::randomInRange(&lo, &hi), 6.8f);
  float rlo = 10.0f, rhi = 0.0f;
  EXPECT_EQ(throng::randomInRange(&rlo, &rhi), 3.5f);
  EXPECT_EQ(rlo, 0.0f);
  EXPECT_EQ(rhi, 10.0f);
}

TEST(RandomInRange, NeverGivesTheMinimumOfAWideRange) {
  throng::crtSrand(99);
  float lo = -1.0f, hi = 1.0f;
  for (int i = 0; i < 1000; ++i) {
    const float v = throng::randomInRange(&lo, &hi);
    ASSERT_GT(v, -1.0f);
    ASSERT_LE(v, 1.0f);
  }
}

struct SortCase {
  std::vector<float> values;
  std::vector<int> partners;
  int lo, hi;
  std::vector<float> sortedValues;
  std::vector<int> sortedPartners;
};

TEST(SortFloatsWithPartners, Table) {
  const SortCase cases[] = {
      {{1, 3, 2}, {10, 30, 20}, 0, 2, {3, 2, 1}, {30, 20, 10}},
      {{1, 3, 2}, {10, 30, 20}, 1, 1, {1, 3, 2}, {10, 30, 20}},  // one element: unchanged
      {{1, 3, 2}, {10, 30, 20}, 2, 0, {1, 3, 2}, {10, 30, 20}},  // empty range
      {{5, 1, 2, 9}, {0, 1, 2, 3}, 1, 3, {5, 9, 2, 1}, {0, 3, 2, 1}},  // only the range moves
      {{53.1f, 53.8f, 53.00001f, 51, 59}, {0, 1, 2, 3, 4}, 0, 4, {59, 53.8f, 53.1f, 53.00001f, 51}, {4, 1, 0, 2, 3}},
  };
  for (const SortCase& c : cases) {
    std::vector<float> values = c.values;
    std::vector<int> partners = c.partners;
    throng::sortFloatsWithPartners(values, partners, c.lo, c.hi);
    EXPECT_EQ(values, c.sortedValues);
    EXPECT_EQ(partners, c.sortedPartners);
  }
}

TEST(SortFloatsWithPartners, LargeInputsKeepEveryPair) {
  // Sorted, reversed, constant and scattered inputs of a size where a deep recursion would show.
  const int n = 5000;
  std::vector<std::vector<float>> inputs(4, std::vector<float>(n));
  for (int i = 0; i < n; ++i) {
    inputs[0][i] = static_cast<float>(i);
    inputs[1][i] = static_cast<float>(n - i);
    inputs[2][i] = 7.0f;
    inputs[3][i] = static_cast<float>((i * 7919) % 1000) * 0.5f;
  }
  for (const std::vector<float>& input : inputs) {
    std::vector<float> values = input;
    std::vector<int> partners(n);
    std::iota(partners.begin(), partners.end(), 0);
    throng::sortFloatsWithPartners(values.data(), partners.data(), 0, n - 1);
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
    for (int i = 0; i < n; ++i) ASSERT_EQ(values[i], input[partners[i]]);
    std::sort(partners.begin(), partners.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(partners[i], i);
  }
}

}  // namespace
