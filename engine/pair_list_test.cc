/*
 * Checks the sorted pair list and the lists derived from it, partly against small matrices worked
 * out by hand and partly against the reference functions. Order matters as much as content, so
 * lists are compared entry by entry, ties included. The random tests use fixed seeds.
 */
#include "pair_list.h"

#include <gtest/gtest.h>

#include "reference.h"

namespace {

// The counts are compared first because the loop indexes both lists up to a.count. A failed ASSERT
// leaves only this helper, so the calling test goes on.
void expect_same_list(const pair_list& a, const pair_list& b) {
  ASSERT_EQ(a.count, b.count);
  for (size_t k = 0; k < static_cast<size_t>(a.count); ++k) {
    ASSERT_EQ(a.first[k], b.first[k]) << "entry " << k;
    ASSERT_EQ(a.second[k], b.second[k]) << "entry " << k;
    ASSERT_TRUE(same_bits(a.distance[k], b.distance[k])) << "entry " << k;
  }
}

TEST(build_pair_list, orders_ties_row_major) {
  // (0,3) and (1,2) share the smallest distance: (0,3) comes first.
  const pair_list list = build_pair_list(matrix_from_upper(4, {5, 6, 1, 1, 7, 8}));
  ASSERT_EQ(list.count, 6);
  EXPECT_EQ(list.first[0], 0);
  EXPECT_EQ(list.second[0], 3);
  EXPECT_EQ(list.first[1], 1);
  EXPECT_EQ(list.second[1], 2);
  // With every distance equal, the position in the row-major sequence alone decides the order.
  const pair_list equal = build_pair_list(matrix_from_upper(4, {2, 2, 2, 2, 2, 2}));
  const int32_t expected[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(equal.first[k], expected[k][0]);
    EXPECT_EQ(equal.second[k], expected[k][1]);
  }
}

TEST(build_pair_list, zeros_and_negatives_sort_first) {
  const pair_list list = build_pair_list(matrix_from_upper(3, {0.5, -1, 0}));
  EXPECT_EQ(list.distance, (std::vector<double>{-1, 0, 0.5}));
}

TEST(build_pair_list, matches_the_tree_sort) {
  std::mt19937_64 random(20261220);
  for (int round = 0; round < 200; ++round) {
    const auto kind = static_cast<matrix_kind>(round % matrix_kind_count);
    // Sizes run from 2 to 31 while the matrix kinds take turns.
    const int32_t n = 2 + round % 30;
    SCOPED_TRACE(std::string(kind_name(kind)) + " n=" + std::to_string(n) +
                 " round=" + std::to_string(round));
    const distance_matrix m = random_matrix(kind, n, random);
    expect_same_list(build_pair_list(m), reference::tree_sorted_pairs(m));
  }
}

TEST(build_pair_list, survives_a_rising_matrix) {
  // Row-major rising distances make the tree one chain as deep as the pairs.
  const int32_t n = 150;
  distance_matrix m;
  m.dimension = n;
  m.values.assign(static_cast<size_t>(n * n), 0.0);
  double d = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // The distances run from 1 to 11175, which is 150 * 149 / 2, one for each pair; entries on and
    // below the diagonal stay 0.
    for (int32_t j = i + 1; j < n; ++j) m.values[static_cast<size_t>(i * n + j)] = d += 1.0;
  }
  expect_same_list(build_pair_list(m), reference::tree_sorted_pairs(m));
}

TEST(drop_element, keeps_the_order_and_the_size) {
  // Only (0,3) has distance 1. Dropping element 1 removes (0,1), (1,2) and (1,3), and the
  // survivors keep their order and their original element numbers.
  const pair_list list = build_pair_list(matrix_from_upper(4, {2, 2, 1, 2, 2, 2}));
  const pair_list without = drop_element(list, 1);
  ASSERT_EQ(without.count, 3);
  const int32_t expected[][2] = {{0, 3}, {0, 2}, {2, 3}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(without.first[k], expected[k][0]);
    EXPECT_EQ(without.second[k], expected[k][1]);
  }
  expect_same_list(without, reference::copy_without(list, 1));
  // One element remains of two, and (1 * 1 - 1) / 2 gives no pairs.
  const pair_list two = build_pair_list(matrix_from_upper(2, {4}));
  EXPECT_EQ(drop_element(two, 0).count, 0);
}

TEST(drop_members, is_the_literal_filter_one_member_after_another) {
  std::mt19937_64 random(20261221);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::integer_ties, 9, random));
  for (const std::vector<int32_t>& members :
       {std::vector<int32_t>{}, {4}, {8, 0}, {3, 7, 1, 5}, {0, 1, 2, 3, 4, 5, 6}}) {
    SCOPED_TRACE(members.size());
    pair_list expected = list;
    // The reference drops one member per pass, while drop_members takes them all in one, so the
    // result must not depend on the order of the members. The empty case expects a plain copy.
    for (const int32_t member : members) expected = reference::copy_without(expected, member);
    expect_same_list(drop_members(list, members), expected);
  }
  // Nothing remains of a set that loses all or more than all of its members.
  EXPECT_EQ(drop_members(list, {0, 1, 2, 3, 4, 5, 6, 7}).count, 0);
  // Ten members against nine elements give -1, which drop_members raises to 0; unraised, (r * r -
  // r) / 2 would promise one pair.
  EXPECT_EQ(drop_members(list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}).count, 0);
}

TEST(element_count, inverts_the_pair_count) {
  for (int64_t m = 1; m < 100000; m += 7) EXPECT_EQ(element_count(m * (m - 1) / 2), m);
  // For m elements 8c + 1 is (2m - 1) squared, here 5999999 squared, which a double still holds
  // exactly, so the root is exact and (5999999 + 1) / 2 gives 3000000. The int64_t factor keeps
  // the product from overflowing int.
  EXPECT_EQ(element_count(int64_t{3000000} * 2999999 / 2), 3000000);
}

TEST(free_pair_list, empties_the_list) {
  pair_list list = build_pair_list(matrix_from_upper(3, {1, 2, 3}));
  free_pair_list(list);
  // The count must fall with the arrays, since loops over a list take their bound from it.
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.first.empty() && list.second.empty() && list.distance.empty());
}

}  // namespace
