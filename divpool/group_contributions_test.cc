/*
 * Checks drop_group and group_contributions against independent reference models and against small
 * cases worked out by hand. Random matrices and groups come from fixed seeds, so each test repeats
 * the same cases. Values are compared bit by bit and captured console output is compared too,
 * which makes the order of arithmetic, of coin tosses and of printed lines part of what is tested.
 * The threshold of 31 passed throughout selects the engine: smaller sets are computed exactly, the
 * others estimated.
 */
#include "group_contributions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"
#include "testing/pool_reference.h"

namespace {

// Distinct members of random groups of 0 to `largest` elements of 0..n-1.
group_list random_groups(int32_t n, int32_t count, int32_t largest, std::mt19937_64& random) {
  group_list groups;
  groups.count = count;
  std::vector<int32_t> elements(static_cast<size_t>(n));
  for (int32_t e = 0; e < n; ++e) elements[static_cast<size_t>(e)] = e;
  for (int32_t g = 0; g < count; ++g) {
    // The shuffle permutes all of 0..n-1, so any prefix of it holds distinct elements.
    std::shuffle(elements.begin(), elements.end(), random);
    // Capped at n - 2 so that at least two elements remain and V(S-g) exists. For n = 3 and
    // `largest` = 4 the modulus is min(4, 1) + 1 = 2, giving sizes 0 or 1.
    const auto size =
        static_cast<int32_t>(random() % static_cast<uint64_t>(std::min(largest, n - 2) + 1));
    groups.sizes.push_back(size);
    groups.members.emplace_back(elements.begin(), elements.begin() + size);
  }
  return groups;
}

void expect_same_list(const pair_list& a, const pair_list& b) {
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop below
  // from indexing past the shorter list.
  ASSERT_EQ(a.count, b.count);
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  for (size_t k = 0; k < static_cast<size_t>(a.count); ++k) {
    EXPECT_TRUE(same_bits(a.distance[k], b.distance[k])) << "entry " << k;
  }
}

TEST(drop_group, keeps_the_order_of_what_remains) {
  // Ties everywhere: the kept pairs must stay in their former order.
  distance_matrix matrix;
  matrix.dimension = 5;
  matrix.values.assign(25, 2.0);
  matrix.values[0 * 5 + 4] = 1.0;
  matrix.values[2 * 5 + 3] = 1.0;
  const pair_list list = build_pair_list(matrix);
  // Members are given out of order on purpose. Elements 0, 2 and 4 remain: pair (0,4) at 1.0 comes
  // first, then (0,2) and (2,4), tied at 2.0, in their old order.
  const pair_list kept = drop_group(list, {3, 1}, 2);
  EXPECT_EQ(kept.count, 3);
  EXPECT_EQ(kept.first, (std::vector<int32_t>{0, 0, 2}));
  EXPECT_EQ(kept.second, (std::vector<int32_t>{4, 2, 4}));
  EXPECT_EQ(kept.distance, (std::vector<double>{1.0, 2.0, 2.0}));

  expect_same_list(drop_group(list, {}, 0), list);
  // One remaining element forms no pair, so the list is as empty as when all five are dropped.
  EXPECT_EQ(drop_group(list, {4, 0, 2, 3}, 4).count, 0);
  EXPECT_EQ(drop_group(list, {0, 1, 2, 3, 4}, 5).count, 0);
}

TEST(drop_group, matches_the_literal_filter) {
  std::mt19937_64 random(77);
  // 70 goes past the 64 elements an element_set can hold; dropping members from a list must work
  // there too.
  for (const int32_t n : {3, 8, 25, 70}) {
    const pair_list list = build_pair_list(random_matrix(matrix_kind::integer_ties, n, random));
    const group_list groups = random_groups(n, 6, n, random);
    for (int32_t g = 0; g < groups.count; ++g) {
      SCOPED_TRACE("n " + std::to_string(n) + ", group " + std::to_string(g));
      const auto row = static_cast<size_t>(g);
      expect_same_list(drop_group(list, groups.members[row], groups.sizes[row]),
                       pool_reference::drop_group(list, groups.members[row], groups.sizes[row]));
    }
  }
}

TEST(group_contributions, exact_values_are_those_of_the_plain_recursion) {
  std::mt19937_64 random(3);
  for (int kind = 0; kind < matrix_kind_count; ++kind) {
    for (const int32_t n : {3, 6, 12}) {
      SCOPED_TRACE(std::string(kind_name(static_cast<matrix_kind>(kind))) + ", n " +
                   std::to_string(n));
      const pair_list list =
          build_pair_list(random_matrix(static_cast<matrix_kind>(kind), n, random));
      const group_list groups = random_groups(n, 5, 4, random);
      contribution_table table;
      testing::internal::CaptureStdout();
      // With n at most 12 against a threshold of 31 no random path is drawn, so a simulation count
      // of 0 is enough.
      const std::optional<double> v = group_contributions(list, groups, table, 0, 31);
      const std::string out = testing::internal::GetCapturedStdout();
      ASSERT_TRUE(v.has_value());
      const double expected_v = reference::plain_diversity(list);
      EXPECT_TRUE(same_bits(*v, expected_v));
      ASSERT_EQ(table.count, groups.count);
      // std::to_string prints a double with six decimals, just as %lf does, so the texts can be
      // compared directly.
      std::string expected_out = "Diversity of ensemble: " + std::to_string(expected_v) + "\n";
      for (size_t g = 0; g < static_cast<size_t>(groups.count); ++g) {
        const pair_list reduced =
            pool_reference::drop_group(list, groups.members[g], groups.sizes[g]);
        const double v_without = reference::plain_diversity(reduced);
        EXPECT_EQ(table.index[g], static_cast<int32_t>(g));
        EXPECT_TRUE(same_bits(table.v_without[g], v_without)) << "group " << g;
        const double dv = expected_v - v_without;
        EXPECT_TRUE(same_bits(table.dv[g], dv));
        // Divide first, then multiply by 100: another order could round differently and fail the
        // bitwise comparison.
        const double percent = dv / expected_v * 100.0;
        // When V(S) and the loss are both zero the percentage is 0/0. Two NaNs need not have the
        // same bits, so being NaN on both sides is accepted.
        EXPECT_TRUE(same_bits(table.dv_percent[g], percent) ||
                    (std::isnan(percent) && std::isnan(table.dv_percent[g])));
        char line[200];
        std::snprintf(line, sizeof line, "Marginal diversity of group %d: %lf or %.2lf p.c.\n",
                      static_cast<int>(g) + 1, dv, percent);
        expected_out += line;
      }
      // One comparison of the whole text also catches missing, extra or reordered lines.
      EXPECT_EQ(out, expected_out);
    }
  }
}

// The same seeded tosses in the same order: every estimate to the bit.
TEST(group_contributions, estimates_follow_the_list_copying_model) {
  std::mt19937_64 random(11);
  for (const matrix_kind kind :
       {matrix_kind::random_doubles, matrix_kind::tenths, matrix_kind::with_negatives}) {
    // 31 equals the threshold and is thus the smallest size that is estimated.
    for (const int32_t n : {31, 45}) {
      SCOPED_TRACE(std::string(kind_name(kind)) + ", n " + std::to_string(n));
      const pair_list list = build_pair_list(random_matrix(kind, n, random));
      const group_list groups = random_groups(n, 4, 10, random);
      const uint64_t seed = random();
      // Two generators with one seed: the code and the model each draw the same sequence without
      // using up the other's tosses. A single extra or missing toss shifts the later ones.
      std::mt19937_64 ours(seed);
      std::mt19937_64 model(seed);
      contribution_table table;
      testing::internal::CaptureStdout();
      // Shifting by 63 keeps the top bit of the 64-bit draw, a toss of 0 or 1.
      const std::optional<double> v = group_contributions(
          list, groups, table, 15, 31, [&ours] { return static_cast<int32_t>(ours() >> 63); });
      const std::string out = testing::internal::GetCapturedStdout();
      double expected_v = 0.0;
      std::vector<double> expected_without;
      ASSERT_TRUE(pool_reference::estimated_contributions(
          list, groups, 15, [&model] { return static_cast<int32_t>(model() >> 63); }, expected_v,
          expected_without));
      ASSERT_TRUE(v.has_value());
      EXPECT_TRUE(same_bits(*v, expected_v));
      for (size_t g = 0; g < expected_without.size(); ++g) {
        EXPECT_TRUE(same_bits(table.v_without[g], expected_without[g])) << "group " << g;
        EXPECT_TRUE(same_bits(table.dv[g], expected_v - expected_without[g]));
      }
      // Estimated lines use "ou" where exact ones use "or", so the wording shows which branch
      // printed them.
      EXPECT_NE(out.find(" ou "), std::string::npos);
      EXPECT_EQ(out.find(" or "), std::string::npos);
    }
  }
}

// A group that removes nothing takes V(S) itself: no loss by chance, and no
// toss of its own.
TEST(group_contributions, an_empty_group_loses_nothing_when_estimated) {
  std::mt19937_64 random(16);
  const int32_t n = 40;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  group_list groups;
  groups.count = 3;
  // Empty groups stand on both sides of a real one, so an empty group is tested before and after
  // other paths have been drawn.
  groups.sizes = {0, 2, 0};
  groups.members = {{}, {4, 7}, {}};
  std::mt19937_64 tosses(5);
  int64_t tossed = 0;
  contribution_table table;
  testing::internal::CaptureStdout();
  const std::optional<double> v = group_contributions(list, groups, table, 20, 31, [&] {
    ++tossed;
    return static_cast<int32_t>(tosses() >> 63);
  });
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(v.has_value());
  for (const size_t g : {size_t{0}, size_t{2}}) {
    EXPECT_TRUE(same_bits(table.v_without[g], *v)) << "group " << g + 1;
    EXPECT_TRUE(same_bits(table.dv[g], 0.0)) << "group " << g + 1;
    EXPECT_TRUE(same_bits(table.dv_percent[g], 0.0)) << "group " << g + 1;
  }
  // A path over m elements takes m - 2 tosses. V(S) uses 20 * 38 = 760 and group 2, which leaves
  // 38 elements, 20 * 36 = 720, together 1480; each empty group with paths of its own would add
  // another 760.
  EXPECT_EQ(tossed, 20 * (n - 2) + 20 * (n - 4));  // V(S) and group 2 alone
}

TEST(group_contributions, stops_at_a_group_that_leaves_fewer_than_two) {
  std::mt19937_64 random(8);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::all_equal, 4, random));
  group_list groups;
  groups.count = 3;
  // Group 1 leaves three of the four elements, group 2 only one. Group 3 is empty and would
  // succeed, so its absence from the output proves that the loop ended at group 2.
  groups.sizes = {1, 3, 0};
  groups.members = {{2}, {0, 3, 1}, {}};
  contribution_table table;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(group_contributions(list, groups, table, 0, 31).has_value());
  // With all distances equal to 0.7, V(S) is 3 * 0.7 = 2.1 and three elements give 1.4, hence the
  // loss of 0.7. The lines printed before the failure stay.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Diversity of ensemble: 2.100000\n"
            "Marginal diversity of group 1: 0.700000 or 33.33 p.c.\n"
            "Impossible to compute the marginal diversity for the group 2\n");
}

TEST(group_contributions, a_diversity_of_minus_one_is_a_result) {
  distance_matrix matrix;
  matrix.dimension = 3;
  matrix.values = {0, -2, 1, -2, 0, 0.5, 1, 0.5, 0};  // V = -2 + max(0.5, 1)
  group_list groups;
  groups.count = 1;
  // The empty group takes over V(S), so -1.0 must also reach the table row unchanged.
  groups.sizes = {0};
  groups.members = {{}};
  contribution_table table;
  testing::internal::CaptureStdout();
  const std::optional<double> v =
      group_contributions(build_pair_list(matrix), groups, table, 0, 31);
  testing::internal::GetCapturedStdout();
  // Failure is signalled by the empty optional alone, so -1.0 has to arrive as an ordinary value.
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, -1.0);
  EXPECT_EQ(table.v_without[0], -1.0);
}

}  // namespace
