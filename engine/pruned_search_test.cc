#include "pruned_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "exact_values.h"
#include "path_bounds.h"
#include "portable.h"
#include "reference.h"

namespace {

std::vector<element_set> whole_and_each_without(element_set all) {
  std::vector<element_set> subsets = {all};
  for (int32_t i = 0; i < 64; ++i) {
    if ((all & element_bit(i)) != 0) subsets.push_back(all & ~element_bit(i));
  }
  return subsets;
}

// A bound on the work of every search here, which must end exact: a fault
// that loosens a bound shows as a search stopped at this many subsets, in
// seconds even under valgrind, rather than as a run of minutes. The
// searches below expand far fewer.
constexpr uint64_t most_subsets = uint64_t{1} << 23;

engine_settings with_threads(int threads) {
  engine_settings settings;
  settings.threads = threads;
  settings.memory_limit = uint64_t{1} << 30;
  settings.stop_after_subsets = most_subsets;
  return settings;
}

// What a search that must end exact answered.
testing::AssertionResult to_the_end(bool exact) {
  if (exact) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the search expanded more than " << most_subsets << " subsets";
}

TEST(child_threshold, is_the_largest_value_that_keeps_the_parent_at_most_c) {
  struct threshold_case {
    double c;
    double d;
  };
  const threshold_case cases[] = {
      {10.0, 3.0},      {0.3, 0.1},    {1e20, 1e20},     {1.0, 1e20}, {0.0, 0.0},      {-5.0, 2.5},
      {1e-300, 1e-300}, {7.0, -1e-17}, {123.456, 0.001}, {1e16, 1.0}, {-1e-20, 1e-20},
  };
  for (const threshold_case& t : cases) {
    const double x = child_threshold(t.c, t.d);
    EXPECT_LE(x + t.d, t.c) << t.c << " " << t.d;
    EXPECT_GT(std::nextafter(x, HUGE_VAL) + t.d, t.c) << t.c << " " << t.d;
  }
  EXPECT_EQ(child_threshold(-HUGE_VAL, 1.0), -HUGE_VAL);
  EXPECT_EQ(child_threshold(HUGE_VAL, 1.0), HUGE_VAL);
}

// The kinds of sets the bounds are checked on: every random kind, trees
// with and without noise, ultrametric and additive.
distance_matrix bound_case(int round, int32_t n, std::mt19937_64& random) {
  const int kinds = matrix_kind_count + tree_shape_count + 2;
  const int kind = round % kinds;
  if (kind < matrix_kind_count) return random_matrix(static_cast<matrix_kind>(kind), n, random);
  if (kind < matrix_kind_count + tree_shape_count) {
    return ultrametric_matrix(static_cast<tree_shape>(kind - matrix_kind_count), n, random).matrix;
  }
  if (kind == matrix_kind_count + tree_shape_count) return noisy_tree_matrix(n, 0.05, random);
  return noisy_additive_tree_matrix(n, 0.05, random);
}

// The bounds hold V of random subsets between them, each upper bound alone
// too, on every kind, negative distances included.
TEST(path_bounds, hold_the_computed_value_between_them) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 320; ++round) {
    const int32_t n = 4 + round % 11;
    const pair_list list = build_pair_list(bound_case(round, n, random));
    const path_bounds bounds(list);
    reference::hashed_diversity plain(list);
    for (int draw = 0; draw < 8; ++draw) {
      element_set subset = random() & bounds.full_set();
      if (popcount64(subset) < 3) subset = bounds.full_set();
      const double v = plain.value(subset);
      const double closest = bounds.pair_distance(bounds.closest_pair(subset));
      const std::string where =
          "round " + std::to_string(round) + " subset " + std::to_string(subset);
      EXPECT_LE(v, bounds.diameter_bound(subset, closest)) << where;
      EXPECT_LE(v, bounds.representative_bound(subset)) << where;
      EXPECT_LE(v, bounds.upper(subset, closest)) << where;
      EXPECT_GE(v, bounds.path_total(subset)) << where;
    }
  }
}

