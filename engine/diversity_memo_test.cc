#include "diversity_memo.h"

#include <gtest/gtest.h>

#include "diversity.h"
#include "reference.h"

namespace {

pair_list list_of(int32_t n, std::initializer_list<double> upper) {
  return build_pair_list(matrix_from_upper(n, upper));
}

TEST(diversity, small_sets) {
  EXPECT_EQ(diversity(list_of(2, {4.5})), 4.5);
  EXPECT_EQ(diversity(list_of(3, {1, 5, 3})), 6.0);  // 1 + max(3, 5)
  pair_list equal = list_of(7, {});
  for (double& d : equal.distance) d = 1.0;
  EXPECT_EQ(diversity(equal), 6.0);
}

// The example of the engine's header, as a caller outside the suite writes it.
TEST(diversity, the_public_header_example) {
  distance_matrix matrix;
  matrix.dimension = 3;
  matrix.values = {0, 1, 5, 1, 0, 3, 5, 3, 0};
  const pair_list list = build_pair_list(matrix);
  EXPECT_EQ(diversity(list), 6.0);
  engine_settings settings;
  settings.threads = 2;
  diversity_memo memo(list, settings);
  EXPECT_EQ(memo.value(memo.full_set() & ~element_bit(0)), 3.0);
  EXPECT_THROW(memo.value(element_bit(0)), std::invalid_argument);
}

TEST(larger_of, prefers_the_first_only_when_greater) {
  EXPECT_EQ(larger_of(2, 2), 2);
  EXPECT_EQ(larger_of(-1, -3), -1);
  EXPECT_TRUE(std::signbit(larger_of(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(larger_of(-0.0, 0.0)));
}

// Every value of one shared memo (V(S) and every V(S-i), in the order
// divdrop asks for them) must carry the bits of the plain recursion.
TEST(diversity_memo, matches_the_plain_recursion_bit_for_bit) {
  std::mt19937_64 random(424242);
  int checked = 0;
  for (int round = 0; round < 360; ++round) {
    const auto kind = static_cast<matrix_kind>(round % matrix_kind_count);
    const int32_t n = 2 + (round / matrix_kind_count) % 15;
    const std::string where = std::string(kind_name(kind)) + " n=" + std::to_string(n) +
                              " round=" + std::to_string(round);
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    diversity_memo memo(list);
    const double whole = memo.value(memo.full_set());
    ASSERT_TRUE(same_bits(whole, reference::plain_diversity(list))) << where;
    if (n < 3) continue;
    for (int32_t i = 0; i < n; ++i) {
      const pair_list without = reference::copy_without(list, i);
      ASSERT_TRUE(same_bits(memo.value(memo.full_set() & ~element_bit(i)),
                            reference::plain_diversity(without)))
          << where << " without " << i;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2961);
}

TEST(diversity_memo, answers_any_subset_of_a_derived_list) {
  std::mt19937_64 random(7);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::tenths, 12, random));
  const pair_list sub = drop_element(drop_element(list, 3), 8);
  diversity_memo memo(list);
  EXPECT_TRUE(same_bits(memo.value(elements_of(sub)), reference::plain_diversity(sub)));
  EXPECT_TRUE(same_bits(diversity(sub), reference::plain_diversity(sub)));
  EXPECT_THROW(memo.value(element_bit(3)), std::invalid_argument);
}

}  // namespace

namespace {

// Every pass shared among all the threads, however small.
engine_settings with_threads(int threads, uint64_t limit = uint64_t{8} << 30) {
  engine_settings settings;
  settings.threads = threads;
  settings.work_per_thread = 1;
  settings.memory_limit = limit;
  return settings;
}

// Past 30 elements the plain recursion cannot run; a top-down recursion with
// a hash map, which shares nothing with the engine's levels and tables, gives
// the reference bits. Kinds and sizes are chosen so that each set holds up to
// a few million subsets.
TEST(diversity_memo, matches_a_hashed_recursion_past_thirty_elements) {
  struct row {
    matrix_kind kind;
    int32_t n;
  };
  const row rows[] = {
      {matrix_kind::random_doubles, 31}, {matrix_kind::random_doubles, 34},
      {matrix_kind::plane_points, 33},   {matrix_kind::plane_points, 36},
      {matrix_kind::integer_ties, 36},   {matrix_kind::with_negatives, 37},
      {matrix_kind::odd_steps, 35},      {matrix_kind::with_zeros, 40},
      {matrix_kind::all_equal, 64},
  };
  std::mt19937_64 random(2026);
  for (const row& r : rows) {
    const std::string where = std::string(kind_name(r.kind)) + " n=" + std::to_string(r.n);
    const pair_list list = build_pair_list(random_matrix(r.kind, r.n, random));
    diversity_memo memo(list, with_threads(4));
    reference::hashed_diversity plain(list);
    const element_set whole = memo.full_set();
    ASSERT_TRUE(same_bits(memo.value(whole), plain.value(whole))) << where;
    // Elements at both ends of the masks, and one in the middle.
    for (const int32_t i : {0, r.n / 2, r.n - 1}) {
      ASSERT_TRUE(
          same_bits(memo.value(whole & ~element_bit(i)), plain.value(whole & ~element_bit(i))))
          << where << " without " << i;
    }
  }
}

// Threads share each level's work: every value and the set of subsets held
// must not depend on how many there are.
TEST(diversity_memo, same_values_whatever_the_threads) {
  std::mt19937_64 random(99);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, 28, random));
  std::vector<element_set> asked;
  diversity_memo one(list, with_threads(1));
  for (int32_t i = 0; i < 28; ++i) asked.push_back(one.full_set() & ~element_bit(i));
  asked.push_back(one.full_set());
  one.evaluate(asked.data(), asked.size());
  ASSERT_GT(one.subset_count(), size_t{1} << 18);  // levels large enough to be shared out
  for (const int threads : {2, 3, 8}) {
    diversity_memo many(list, with_threads(threads));
    many.evaluate(asked.data(), asked.size());
    EXPECT_EQ(many.subset_count(), one.subset_count()) << threads;
    EXPECT_EQ(many.memory_used(), one.memory_used()) << threads;
    for (const element_set s : asked) {
      ASSERT_TRUE(same_bits(many.value(s), one.value(s))) << threads;
    }
  }
}

