/*
 * Checks the within loss against hand-computed means, then the score columns built from four rows
 * whose between and within losses are round numbers. Column names are compared as an ordered list,
 * because their order is part of the result, while values are looked up by name. The later tests
 * start from the same four rows and change one aspect each: the F_ST, a tie, an interval or
 * replicate points.
 */
#include "conservation_scores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Means of 0.5: each element moves the mean of the other three by a round
// share of it.
const std::vector<double> he = {0.65, 0.35, 0.575, 0.425};

// The cases cover a gain, a loss, nothing removed and pairs. Elements 0 and 1 together average
// 0.5, the full mean, so removing both changes nothing; 0 and 2 sum to 1.225, giving 100 (1.225 -
// 1) / (2 * 0.5) = 22.5.
TEST(within_percent, is_what_the_mean_loses_in_percent_of_it) {
  struct row {
    std::vector<int32_t> removed;
    double percent;
  };
  const row rows[] = {
      {{0}, 10.0},   // the rest's mean 0.45
      {{1}, -10.0},  // 0.55: a low value leaves a higher mean
      {{2}, 5.0},   {{3}, -5.0}, {{0, 1}, 0.0}, {{0, 2}, 22.5},  // the rest's mean 0.3875
      {{}, 0.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.removed.size() << " removed, " << r.percent);
    EXPECT_NEAR(within_percent(he, r.removed), r.percent, 1e-12);
    // The scale of the values cancels.
    std::vector<double> scaled;
    // A common factor multiplies the numerator and the denominator alike, so the percent must stay
    // the same.
    for (const double h : he) scaled.push_back(h * 12.0);
    EXPECT_NEAR(within_percent(scaled, r.removed), r.percent, 1e-12);
  }
}

// Removing one element i gives 100 (value - mean) / ((n - 1) mean), and deviations from the mean
// add up to zero. One value is 0.0, which is allowed as long as the sum is positive.
TEST(within_percent, sums_to_zero_over_the_elements) {
  const std::vector<double> values = {0.71, 0.58, 0.66, 0.0, 0.74, 0.61, 0.69, 0.55};
  double sum = 0.0;
  for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i) {
    sum += within_percent(values, {i});
  }
  EXPECT_NEAR(sum, 0.0, 1e-12);
}

// The map drops the column order, which is why `names_of` is checked separately. Looking up an
// absent name yields an empty vector, which `expect_near` rejects by its size.
std::map<std::string, std::vector<double>> by_name(const std::vector<score_column>& columns) {
  std::map<std::string, std::vector<double>> out;
  for (const score_column& c : columns) out[c.name] = c.values;
  return out;
}

std::vector<std::string> names_of(const std::vector<score_column>& columns) {
  std::vector<std::string> names;
  for (const score_column& c : columns) names.push_back(c.name);
  return names;
}

// The size assertion returns from this helper before the loop could read past the end of `want`.
void expect_near(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "row " << k;
}

// The within losses are those of removing each element of `he` alone. Each between loss is exact,
// so both ends are equal.
combined_inputs four_elements(std::optional<double> fst) {
  combined_inputs in;
  for (const double b : {40.0, 20.0, 30.0, 10.0}) in.between.push_back({b, b, true});
  in.within = {10.0, -10.0, 5.0, -5.0};
  in.fst = fst;
  return in;
}

TEST(combined_score_columns, combines_the_two_halves_by_hand) {
  const std::vector<score_column> columns = combined_score_columns(four_elements(0.25));
  EXPECT_EQ(names_of(columns),
            (std::vector<std::string>{"between_percent", "within_percent", "aggregate_percent",
                                      "five_to_one_percent", "rank_between", "rank_aggregate",
                                      "rank_five_to_one"}));
  auto c = by_name(columns);
  expect_near(c["between_percent"], {40, 20, 30, 10});
  expect_near(c["within_percent"], {10, -10, 5, -5});
  // Row 1 is 0.25 * 20 + 0.75 * (-10) = -2.5 and row 3 is 2.5 - 3.75 = -1.25, so the aggregate
  // ranks row 3 ahead of row 1 although its between loss is smaller.
  expect_near(c["aggregate_percent"], {17.5, -2.5, 11.25, -1.25});
  expect_near(c["five_to_one_percent"], {35, 15, 155.0 / 6, 7.5});
  expect_near(c["rank_between"], {1, 3, 2, 4});
  expect_near(c["rank_aggregate"], {1, 4, 2, 3});
  expect_near(c["rank_five_to_one"], {1, 3, 2, 4});
  // `rfind` from position 0 is a prefix test: the flag must be set on the rank columns and on no
  // other.
  for (const score_column& column : columns)
    EXPECT_EQ(column.rank, column.name.rfind("rank_", 0) == 0);

  // Without F_ST, no aggregate.
  EXPECT_EQ(names_of(combined_score_columns(four_elements(std::nullopt))),
            (std::vector<std::string>{"between_percent", "within_percent", "five_to_one_percent",
                                      "rank_between", "rank_five_to_one"}));
}