// On an ultrametric the diameter sequence is V itself.
TEST(path_bounds, the_diameter_sequence_of_an_ultrametric_is_its_value) {
  std::mt19937_64 random(11);
  for (int s = 0; s < tree_shape_count; ++s) {
    const ultrametric u = ultrametric_matrix(static_cast<tree_shape>(s), 64, random);
    const path_bounds bounds(build_pair_list(u.matrix));
    const element_set all = bounds.full_set();
    EXPECT_EQ(bounds.diameter_bound(all, bounds.pair_distance(0)), u.join_heights)
        << shape_name(static_cast<tree_shape>(s));
  }
}

// Two clusters standing apart, each of at most ten: the representative
// bound takes each one's own values, and is then V but for its margin; on
// subsets too, where a cluster may keep one element or none.
TEST(path_bounds, the_representative_bound_of_clusters_apart_is_their_value) {
  struct apart_case {
    int32_t first;
    int32_t second;
  };
  const apart_case cases[] = {{6, 6}, {10, 2}, {7, 1}, {2, 2}};
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> within(1.0, 2.0);
  std::uniform_real_distribution<double> across(10.0, 11.0);
  for (const apart_case& c : cases) {
    const int32_t n = c.first + c.second;
    distance_matrix m = random_matrix(matrix_kind::random_doubles, n, random);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i + 1; j < n; ++j) {
        const double d = (i < c.first) == (j < c.first) ? within(random) : across(random);
        m.values[static_cast<size_t>(i * n + j)] = d;
        m.values[static_cast<size_t>(j * n + i)] = d;
      }
    }
    const pair_list list = build_pair_list(m);
    const path_bounds bounds(list);
    reference::hashed_diversity plain(list);
    for (int draw = 0; draw < 20; ++draw) {
      element_set subset = draw == 0 ? bounds.full_set() : random() & bounds.full_set();
      if (popcount64(subset) < 2) continue;
      const double v = plain.value(subset);
      const double u = bounds.representative_bound(subset);
      EXPECT_LE(v, u) << c.first << "+" << c.second << " subset " << subset;
      EXPECT_LE(u, v * (1.0 + 1e-13)) << c.first << "+" << c.second << " subset " << subset;
    }
  }
}

struct bit_case {
  const char* name;
  int32_t n;
  std::function<distance_matrix(int32_t, std::mt19937_64&)> matrix;
  std::vector<int> threads;
};

// V(S) and every V(S-i) of one search, against the recursion top down,
// bit for bit, for 1, 2, 3 and 8 threads.
TEST(pruned_search, matches_the_plain_recursion_bit_for_bit) {
  const bit_case cases[] = {
      {"random",
       31,
       [](int32_t n, std::mt19937_64& r) {
         return random_matrix(matrix_kind::random_doubles, n, r);
       },
       {4}},
      {"plane",
       31,
       [](int32_t n, std::mt19937_64& r) { return random_matrix(matrix_kind::plane_points, n, r); },
       {4}},
      {"integer ties",
       31,
       [](int32_t n, std::mt19937_64& r) { return random_matrix(matrix_kind::integer_ties, n, r); },
       {4}},
      {"negatives",
       31,
       [](int32_t n, std::mt19937_64& r) {
         return random_matrix(matrix_kind::with_negatives, n, r);
       },
       {4}},
      {"tree and noise",
       36,
       [](int32_t n, std::mt19937_64& r) { return noisy_tree_matrix(n, 0.05, r); },
       {1, 2, 3, 8}},
      {"additive tree and noise",
       34,
       [](int32_t n, std::mt19937_64& r) { return noisy_additive_tree_matrix(n, 0.05, r); },
       {1, 2, 3, 8}},
      {"clusters of 4 and noise",
       40,
       [](int32_t n, std::mt19937_64& r) {
         distance_matrix m = ultrametric_matrix(tree_shape::four_bundle, n, r).matrix;
         std::normal_distribution<double> e(0.0, 0.02);
         for (int32_t i = 0; i < n; ++i) {
           for (int32_t j = i + 1; j < n; ++j) {
             const double d = m.at(i, j) * (1.0 + e(r));
             m.values[static_cast<size_t>(i * n + j)] = d;
             m.values[static_cast<size_t>(j * n + i)] = d;
           }
         }
         return m;
       },
       {1, 2, 3, 8}},
  };
  for (const bit_case& c : cases) {
    std::mt19937_64 random(2024);
    const pair_list list = build_pair_list(c.matrix(c.n, random));
    reference::hashed_diversity plain(list);
    const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
    for (const int threads : c.threads) {
      pruned_search search(list, with_threads(threads));
      std::vector<value_interval> values;
      ASSERT_TRUE(to_the_end(search.evaluate(subsets.data(), subsets.size(), values))) << c.name;
      for (size_t k = 0; k < subsets.size(); ++k) {
        ASSERT_TRUE(values[k].exact) << c.name;
        ASSERT_TRUE(same_bits(values[k].low, plain.value(subsets[k])))
            << c.name << " threads " << threads << " subset " << k;
      }
      if (threads < 8) continue;
      // Fewer subsets than threads: the others join in and help.
      pruned_search few(list, with_threads(threads));
      ASSERT_TRUE(to_the_end(few.evaluate(subsets.data(), 3, values))) << c.name;
      for (size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(same_bits(values[k].low, plain.value(subsets[k])))
            << c.name << " helped, subset " << k;
      }
    }
  }
}

