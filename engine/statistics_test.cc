#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each value worked by hand from h = (n - 1) p, as R's quantile(x, p) gives it.
TEST(quantile, interpolates_between_the_order_statistics) {
  struct quantile_case {
    std::vector<double> values;
    double p;
    double expected;
  };
  const quantile_case cases[] = {
      {{1, 2, 3, 4}, 0.025, 1.075},  // h = 0.075
      {{1, 2, 3, 4}, 0.975, 3.925},  // h = 2.925
      {{4, 1, 3, 2}, 0.5, 2.5},      // unsorted: h = 1.5
      {{3, 1, 2}, 0.5, 2},
      {{1, 2, 3, 4, 5}, 0.05, 1.2},
      {{1, 2, 3, 4, 5}, 0.95, 4.8},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.025, 1.225},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.975, 9.775},
      {{10, 0}, 0.025, 0.25},
      {{10, 0}, 0.975, 9.75},
      {{4, 0}, 1.0, 4},
      {{4, 0}, 0.0, 0},
      {{5, -1, 7}, 0.0, -1},
      {{5, -1, 7}, 1.0, 7},
      {{2, 2, 2, 2}, 0.975, 2},
      {{3.5}, 0.025, 3.5},
      {{7}, 0.95, 7},
  };
  for (const quantile_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values, p = " << c.p);
    EXPECT_NEAR(quantile(c.values, c.p), c.expected, 1e-12);
  }
  // The top value itself, no inf - inf.
  EXPECT_EQ(quantile({1, HUGE_VAL}, 1.0), HUGE_VAL);
  // No value, or one that is no number (a percentage of a zero V(S)).
  EXPECT_TRUE(std::isnan(quantile({}, 0.5)));
  EXPECT_TRUE(std::isnan(quantile({1, NAN, 3}, 0.5)));
  EXPECT_TRUE(std::isnan(quantile({NAN}, 1.0)));
  // -0 alone comes out as the interpolation gives it between equal values.
  EXPECT_FALSE(std::signbit(quantile({-0.0}, 0.95)));
  EXPECT_FALSE(std::signbit(quantile({-0.0, -0.0}, 0.5)));
}

TEST(running_moments, mean_deviation_and_standard_error) {
  struct moments_case {
    std::vector<double> values;
    double mean;
    double deviation;  // over n - 1
  };
  const moments_case cases[] = {
      {{4, 1, 3, 2}, 2.5, std::sqrt(5.0 / 3.0)},    // squares 2.25 + 0.25 + 0.25 + 2.25
      {{1e9 + 1, 1e9 + 2, 1e9 + 3}, 1e9 + 2, 1.0},  // far from zero, no cancellation
      {{0.7, 0.7, 0.7}, 0.7, 0.0},                  // equal values: exactly that value
      {{-2.5}, -2.5, 0.0},                          // one value: no deviation
      {{}, 0.0, 0.0},
  };
  for (const moments_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values");
    running_moments m;
    for (const double v : c.values) m.add(v);
    EXPECT_EQ(m.count(), c.values.size());
    if (c.deviation == 0.0) {
      EXPECT_EQ(m.mean(), c.mean);
      EXPECT_EQ(m.deviation(), 0.0);
    } else {
      EXPECT_DOUBLE_EQ(m.mean(), c.mean);
      EXPECT_DOUBLE_EQ(m.deviation(), c.deviation);
      EXPECT_DOUBLE_EQ(m.error(), c.deviation / std::sqrt(static_cast<double>(c.values.size())));
    }
  }
}

// The two orders by value, on the same values: ties share a rank, or keep
// their item order in a listing.
TEST(orders_by_value, ranks_share_ties_and_a_listing_keeps_item_order) {
  struct order_case {
    std::vector<double> values;
    std::vector<int32_t> ranks;
    std::vector<int32_t> listing;
  };
  const order_case cases[] = {
      {{3, 1, 2}, {1, 3, 2}, {0, 2, 1}},
      {{3, 1, 3, 2}, {1, 4, 1, 3}, {0, 2, 3, 1}},
      {{1, 2, 2, 2, 0}, {4, 1, 1, 1, 5}, {1, 2, 3, 0, 4}},
      {{-1, -1}, {1, 1}, {0, 1}},
      {{0.0, -0.0}, {1, 1}, {0, 1}},  // equal values, whatever the sign of zero
      {{5}, {1}, {0}},
      {{}, {}, {}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.values.size() << " values");
    EXPECT_EQ(ranks_sharing_ties(c.values), c.ranks);
    EXPECT_EQ(listing_order(c.values), c.listing);
  }
}

}  // namespace
