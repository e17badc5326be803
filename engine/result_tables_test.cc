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

}  // namespace