// Small enough for the thread checker: eight threads over one table give
// one thread's values, and a stop while they run leaves intervals that hold
// them.
TEST(pruned_search, the_same_values_whatever_the_threads) {
  std::mt19937_64 random(37);
  const pair_list list = build_pair_list(noisy_tree_matrix(24, 0.05, random));
  const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
  std::vector<value_interval> one;
  std::vector<value_interval> eight;
  ASSERT_TRUE(to_the_end(
      pruned_search(list, with_threads(1)).evaluate(subsets.data(), subsets.size(), one)));
  ASSERT_TRUE(to_the_end(
      pruned_search(list, with_threads(8)).evaluate(subsets.data(), subsets.size(), eight)));
  for (size_t k = 0; k < subsets.size(); ++k) {
    ASSERT_TRUE(one[k].exact && eight[k].exact);
    EXPECT_TRUE(same_bits(one[k].low, eight[k].low)) << k;
  }
  // One value: the threads beside the calling one start once it is long.
  const pair_list longer = build_pair_list(noisy_tree_matrix(38, 0.05, random));
  const element_set whole = elements_of(longer);
  pruned_search helped(longer, with_threads(8));
  ASSERT_TRUE(to_the_end(helped.evaluate(&whole, 1, eight)));
  ASSERT_TRUE(to_the_end(pruned_search(longer, with_threads(1)).evaluate(&whole, 1, one)));
  EXPECT_GT(helped.nodes(), pruned_search::helpers_after);
  EXPECT_TRUE(same_bits(one[0].low, eight[0].low));
  // Stopped while eight threads run, at a count of subsets no clock decides.
  engine_settings stopping = with_threads(8);
  stopping.stop_after_subsets = uint64_t{1} << 16;
  const pair_list large = build_pair_list(noisy_tree_matrix(48, 0.05, random));
  const std::vector<element_set> large_subsets = whole_and_each_without(elements_of(large));
  std::vector<value_interval> partial;
  EXPECT_FALSE(
      pruned_search(large, stopping).evaluate(large_subsets.data(), large_subsets.size(), partial));
  for (const value_interval& v : partial) EXPECT_LE(v.low, v.high);
}

// Sets no memo holds: V(S) is the sum of the join heights, and each
// element's loss its smallest distance to another.
TEST(pruned_search, ultrametric_sets_of_64_give_their_join_heights) {
  std::mt19937_64 random(5);
  for (int s = 0; s < tree_shape_count; ++s) {
    const auto shape = static_cast<tree_shape>(s);
    const ultrametric u = ultrametric_matrix(shape, 64, random);
    const pair_list list = build_pair_list(u.matrix);
    pruned_search search(list, with_threads(4));
    const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
    std::vector<value_interval> values;
    ASSERT_TRUE(to_the_end(search.evaluate(subsets.data(), subsets.size(), values)))
        << shape_name(shape);
    EXPECT_EQ(values[0].low, u.join_heights) << shape_name(shape);
    for (int32_t i = 0; i < 64; ++i) {
      EXPECT_EQ(values[static_cast<size_t>(i) + 1].low,
                u.join_heights - u.nearest[static_cast<size_t>(i)])
          << shape_name(shape) << " without " << i;
    }
  }
}

