#include "replicate_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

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

// A replicate's table of losses and percentages, the intervals as a
// stopped calculation leaves them: lower ends in the arrays, upper ends in
// the `_high` ones of the rows marked bounded.
contribution_table replicate_table(const std::vector<value_interval>& loss,
                                   const std::vector<value_interval>& percent) {
  contribution_table t;
  size_contribution_table(t, static_cast<int32_t>(loss.size()));
  for (size_t k = 0; k < loss.size(); ++k) {
    t.dv[k] = loss[k].low;
    t.dv_percent[k] = percent[k].low;
    if (loss[k].exact) continue;
    t.bounded.resize(loss.size(), 0);
    t.dv_high.resize(loss.size(), 0.0);
    t.dv_percent_high.resize(loss.size(), 0.0);
    t.bounded[k] = 1;
    t.dv_high[k] = loss[k].high;
    t.dv_percent_high[k] = percent[k].high;
  }
  return t;
}

value_interval exact(double v) { return {v, v, true}; }
value_interval between(double low, double high) { return {low, high, false}; }

// Four replicates of A and B; A known only between two ends in two of
// them, where its middle ranks it below B in the first and above in the
// second (its lower ends would rank it below in both, its upper ends above).
TEST(summarize_contributions, intervals_enter_by_both_ends_and_by_their_middles) {
  contribution_table main;
  size_contribution_table(main, 2);
  main.dv = {2, 1};
  const std::vector<contribution_table> replicates = {
      replicate_table({between(0, 5), exact(3)}, {between(0, 50), exact(30)}),
      replicate_table({between(1, 5), exact(2)}, {between(10, 50), exact(20)}),
      replicate_table({exact(4), exact(1)}, {exact(40), exact(10)}),
      replicate_table({exact(3), exact(2)}, {exact(30), exact(20)}),
  };
  const contribution_summary s = summarize_contributions(
      main, replicates, {between(10, 12), exact(11), between(9, 13), exact(10)});
  EXPECT_TRUE(s.partial());
  // V(S): lows 10 11 9 10, highs 12 11 13 10, middles 11 11 11 10.
  EXPECT_EQ(s.v_set.proven, 2u);
  EXPECT_DOUBLE_EQ(s.v_set.lower.mean, 10.0);
  EXPECT_DOUBLE_EQ(s.v_set.upper.mean, 11.5);
  EXPECT_DOUBLE_EQ(s.v_set.lower.sd, 0.5);
  EXPECT_DOUBLE_EQ(s.v_set.upper.sd, 0.5);
  // A: lows 0 1 4 3, highs 5 5 4 3, middles 2.5 3 4 3.
  const interval_summary& a = s.loss[0];
  EXPECT_EQ(a.proven, 2u);
  EXPECT_DOUBLE_EQ(a.lower.mean, 2.0);
  EXPECT_DOUBLE_EQ(a.upper.mean, 4.25);
  EXPECT_NEAR(a.lower.low, 0.075, 1e-12);  // sorted 0 1 3 4
  EXPECT_NEAR(a.lower.high, 3.925, 1e-12);
  EXPECT_NEAR(a.upper.low, 3.075, 1e-12);  // sorted 3 4 5 5
  EXPECT_DOUBLE_EQ(a.upper.high, 5.0);
  EXPECT_DOUBLE_EQ(a.lower.sd, std::sqrt(1.1875 / 3.0));
  EXPECT_DOUBLE_EQ(a.upper.sd, a.lower.sd);
  EXPECT_DOUBLE_EQ(s.percent[0].lower.mean, 20.0);
  EXPECT_DOUBLE_EQ(s.percent[0].upper.mean, 42.5);
  EXPECT_EQ(s.percent[0].proven, 2u);
  // B, proven in every replicate: the figures of its values, once.
  const value_summary b = summarize({3, 2, 1, 2});
  for (const value_summary& end : {s.loss[1].lower, s.loss[1].upper}) {
    EXPECT_EQ(end.mean, b.mean);
    EXPECT_EQ(end.sd, b.sd);
    EXPECT_EQ(end.low, b.low);
    EXPECT_EQ(end.high, b.high);
  }
  EXPECT_EQ(s.loss[1].proven, 4u);
  // By the middles A ranks 2 1 1 1, B 1 2 2 2.
  EXPECT_EQ(s.rank, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(s.ranks[0].best, 1);
  EXPECT_EQ(s.ranks[0].worst, 2);
  EXPECT_DOUBLE_EQ(s.ranks[0].low, 1.0);
  EXPECT_NEAR(s.ranks[0].high, 1.925, 1e-12);
  EXPECT_NEAR(s.ranks[1].low, 1.075, 1e-12);
  EXPECT_DOUBLE_EQ(s.ranks[1].high, 2.0);
  // The last two replicates alone prove everything: nothing is partial.
  const contribution_summary whole =
      summarize_contributions(main, {replicates[2], replicates[3]}, {exact(11), exact(10)});
  EXPECT_FALSE(whole.partial());
  EXPECT_EQ(whole.v_set.proven, 2u);
  EXPECT_EQ(whole.v_set.lower.mean, whole.v_set.upper.mean);
}

}  // namespace
