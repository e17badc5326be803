/*
 * Checks the summary functions on inputs small enough to work by hand. Interpolated results are
 * compared within a tolerance, since their products round, while ranks and the figures of equal
 * values must match exactly.
 */
#include "replicate_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each value worked by hand from h = (n - 1) p, as R's quantile(x, p) gives it.
TEST(percentile, interpolates_between_the_order_statistics) {
  struct quantile_case {
    std::vector<double> values;
    double p;
    double expected;
  };
  const quantile_case cases[] = {
      {{1, 2, 3, 4}, 0.025, 1.075},  // h = 0.075
      {{1, 2, 3, 4}, 0.975, 3.925},  // h = 2.925
      {{4, 1, 3, 2}, 0.5, 2.5},      // unsorted: h = 1.5
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.025, 1.225},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.975, 9.775},
      {{10, 0}, 0.025, 0.25},
      {{10, 0}, 0.975, 9.75},
      {{5, -1, 7}, 0.0, -1},
      {{5, -1, 7}, 1.0, 7},
      {{2, 2, 2, 2}, 0.975, 2},
      {{3.5}, 0.025, 3.5},
  };
  // The two-value cases show the interpolation plainly: 10, 0 sorts to 0, 10, and p = 0.025 gives
  // h = 0.025, so 0 + 0.025 * 10 = 0.25. p = 1 and the single value take the branch that returns
  // the last value.
  for (const quantile_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values, p = " << c.p);
    EXPECT_NEAR(percentile(c.values, c.p), c.expected, 1e-12);
  }
  EXPECT_TRUE(std::isnan(percentile({1, NAN, 3}, 0.5)));
}

TEST(summarize, gives_mean_sd_over_r_minus_one_and_the_interval) {
  // Differences from the first value, 4, are 0, -3, -1 and -2; their sum is -6, and the mean 4 - 6
  // / 4 = 2.5.
  const value_summary s = summarize({4, 1, 3, 2});
  EXPECT_DOUBLE_EQ(s.mean, 2.5);
  EXPECT_DOUBLE_EQ(s.sd, std::sqrt(5.0 / 3.0));  // squares 2.25 + 0.25 + 0.25 + 2.25
  EXPECT_NEAR(s.low, 1.075, 1e-12);
  EXPECT_NEAR(s.high, 3.925, 1e-12);
  // 0.7 has no exact binary form, so a plain sum could round; the differences are all zero, which
  // is why exact equality can be asked for.
  const value_summary same = summarize({0.7, 0.7, 0.7});
  EXPECT_EQ(same.sd, 0.0);
  EXPECT_EQ(same.low, 0.7);
  EXPECT_EQ(same.high, 0.7);
}

TEST(ranks_largest_first, tied_items_share_the_best_rank) {
  struct rank_case {
    std::vector<double> values;
    std::vector<int32_t> ranks;
  };
  // In the third case three items are larger than the 1, so it ranks 4, and the 0 after it ranks
  // 5.
  const rank_case cases[] = {
      {{3, 1, 2}, {1, 3, 2}},
      {{3, 1, 3, 2}, {1, 4, 1, 3}},
      {{1, 2, 2, 2, 0}, {4, 1, 1, 1, 5}},
      {{-1, -1}, {1, 1}},
      {{5}, {1}},
  };
  for (const rank_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values");
    EXPECT_EQ(ranks_largest_first(c.values), c.ranks);
  }
}

TEST(summarize_ranks, best_worst_and_interval_per_item) {
  // Four replicates of two items that swap places in one.
  const std::vector<rank_summary> s = summarize_ranks({{1, 2}, {1, 2}, {2, 1}, {1, 2}});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].best, 1);
  EXPECT_EQ(s[0].worst, 2);
  EXPECT_DOUBLE_EQ(s[0].low, 1.0);
  EXPECT_NEAR(s[0].high, 1.925, 1e-12);  // sorted 1 1 1 2, h = 2.925
  // The second item's ranks sort to 1 2 2 2: h = 0.075 gives 1 + 0.075 * 1, while the upper point
  // falls between two equal ranks.
  EXPECT_NEAR(s[1].low, 1.075, 1e-12);
  EXPECT_DOUBLE_EQ(s[1].high, 2.0);
}

}  // namespace