TEST(diversity_memo, stops_before_its_memory_limit_and_starts_again) {
  std::mt19937_64 random(5);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, 26, random));
  diversity_memo roomy(list, with_threads(2));
  const double v = roomy.value(roomy.full_set());
  const uint64_t needed = roomy.memory_used();

  // The set needs 2.7 MB; of a limit of 18M, the program itself keeps all
  // but some 750 KiB.
  EXPECT_EQ(needed, 2759216u);
  diversity_memo tight(list, with_threads(2, uint64_t{18} << 20));
  const uint64_t empty = tight.memory_used();
  EXPECT_THROW(tight.value(tight.full_set()), memory_limit_exceeded);
  // What was half made is forgotten, and smaller sets still fit.
  EXPECT_EQ(tight.memory_used(), empty);
  EXPECT_EQ(tight.subset_count(), 0u);
  const element_set small = element_bit(0) | element_bit(1) | element_bit(2) | element_bit(7);
  EXPECT_TRUE(same_bits(tight.value(small), roomy.value(small)));

  roomy.forget();
  EXPECT_EQ(roomy.subset_count(), 0u);
  EXPECT_TRUE(same_bits(roomy.value(roomy.full_set()), v));
  EXPECT_EQ(roomy.memory_used(), needed);
}

// What the worker threads hold is charged before they start: the share of
// 1023 workers (32 KiB each) is more than a limit of 48M leaves, which one
// thread's run of the same set fits in.
TEST(diversity_memo, charges_its_threads_before_they_start) {
  std::mt19937_64 random(99);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, 28, random));
  const uint64_t limit = uint64_t{48} << 20;
  diversity_memo one(list, with_threads(1, limit));
  const double v = one.value(one.full_set());
  diversity_memo many(list, with_threads(1024, limit));
  const uint64_t empty = many.memory_used();
  EXPECT_THROW(many.value(many.full_set()), memory_limit_exceeded);
  EXPECT_EQ(many.memory_used(), empty);
  diversity_memo few(list, with_threads(8, limit));
  EXPECT_TRUE(same_bits(few.value(few.full_set()), v));
  EXPECT_EQ(few.memory_used(), one.memory_used());
}

TEST(diversity_memo, refuses_what_its_masks_cannot_hold) {
  pair_list list;
  alloc_pair_list(list, 1);
  list.first[0] = 3;
  list.second[0] = 64;
  EXPECT_THROW(diversity_memo memo(list), std::invalid_argument);
  list.second[0] = 63;
  diversity_memo memo(list);
  EXPECT_EQ(memo.full_set(), element_bit(3) | element_bit(63));
  EXPECT_THROW(memo.value(element_bit(63)), std::invalid_argument);
  EXPECT_THROW(memo.value(element_bit(3) | element_bit(5)), std::invalid_argument);
}

}  // namespace

