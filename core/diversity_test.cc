/*
 * Checks the diversity recursion and its memo against small sets worked by hand and against the
 * plain recursion of reference.h. Each random matrix becomes one sorted pair list, which both
 * sides then evaluate. Results are mostly compared by their bits, because the order of additions
 * and the choice between equal values must agree as well.
 */
#include <gtest/gtest.h>

#include "diversity_core.h"
#include "reference.h"

namespace {

pair_list list_of(int32_t n, std::initializer_list<double> upper) {
  return build_pair_list(matrix_from_upper(n, upper));
}

TEST(diversity, small_sets) {
  EXPECT_EQ(diversity(list_of(2, {4.5})), 4.5);
  EXPECT_EQ(diversity(list_of(3, {1, 5, 3})), 6.0);  // 1 + max(3, 5)
  pair_list equal = list_of(7, {});
  // One value for all pairs keeps the list sorted. Each step drops one element and adds 1, so
  // seven elements give 6.
  for (double& d : equal.distance) d = 1.0;
  EXPECT_EQ(diversity(equal), 6.0);
}

TEST(larger_of, prefers_the_first_only_when_greater) {
  EXPECT_EQ(larger_of(2, 2), 2);
  EXPECT_EQ(larger_of(-1, -3), -1);
  // Zeros of either sign compare equal, so only the sign bit tells which argument came back: on a
  // tie it must be the second.
  EXPECT_TRUE(std::signbit(larger_of(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(larger_of(-0.0, 0.0)));
}

TEST(diversity, takes_the_larger_in_the_order_of_the_recursion) {
  // The closest pair (0, 1) leaves V({1, 2}) = 0 and V({0, 2}) = -0: the
  // larger of the two, in that order, is -0, and -0 + -0 stays -0.
  const pair_list list = list_of(3, {-0.0, -0.0, 0.0});
  ASSERT_TRUE(std::signbit(reference::plain_diversity(list)));
  EXPECT_TRUE(std::signbit(diversity(list)));
  diversity_memo memo(list);
  EXPECT_TRUE(std::signbit(memo.value(memo.full_set())));
  EXPECT_FALSE(std::signbit(memo.value(memo.full_set() & ~element_bit(0))));
}

// Every value of one shared memo (V(S) and every V(S-i), in the order
// divdrop asks for them) must carry the bits of the plain recursion.
TEST(diversity_memo, matches_the_plain_recursion_bit_for_bit) {
  std::mt19937_64 random(424242);
  int checked = 0;
  for (int round = 0; round < 360; ++round) {
    const auto kind = static_cast<matrix_kind>(round % matrix_kind_count);
    // All kinds are run for one n before the next; n stays between 2 and 16.
    const int32_t n = 2 + (round / matrix_kind_count) % 15;
    const std::string where = std::string(kind_name(kind)) + " n=" + std::to_string(n) +
                              " round=" + std::to_string(round);
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    diversity_memo memo(list);
    const double whole = memo.value(memo.full_set());
    ASSERT_TRUE(same_bits(whole, reference::plain_diversity(list))) << where;
    // A pair less one element has no distance left, and plain_diversity needs at least one.
    if (n < 3) continue;
    for (int32_t i = 0; i < n; ++i) {
      const pair_list without = reference::copy_without(list, i);
      ASSERT_TRUE(same_bits(memo.value(memo.full_set() & ~element_bit(i)),
                            reference::plain_diversity(without)))
          << where << " without " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 2000);
}

TEST(diversity_memo, answers_any_subset_of_a_derived_list) {
  std::mt19937_64 random(7);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::tenths, 12, random));
  const pair_list sub = drop_element(drop_element(list, 3), 8);
  diversity_memo memo(list);
  EXPECT_TRUE(same_bits(memo.value(elements_of(sub)), reference::plain_diversity(sub)));
  EXPECT_TRUE(same_bits(diversity(sub), reference::plain_diversity(sub)));
  // A single element has no closest pair, so the memo must refuse it.
  EXPECT_THROW(memo.value(element_bit(3)), std::invalid_argument);
}

}  // namespace