// Zeros of both signs: equal values may differ in their sign, so nothing is
// pruned and every bit is the recursion's.
TEST(pruned_search, a_set_with_negative_zeros_keeps_the_sign_of_every_zero) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 80; ++round) {
    // Zeros alone let the sign of a zero reach V(S).
    const matrix_kind kind = round % 2 == 0 ? matrix_kind::all_zero : matrix_kind::with_zeros;
    distance_matrix m = random_matrix(kind, 11, random);
    for (double& d : m.values) {
      if (d == 0.0 && (random() & 1) != 0) d = -0.0;
    }
    const pair_list list = build_pair_list(m);
    pruned_search search(list, with_threads(2));
    ASSERT_TRUE(search.bounds().has_negative_zero());
    const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
    std::vector<value_interval> values;
    ASSERT_TRUE(to_the_end(search.evaluate(subsets.data(), subsets.size(), values)));
    reference::hashed_diversity plain(list);
    for (size_t k = 0; k < subsets.size(); ++k) {
      ASSERT_TRUE(same_bits(values[k].low, plain.value(subsets[k]))) << round << " " << k;
    }
  }
}

// A table far smaller than the nodes searched replaces entries and stays
// exact; a limit with no room for any table stops before the search.
TEST(pruned_search, a_small_table_replaces_entries_and_stays_exact) {
  std::mt19937_64 random(9);
  const pair_list list = build_pair_list(noisy_tree_matrix(28, 0.05, random));
  engine_settings tight = with_threads(2);
  // Room for 64 buckets of four entries in half of what the program's share
  // leaves.
  tight.memory_limit = 17906000;
  pruned_search search(list, tight);
  EXPECT_LE(search.memory_used(), tight.memory_limit);
  const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
  std::vector<value_interval> values;
  ASSERT_TRUE(to_the_end(search.evaluate(subsets.data(), subsets.size(), values)));
  reference::hashed_diversity plain(list);
  for (size_t k = 0; k < subsets.size(); ++k) {
    ASSERT_TRUE(same_bits(values[k].low, plain.value(subsets[k]))) << k;
  }
  engine_settings none = with_threads(1);
  none.memory_limit = uint64_t{1} << 20;
  EXPECT_THROW(pruned_search(list, none), memory_limit_exceeded);
}

// Stopped at once, by the clock or by the user, every value keeps its
// interval, which holds the value.
TEST(exact_values, a_stopped_run_gives_intervals_that_hold_the_values) {
  std::mt19937_64 random(13);
  const pair_list list = build_pair_list(noisy_tree_matrix(24, 0.05, random));
  reference::hashed_diversity plain(list);
  const std::vector<element_set> subsets = whole_and_each_without(elements_of(list));
  std::atomic<bool> interrupted{true};
  for (const exact_method method : {exact_method::memo, exact_method::pruned_search}) {
    for (const bool by_clock : {true, false}) {
      engine_settings settings = with_threads(2);
      if (by_clock) {
        settings.deadline = std::chrono::steady_clock::now();
      } else {
        settings.interrupted = &interrupted;
      }
      exact_values engine(list, settings, method);
      std::vector<value_interval> values;
      EXPECT_FALSE(engine.evaluate(subsets, values)) << method_name(method);
      for (size_t k = 0; k < subsets.size(); ++k) {
        const double v = plain.value(subsets[k]);
        EXPECT_LE(values[k].low, v) << method_name(method) << " " << k;
        EXPECT_GE(values[k].high, v) << method_name(method) << " " << k;
      }
    }
  }
}

