#include "result_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reference.h"

namespace {

TEST(fill_contribution_row, divides_before_it_multiplies) {
  contribution_table table;
  size_contribution_table(table, 3);
  fill_contribution_row(table, 1, 7, 3.0, 1.0);
  EXPECT_EQ(table.index[1], 7);
  EXPECT_TRUE(same_bits(table.v_without[1], 1.0));
  EXPECT_TRUE(same_bits(table.dv[1], 2.0));
  // 2 / 3 * 100 and 2 * 100 / 3 differ in the last bit.
  EXPECT_TRUE(same_bits(table.dv_percent[1], 66.66666666666666));
  EXPECT_FALSE(same_bits(table.dv_percent[1], 2.0 * 100.0 / 3.0));
  // The other rows stay as they were.
  EXPECT_EQ(table.index[0], 0);
  EXPECT_TRUE(same_bits(table.dv[2], 0.0));

  // A set of diversity 0 gives the quotient's nan or infinity, unchanged.
  fill_contribution_row(table, 0, 0, 0.0, 0.0);
  EXPECT_TRUE(std::isnan(table.dv_percent[0]));
  fill_contribution_row(table, 2, 2, 0.0, -1.0);
  EXPECT_TRUE(std::isinf(table.dv_percent[2]) && table.dv_percent[2] > 0);
}

// Each figure of a row from intervals holds the figure of every pair of
// values within them.
TEST(fill_contribution_bounds, holds_the_figures_of_every_value_between_the_ends) {
  struct bounds_case {
    value_interval v_set;
    value_interval v_without;
  };
  const bounds_case cases[] = {
      {{10.0, 12.0, false}, {7.0, 8.0, false}},
      {{10.0, 10.0, true}, {7.0, 9.5, false}},
      {{-4.0, -2.0, false}, {-9.0, -3.0, false}},
      {{3.0, 5.0, false}, {4.0, 6.0, false}},
  };
  for (const bounds_case& c : cases) {
    contribution_table table;
    size_contribution_table(table, 2);
    fill_contribution_bounds(table, 1, 4, c.v_set, c.v_without);
    ASSERT_EQ(table.bounded.size(), 2u);
    EXPECT_EQ(table.bounded[0], 0);
    EXPECT_EQ(table.bounded[1], 1);
    for (const double v : {c.v_set.low, (c.v_set.low + c.v_set.high) / 2, c.v_set.high}) {
      for (const double w : {c.v_without.low, c.v_without.high}) {
        contribution_table exact;
        size_contribution_table(exact, 1);
        fill_contribution_row(exact, 0, 4, v, w);
        EXPECT_LE(table.dv[1], exact.dv[0]);
        EXPECT_GE(table.dv_high[1], exact.dv[0]);
        EXPECT_LE(table.dv_percent[1], exact.dv_percent[0]);
        EXPECT_GE(table.dv_percent_high[1], exact.dv_percent[0]);
      }
    }
  }
  // Exact values give the exact row.
  contribution_table table;
  size_contribution_table(table, 1);
  fill_contribution_bounds(table, 0, 0, {3.0, 3.0, true}, {1.0, 1.0, true});
  EXPECT_TRUE(table.bounded.empty());
  EXPECT_TRUE(same_bits(table.dv_percent[0], 66.66666666666666));
}

}  // namespace
