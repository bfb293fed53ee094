/*
 * Pins the random sequence and the number conversions to fixed Windows results. The random tests
 * share the main thread's generator state, so each of them seeds it before drawing there, and
 * draws() carries on from wherever the calling thread's sequence stands. The conversion tests keep
 * no state.
 */
#include <win32crt/CrtConvert.h>
#include <win32crt/CrtRandom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

std::vector<int> draws(int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(throng::crtRand());
  return out;
}

TEST(CrtRandom, SeedOneGivesTheWindowsSequence) {
  throng::crtSrand(1);
  EXPECT_EQ(draws(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(CrtRandom, ANewThreadStartsAsIfSeededWithOne) {
  // Move this thread's state away first: the other thread must not see it.
  throng::crtSrand(12345);
  throng::crtRand();
  std::vector<int> fresh;
  // The join ends the thread before `fresh` is read, so the reference it captured is neither raced
  // nor left dangling.
  std::thread([&fresh] { fresh = draws(3); }).join();
  EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334}));
}

TEST(CrtRandom, StaysInTheWindowsRangeAndReachesItsEnds) {
  throng::crtSrand(7);
  // Starting each limit at the opposite end lets the first draw set both.
  int low = throng::kCrtRandMax, high = 0;
  for (int i = 0; i < 200000; ++i) {
    const int v = throng::crtRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, throng::kCrtRandMax);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 32767);
}

TEST(CrtConvert, ShortCastsMatchWindows) {
  struct Case {
    double in;
    int out;
  };
  // 65541 is 65536 + 5 and keeps 5; 1e10 first becomes INT32_MIN, whose low 16 bits are 0.
  const Case cases[] = {
      {7.9, 7},         {-7.9, -7},       {-3.0, -3},       {32767.0, 32767}, {32768.0, -32768},
      {40000.0, -25536}, {65541.0, 5},     {-32769.0, 32767}, {1e10, 0},        {-1e10, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},          {std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(throng::crtToInt16(c.in), c.out) << c.in;
}

TEST(CrtConvert, Int32TruncatesAndMarksOutOfRange) {
  EXPECT_EQ(throng::crtToInt32(2147483647.9), 2147483647);
  EXPECT_EQ(throng::crtToInt32(-2147483648.9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(throng::crtToInt32(2147483648.0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(throng::crtToInt32(-0.99), 0);
  EXPECT_EQ(throng::wrapToInt16(-3), -3);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(throng::wrapToInt16(70000), 4464);
}

}  // namespace
