/*
 * Runs combineRates over a table of cases; the result is a mean of the values weighted by their
 * strengths, in which a default rate of 1 takes part with weight 1 minus the greatest strength.
 */
#include "agent/ActionRate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RateCase {
  const char* what;
  std::vector<float> values;
  std::vector<float> strengths;
  float rate;
};

class CombineRates : public ::testing::TestWithParam<RateCase> {};

// Only one length is passed on, so both arrays must have it.
TEST_P(CombineRates, GivesTheWeightedMeanWithTheDefaultRate) {
  const RateCase& c = GetParam();
  ASSERT_EQ(c.values.size(), c.strengths.size());
  EXPECT_FLOAT_EQ(throng::combineRates(c.values.data(), c.strengths.data(), c.values.size()), c.rate);
}

// For 3 and 1 at strengths 0.5 and 0.25 the default weighs 0.5: (1.5 + 0.25 + 0.5) / 1.25 = 1.8.
// In the last case the weights sum to 0.5 - 2 + 0.5 = -1, and the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombineRates,
    ::testing::Values(RateCase{"no output", {}, {}, 1.0f},
                      RateCase{"one full output gives its value", {2.0f}, {1.0f}, 2.0f},
                      RateCase{"a half output is pulled halfway to 1", {2.0f}, {0.5f}, 1.5f},
                      RateCase{"two full outputs average", {2.0f, 4.0f}, {1.0f, 1.0f}, 3.0f},
                      RateCase{"the default takes 1 minus the strongest", {3.0f, 1.0f}, {0.5f, 0.25f}, 1.8f},
                      RateCase{"an output of strength 0 leaves the default", {5.0f}, {0.0f}, 1.0f},
                      RateCase{"no weight left gives 0", {2.0f, 2.0f}, {0.5f, -2.0f}, 0.0f}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