namespace {

// A tree's distances, each times (1 + 0.05 e) for a normal e: nearly an
// ultrametric, with no ties.
distance_matrix noisy_tree(int32_t n, std::mt19937_64& random) {
  distance_matrix matrix = ultrametric_matrix(tree_shape::random_joins, n, random).matrix;
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const double d = matrix.at(i, j) * (1.0 + 0.05 * noise(random));
      matrix.values[static_cast<size_t>(i * n + j)] = d;
      matrix.values[static_cast<size_t>(j * n + i)] = d;
    }
  }
  return matrix;
}

// divdrop's values (V(S) and every V(S-i), from a memo that keeps only
// those) on each kind of set past thirty elements, against the hashed
// recursion: the same bits, the same subsets held and the same bytes on 1,
// 2, 3 and 8 threads. A memo that keeps every level, asked the same values
// one after another, gives them too.
TEST(diversity_memo, keeps_only_the_values_asked_for_past_thirty_elements) {
  struct row {
    const char* kind;
    int32_t n;
    distance_matrix (*make)(int32_t n, std::mt19937_64& random);
  };
  const row rows[] = {
      {"random", 31,
       [](int32_t n, std::mt19937_64& r) {
         return random_matrix(matrix_kind::random_doubles, n, r);
       }},
      {"plane", 33,
       [](int32_t n, std::mt19937_64& r) {
         return random_matrix(matrix_kind::plane_points, n, r);
       }},
      {"integer ties", 32,
       [](int32_t n, std::mt19937_64& r) {
         return random_matrix(matrix_kind::integer_ties, n, r);
       }},
      {"tree and noise", 36, noisy_tree},
      {"clusters", 40,
       [](int32_t n, std::mt19937_64& r) {
         return ultrametric_matrix(tree_shape::cluster_bundle, n, r).matrix;
       }},
  };
  std::mt19937_64 random(3131);
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + " n=" + std::to_string(r.n));
    const pair_list list = build_pair_list(r.make(r.n, random));
    reference::hashed_diversity plain(list);
    const std::vector<element_set> asked = set_and_each_one_less(elements_of(list));
    ASSERT_EQ(asked.size(), static_cast<size_t>(r.n) + 1);
    std::vector<double> expected;
    for (const element_set s : asked) expected.push_back(plain.value(s));

    size_t subsets = 0;
    uint64_t peak_free = 0;
    for (const int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      diversity_memo memo(list, with_threads(threads));
      memo.keep_only_values_of(asked);
      const uint64_t empty = memo.memory_used();
      for (size_t k = 0; k < asked.size(); ++k) {
        ASSERT_TRUE(same_bits(memo.value(asked[k]), expected[k])) << k;
      }
      if (threads == 1) {
        subsets = memo.subset_count();
        peak_free = memo.memory_used() - empty;
        // Every subset below the asked ones is met once, in one calculation.
        EXPECT_EQ(subsets, plain.subset_count());
      }
      EXPECT_EQ(memo.subset_count(), subsets);
      EXPECT_EQ(memo.memory_used() - empty, peak_free);  // the asked values alone
    }
    diversity_memo every_level(list, with_threads(3));
    for (size_t k = asked.size(); k-- > 0;) {
      ASSERT_TRUE(same_bits(every_level.value(asked[k]), expected[k])) << k;
    }
    EXPECT_EQ(every_level.subset_count(), plain.subset_count());

    // divdrop on the console: V(S) kept with its levels, then the others at
    // once, of whose subsets only their values are kept.
    diversity_memo whole_first(list, with_threads(2));
    ASSERT_TRUE(same_bits(whole_first.value(asked[0]), expected[0]));
    whole_first.evaluate_keeping_only_these(asked.data() + 1, asked.size() - 1);
    const uint64_t held_after = whole_first.memory_used();
    for (size_t k = 0; k < asked.size(); ++k) {
      ASSERT_TRUE(same_bits(whole_first.value(asked[k]), expected[k])) << k;
    }
    EXPECT_EQ(whole_first.memory_used(), held_after);  // nothing calculated again
    EXPECT_EQ(whole_first.subset_count(), plain.subset_count());
    EXPECT_LT(held_after, every_level.memory_used());

    // The same set numbered up to 63: no room is left for a scan start in a
    // table word, which is then held beside it.
    pair_list spread = list;
    for (int32_t& e : spread.first) e += 64 - r.n;
    for (int32_t& e : spread.second) e += 64 - r.n;
    diversity_memo wide(spread, with_threads(8));
    const std::vector<element_set> wide_asked = set_and_each_one_less(wide.full_set());
    wide.keep_only_values_of(wide_asked);
    for (size_t k = 0; k < wide_asked.size(); ++k) {
      ASSERT_TRUE(same_bits(wide.value(wide_asked[k]), expected[k])) << "spread " << k;
    }
    EXPECT_EQ(wide.subset_count(), subsets);
  }
}

}  // namespace