// Where the memo would pass its limit the pruned search takes over, whatever
// the set: a tree with more noise ends with the same bits, random distances
// stopped after a fixed number of subsets with intervals that hold the
// values. Told not to give way, the memo ends with its limit.
TEST(exact_values, the_pruned_search_takes_over_wherever_the_memo_cannot_fit) {
  std::mt19937_64 random(19);
  distance_matrix noisy;
  for (int draw = 0; draw < 100; ++draw) {
    noisy = noisy_tree_matrix(32, 0.08, random);
    if (choose_exact_method(path_bounds(build_pair_list(noisy))) == exact_method::memo) break;
  }
  const pair_list tree = build_pair_list(noisy);
  const pair_list random_set =
      build_pair_list(random_matrix(matrix_kind::random_doubles, 30, random));
  engine_settings tight = with_threads(2);
  tight.memory_limit = uint64_t{20} << 20;
  const std::vector<element_set> subsets = whole_and_each_without(elements_of(tree));
  exact_values engine(tree, tight);
  ASSERT_EQ(engine.method(), exact_method::memo);
  std::vector<value_interval> values;
  ASSERT_TRUE(to_the_end(engine.evaluate(subsets, values)));
  EXPECT_EQ(engine.method(), exact_method::pruned_search);
  reference::hashed_diversity plain(tree);
  for (size_t k = 0; k < subsets.size(); ++k) {
    ASSERT_TRUE(same_bits(values[k].low, plain.value(subsets[k]))) << k;
  }

  engine_settings stopped = tight;
  stopped.stop_after_subsets = uint64_t{1} << 16;
  exact_values taken_over(random_set, stopped);
  const std::vector<element_set> random_subsets = whole_and_each_without(elements_of(random_set));
  EXPECT_FALSE(taken_over.evaluate(random_subsets, values));
  EXPECT_EQ(taken_over.method(), exact_method::pruned_search);
  reference::hashed_diversity random_plain(random_set);
  for (size_t k = 0; k < random_subsets.size(); ++k) {
    const double v = random_plain.value(random_subsets[k]);
    EXPECT_LE(values[k].low, v) << k;
    EXPECT_GE(values[k].high, v) << k;
  }

  engine_settings kept = tight;
  kept.memo_gives_way = false;
  exact_values memo_only(random_set, kept);
  EXPECT_THROW(memo_only.evaluate({elements_of(random_set)}, values), memory_limit_exceeded);
}

TEST(exact_values, chooses_the_pruned_search_for_tree_like_sets) {
  struct choice_case {
    const char* name;
    distance_matrix matrix;
    exact_method expected;
  };
  std::mt19937_64 random(17);
  distance_matrix zeros = random_matrix(matrix_kind::with_zeros, 20, random);
  zeros.values[1] = -0.0;
  zeros.values[20] = -0.0;
  const choice_case cases[] = {
      {"comb", ultrametric_matrix(tree_shape::comb, 64, random).matrix,
       exact_method::pruned_search},
      {"clusters of 4", ultrametric_matrix(tree_shape::four_bundle, 64, random).matrix,
       exact_method::pruned_search},
      {"tree and noise", noisy_tree_matrix(64, 0.05, random), exact_method::pruned_search},
      {"tree and much noise", noisy_tree_matrix(40, 0.15, random), exact_method::memo},
      {"random", random_matrix(matrix_kind::random_doubles, 40, random), exact_method::memo},
      {"plane", random_matrix(matrix_kind::plane_points, 40, random), exact_method::memo},
      {"negative zeros", zeros, exact_method::memo},
      // L/U 0.949: the memo first.
      {"tree and more noise", noisy_tree_matrix(56, 0.08, random), exact_method::memo},
  };
  for (const choice_case& c : cases) {
    const path_bounds bounds(build_pair_list(c.matrix));
    EXPECT_EQ(choose_exact_method(bounds), c.expected) << c.name;
  }
}

}  // namespace

namespace {

// The plain recursion over a set of any width, remembered.
template <class Set>
class wide_reference {
 public:
  explicit wide_reference(const pair_list& list) : list_(list) {}
  double value(const Set& subset) {
    const auto known = known_.find(subset);
    if (known != known_.end()) return known->second;
    size_t p = 0;
    while (!contains(subset, list_.first[p]) || !contains(subset, list_.second[p])) ++p;
    const double d = list_.distance[p];
    const double v = set_size(subset) == 2 ? d
                                           : larger_of(value(without(subset, list_.first[p])),
                                                       value(without(subset, list_.second[p]))) +
                                                 d;
    known_.emplace(subset, v);
    return v;
  }

 private:
  const pair_list& list_;
  std::unordered_map<Set, double, set_hasher> known_;
};

// The same list with element e numbered place[e], in the same order, so
// that ties fall as before.
pair_list renumbered(const pair_list& list, const std::vector<int32_t>& place) {
  pair_list wide = list;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    wide.first[k] = place[static_cast<size_t>(list.first[k])];
    wide.second[k] = place[static_cast<size_t>(list.second[k])];
  }
  return wide;
}

// n places among the first `span`, spread over every word, in a random order.
std::vector<int32_t> spread_places(int32_t n, int32_t span, std::mt19937_64& random) {
  std::vector<int32_t> all(static_cast<size_t>(span));
  for (int32_t e = 0; e < span; ++e) all[static_cast<size_t>(e)] = e;
  std::shuffle(all.begin(), all.end(), random);
  all.resize(static_cast<size_t>(n));
  return all;
}

