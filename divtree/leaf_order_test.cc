#include "leaf_order.h"

#include <gtest/gtest.h>

#include "pair_list.h"
#include "result_tables.h"

namespace {

path_table rows_of(const std::vector<std::pair<int32_t, int32_t>>& rows) {
  path_table table;
  table.count = static_cast<int32_t>(rows.size());
  for (const auto& [representative, link] : rows) {
    table.representative.push_back(representative);
    table.link.push_back(link);
    table.distance.push_back(1.0);
    table.cumulated.push_back(1.0);
  }
  return table;
}

TEST(build_leaf_order, hand_worked_paths) {
  struct example {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> rows;  // representative, link
    std::vector<int32_t> leaves;
  };
  const example examples[] = {
      {"two elements", {{0, 1}}, {0, 1}},
      // The root splits into 1 and 2, then the left leaf 1 into 1 and 0.
      {"three elements", {{1, 0}, {1, 2}}, {1, 0, 2}},
      // 2 is linked to the right-hand leaf 3 and lands on its left.
      {"four elements", {{1, 0}, {3, 2}, {1, 3}}, {1, 0, 2, 3}},
      // Left-hand 2 takes 4 on its right, then right-hand 4 takes 1 on its
      // left, then 2 takes 0 between itself and 1.
      {"five elements", {{2, 0}, {4, 1}, {2, 4}, {2, 3}}, {2, 0, 1, 4, 3}},
  };
  for (const example& e : examples) {
    EXPECT_EQ(leaf_order(rows_of(e.rows)), e.leaves) << e.name;
  }
}

TEST(build_leaf_order, never_more_entries_than_elements) {
  // A table that holds no path (element 0 in every row) splits every leaf
  // of 0 at every row; the order still has exactly n entries.
  for (int32_t n = 2; n <= 8; ++n) {
    const path_table zero_filled = rows_of(std::vector<std::pair<int32_t, int32_t>>(
        static_cast<size_t>(n - 1), std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(leaf_order(zero_filled), std::vector<int32_t>(static_cast<size_t>(n), 0))
        << "n " << n;
  }
}

}  // namespace