// With a weight of exactly 1 or 0 the other half adds zero, so the doubles can be compared for
// equality.
TEST(combined_score_columns, an_fst_of_one_or_zero_gives_one_half_alone) {
  auto all = by_name(combined_score_columns(four_elements(1.0)));
  EXPECT_EQ(all["aggregate_percent"], all["between_percent"]);
  EXPECT_EQ(all["rank_aggregate"], all["rank_between"]);
  auto none = by_name(combined_score_columns(four_elements(0.0)));
  EXPECT_EQ(none["aggregate_percent"], none["within_percent"]);
  expect_near(none["rank_aggregate"], {1, 4, 2, 3});
}

TEST(combined_score_columns, ties_share_the_best_rank) {
  combined_inputs in = four_elements(std::nullopt);
  // Both halves are copied, so that rows 0 and 2 tie in the five-to-one score as well. They share
  // rank 1, and the next row gets 3, not 2.
  in.between[2] = in.between[0];
  in.within[2] = in.within[0];
  auto c = by_name(combined_score_columns(in));
  expect_near(c["rank_between"], {1, 3, 1, 4});
  expect_near(c["rank_five_to_one"], {1, 3, 1, 4});
}

TEST(combined_score_columns, an_interval_of_the_loss_gives_both_ends_and_ranks_by_the_middle) {
  combined_inputs in = four_elements(0.5);
  in.between[1] = {15.0, 45.0, false};  // middle 30: above the 30 of row 2 once within counts
  const std::vector<score_column> columns = combined_score_columns(in);
  EXPECT_EQ(names_of(columns),
            (std::vector<std::string>{
                "between_percent_low", "between_percent_high", "within_percent",
                "aggregate_percent_low", "aggregate_percent_high", "five_to_one_percent_low",
                "five_to_one_percent_high", "rank_between", "rank_aggregate", "rank_five_to_one"}));
  auto c = by_name(columns);
  expect_near(c["between_percent_low"], {40, 15, 30, 10});
  expect_near(c["between_percent_high"], {40, 45, 30, 10});
  // Row 1 runs from 7.5 - 5 = 2.5 to 22.5 - 5 = 17.5; the exact rows show the same value at both
  // ends. Its high end equals the 17.5 of row 2, yet it ranks behind, since its middle is 10.
  expect_near(c["aggregate_percent_low"], {25, 2.5, 17.5, 2.5});
  expect_near(c["aggregate_percent_high"], {25, 17.5, 17.5, 2.5});
  expect_near(c["five_to_one_percent_low"], {35, 65.0 / 6, 25.0 + 5.0 / 6, 7.5});
  expect_near(c["five_to_one_percent_high"], {35, 215.0 / 6, 25.0 + 5.0 / 6, 7.5});
  expect_near(c["rank_between"], {1, 2, 2, 4});      // 40, 30, 30, 10
  expect_near(c["rank_aggregate"], {1, 3, 2, 4});    // 25, 10, 17.5, 2.5
  expect_near(c["rank_five_to_one"], {1, 3, 2, 4});  // 35, 23.33, 25.83, 7.5
}

TEST(combined_score_columns, replicates_give_each_score_its_points) {
  combined_inputs in = four_elements(0.5);
  in.replicated = true;
  // `low` holds the 2.5 % point and `high` the 97.5 % point of the between loss. The within loss
  // has no points of its own and enters both unchanged.
  in.between_points = {{36, 44, true}, {18, 22, true}, {24, 36, true}, {6, 14, true}};
  const std::vector<score_column> columns = combined_score_columns(in);
  EXPECT_EQ(names_of(columns),
            (std::vector<std::string>{
                "between_percent", "between_percent_q025", "between_percent_q975", "within_percent",
                "aggregate_percent", "aggregate_percent_q025", "aggregate_percent_q975",
                "five_to_one_percent", "five_to_one_percent_q025", "five_to_one_percent_q975",
                "rank_between", "rank_aggregate", "rank_five_to_one"}));
  auto c = by_name(columns);
  expect_near(c["between_percent_q025"], {36, 18, 24, 6});
  // Row 0 is 0.5 * 44 + 0.5 * 10 = 27, and the five-to-one score at its lower point is (5 * 36 +
  // 10) / 6 = 190 / 6.
  expect_near(c["aggregate_percent_q975"], {27, 6, 20.5, 4.5});
  expect_near(c["five_to_one_percent_q025"], {190.0 / 6, 80.0 / 6, 125.0 / 6, 25.0 / 6});
  // Too few replicates done: the columns stay, without values.
  in.between_points.clear();
  auto unknown = by_name(combined_score_columns(in));
  for (const double v : unknown["aggregate_percent_q025"]) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