// The bounds hold V of random subsets between them on wide sets too, every
// kind, the elements spread over all the words.
TEST(path_bounds, hold_the_computed_value_between_them_on_wide_sets) {
  using wide = wide_set<16>;
  std::mt19937_64 random(71);
  for (int round = 0; round < 120; ++round) {
    const int32_t n = 4 + round % 11;
    const pair_list narrow = build_pair_list(bound_case(round, n, random));
    const pair_list list = renumbered(narrow, spread_places(n, 1024, random));
    const basic_path_bounds<wide> bounds(list);
    wide_reference<wide> plain(list);
    for (int draw = 0; draw < 8; ++draw) {
      wide subset = bounds.full_set();
      for (uint64_t& word : subset.word) word &= random();
      if (set_size(subset) < 3) subset = bounds.full_set();
      const double v = plain.value(subset);
      const double closest = bounds.pair_distance(bounds.closest_pair(subset));
      const std::string where = "round " + std::to_string(round);
      EXPECT_LE(v, bounds.diameter_bound(subset, closest)) << where;
      EXPECT_LE(v, bounds.representative_bound(subset)) << where;
      EXPECT_GE(v, bounds.path_total(subset)) << where;
    }
  }
}

// The search over wide sets gives the 64-bit search's bits, on sets of 40 to
// 64 renumbered over the words of each width, through exact_values (which
// takes the narrowest width that holds the numbers) on 1 and 3 threads.
TEST(exact_values, wide_sets_give_the_bits_of_the_narrow_search) {
  struct wide_case {
    const char* name;
    distance_matrix matrix;
    int32_t span;  // the element numbers lie below it
    int threads;
  };
  std::mt19937_64 random(73);
  const wide_case cases[] = {
      {"tree with noise, 40, two words", noisy_tree_matrix(40, 0.05, random), 128, 3},
      {"own distances with noise, 40, four words", noisy_additive_tree_matrix(40, 0.05, random),
       256, 3},
      {"random joins, 64, eight words",
       ultrametric_matrix(tree_shape::random_joins, 64, random).matrix, 512, 3},
      {"clusters of 4, 64, sixteen words",
       ultrametric_matrix(tree_shape::four_bundle, 64, random).matrix, 1024, 3},
  };
  for (const wide_case& c : cases) {
    SCOPED_TRACE(c.name);
    const pair_list narrow = build_pair_list(c.matrix);
    std::vector<int32_t> place = spread_places(c.matrix.dimension, c.span, random);
    // The highest number in use decides the width.
    place[0] = c.span - 1;
    const pair_list list = renumbered(narrow, place);
    exact_values expected(narrow, with_threads(c.threads), exact_method::pruned_search);
    std::vector<value_interval> narrow_values;
    ASSERT_TRUE(
        to_the_end(expected.evaluate(whole_and_each_without(elements_of(narrow)), narrow_values)));
    exact_values engine(list, with_threads(c.threads));
    ASSERT_TRUE(engine.wide());
    std::vector<element_subset> subsets = {engine.whole()};
    for (int32_t e = 0; e < c.matrix.dimension; ++e) {
      subsets.push_back(without(engine.whole(), place[static_cast<size_t>(e)]));
    }
    std::vector<value_interval> values;
    ASSERT_TRUE(to_the_end(engine.evaluate_subsets(subsets, values)));
    ASSERT_EQ(values.size(), narrow_values.size());
    for (size_t k = 0; k < values.size(); ++k) {
      EXPECT_TRUE(values[k].exact) << k;
      EXPECT_TRUE(same_bits(values[k].low, narrow_values[k].low)) << k;
    }
  }
}

}  // namespace

namespace {

// Asked for nothing, the search answers at once, on any number of threads.
TEST(pruned_search, asked_for_no_value_answers_at_once) {
  std::mt19937_64 random(79);
  const pair_list list = build_pair_list(noisy_tree_matrix(12, 0.05, random));
  for (const int threads : {1, 4}) {
    pruned_search search(list, with_threads(threads));
    std::vector<value_interval> values;
    EXPECT_TRUE(search.evaluate(nullptr, 0, values));
    EXPECT_TRUE(values.empty());
  }
}

}  // namespace
