#include "path_beam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bit_set.h"
#include "pair_list.h"
#include "path_bounds.h"
#include "reference.h"

namespace {

// Every kind of set the bounds are checked on: each random kind, each tree
// shape, trees with noise on their join heights and on their own distances.
constexpr int kind_count = matrix_kind_count + tree_shape_count + 2;

distance_matrix matrix_of_kind(int kind, int32_t n, std::mt19937_64& random) {
  if (kind < matrix_kind_count) return random_matrix(static_cast<matrix_kind>(kind), n, random);
  if (kind < matrix_kind_count + tree_shape_count) {
    return ultrametric_matrix(static_cast<tree_shape>(kind - matrix_kind_count), n, random).matrix;
  }
  if (kind == matrix_kind_count + tree_shape_count) return noisy_tree_matrix(n, 0.05, random);
  return noisy_additive_tree_matrix(n, 0.05, random);
}

// `size` elements of the bounds' set, drawn at random.
element_set random_subset(const path_bounds& bounds, int size, std::mt19937_64& random) {
  std::vector<int32_t> elements;
  for_each_element(bounds.full_set(), [&](int32_t e) { elements.push_back(e); });
  std::shuffle(elements.begin(), elements.end(), random);
  element_set subset = 0;
  for (int k = 0; k < size; ++k) insert(subset, elements[static_cast<size_t>(k)]);
  return subset;
}

// Follows `path` through the list itself: each removed element must be of
// the closest pair of what is left, and the total is the steps' distances
// summed from the last step up. NaN when the path is not one.
double total_of_path(const pair_list& list, element_set subset,
                     const std::vector<int32_t>& removed) {
  const auto closest = [&](element_set set) {
    size_t p = 0;
    while (!(contains(set, list.first[p]) && contains(set, list.second[p]))) ++p;
    return p;
  };
  if (removed.size() + 2 != static_cast<size_t>(set_size(subset))) return std::nan("");
  std::vector<double> steps;
  for (const int32_t e : removed) {
    const size_t p = closest(subset);
    if (e != list.first[p] && e != list.second[p]) return std::nan("");
    steps.push_back(list.distance[p]);
    erase(subset, e);
  }
  double total = list.distance[closest(subset)];
  for (size_t t = steps.size(); t-- > 0;) total = total + steps[t];
  return total;
}

// Any width, any guide, every kind of set of 8 to 20 elements drawn from a
// larger one: a real path whose total has its bits, never above V; with the
// greedy path's ranking, never below that path but for rounding.
TEST(path_beam, is_a_real_path_summed_as_the_recursion_sums_and_never_above_v) {
  std::mt19937_64 random(31);
  // 13 sizes against 17 kinds: every size meets every kind.
  for (int round = 0; round < 13 * kind_count; ++round) {
    const int size = 8 + round % 13;
    const int kind = round % kind_count;
    const pair_list list = build_pair_list(matrix_of_kind(kind, size + 4, random));
    const path_bounds bounds(list);
    reference::hashed_diversity plain(list);
    for (int draw = 0; draw < 4; ++draw) {
      const element_set subset = random_subset(bounds, size, random);
      const double v = plain.value(subset);
      const double greedy = bounds.path_total(subset);
      for (const beam_guide guide :
           {beam_guide::both, beam_guide::representative_bound, beam_guide::greedy_path}) {
        for (const int width : {1, 3, 16}) {
          const beam_path path = best_beam_path(bounds, subset, width, guide);
          const std::string where = "round " + std::to_string(round) + " kind " +
                                    std::to_string(kind) + " subset " + std::to_string(subset) +
                                    " guide " + std::to_string(static_cast<int>(guide)) +
                                    " width " + std::to_string(width);
          ASSERT_TRUE(same_bits(path.total, total_of_path(list, subset, path.removed))) << where;
          EXPECT_LE(path.total, v) << where;
          if (guide != beam_guide::representative_bound) {
            EXPECT_GE(path.total, greedy - 1e-12 * (1.0 + std::fabs(greedy))) << where;
          }
        }
      }
    }
  }
}

// A beam as wide as every level holds every path: V itself, bit for bit,
// on every kind. On an ultrametric every path gives V, so a beam of one
// does.
TEST(path_beam, gives_v_where_it_holds_every_path_and_on_ultrametrics) {
  std::mt19937_64 random(37);
  for (int round = 0; round < 3 * kind_count; ++round) {
    const int size = 8 + round % 5;
    const int kind = round % kind_count;
    const pair_list list = build_pair_list(matrix_of_kind(kind, size + 2, random));
    const path_bounds bounds(list);
    reference::hashed_diversity plain(list);
    const element_set subset = random_subset(bounds, size, random);
    const std::string where = "round " + std::to_string(round) + " kind " + std::to_string(kind);
    EXPECT_TRUE(same_bits(best_beam_path(bounds, subset, 1 << 10).total, plain.value(subset)))
        << where;
  }
  for (int s = 0; s < tree_shape_count; ++s) {
    for (const int32_t n : {9, 20, 64}) {
      const ultrametric u = ultrametric_matrix(static_cast<tree_shape>(s), n, random);
      const path_bounds bounds(build_pair_list(u.matrix));
      EXPECT_EQ(best_beam_path(bounds, bounds.full_set(), 1).total, u.join_heights)
          << shape_name(static_cast<tree_shape>(s)) << " " << n;
    }
  }
}

// The guide steers: on trees with noise a narrow beam finds V or comes
// close far more often than one greedy path.
TEST(path_beam, comes_closer_to_v_than_a_greedy_path_on_trees_with_noise) {
  std::mt19937_64 random(41);
  int beam_exact = 0;
  int greedy_exact = 0;
  double beam_gap = 0.0;
  double greedy_gap = 0.0;
  constexpr int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    const pair_list list =
        build_pair_list(round % 2 == 0 ? noisy_tree_matrix(20, 0.05, random)
                                       : noisy_additive_tree_matrix(20, 0.05, random));
    const path_bounds bounds(list);
    reference::hashed_diversity plain(list);
    const double v = plain.value(bounds.full_set());
    const double beam = best_beam_path(bounds, bounds.full_set(), 8).total;
    const double greedy = bounds.path_total(bounds.full_set());
    beam_exact += beam == v ? 1 : 0;
    greedy_exact += greedy == v ? 1 : 0;
    beam_gap += (v - beam) / v;
    greedy_gap += (v - greedy) / v;
  }
  EXPECT_GE(beam_exact, rounds / 2);
  EXPECT_GT(beam_exact, greedy_exact);
  EXPECT_LT(beam_gap, greedy_gap / 4);
}

// The same path on a set of two words, its elements across both.
struct wide_bounds {
  using set = wide_set<2>;
  static constexpr int32_t shift = 50;
  const path_bounds& narrow;

  static element_set narrowed(const set& s) {
    element_set n = 0;
    for_each_element(s, [&](int32_t e) { insert(n, e - shift); });
    return n;
  }
  size_t closest_pair(const set& s, size_t from) const {
    return narrow.closest_pair(narrowed(s), from);
  }
  int32_t pair_first(size_t p) const { return narrow.pair_first(p) + shift; }
  int32_t pair_second(size_t p) const { return narrow.pair_second(p) + shift; }
  double pair_distance(size_t p) const { return narrow.pair_distance(p); }
  double representative_bound(const set& s) const {
    return narrow.representative_bound(narrowed(s));
  }
  double path_total(const set& s) const { return narrow.path_total(narrowed(s)); }
};

TEST(path_beam, is_the_same_on_wide_sets) {
  std::mt19937_64 random(43);
  for (int round = 0; round < 6; ++round) {
    const pair_list list = build_pair_list(noisy_additive_tree_matrix(24, 0.05, random));
    const path_bounds bounds(list);
    const wide_bounds wide{bounds};
    wide_set<2> all;
    for_each_element(bounds.full_set(), [&](int32_t e) { insert(all, e + wide_bounds::shift); });
    for (const int width : {1, 8}) {
      for (const beam_guide guide :
           {beam_guide::both, beam_guide::representative_bound, beam_guide::greedy_path}) {
        const beam_path one = best_beam_path(bounds, bounds.full_set(), width, guide);
        const beam_path two = best_beam_path(wide, all, width, guide);
        ASSERT_TRUE(same_bits(one.total, two.total)) << round << " " << width;
        ASSERT_EQ(one.removed.size(), two.removed.size());
        for (size_t k = 0; k < one.removed.size(); ++k) {
          EXPECT_EQ(one.removed[k] + wide_bounds::shift, two.removed[k]) << round << " " << k;
        }
      }
    }
  }
}

TEST(path_beam, takes_two_elements_and_refuses_fewer_or_no_width) {
  const pair_list list = build_pair_list(matrix_from_upper(3, {2.0, 5.0, 3.0}));
  const path_bounds bounds(list);
  const beam_path pair = best_beam_path(bounds, element_set{0b110}, 4);
  EXPECT_EQ(pair.total, 3.0);
  EXPECT_TRUE(pair.removed.empty());
  // Of three, the closest pair is 0 and 1; removing 1 leaves 5.
  const beam_path three = best_beam_path(bounds, bounds.full_set(), 1);
  EXPECT_EQ(three.total, 7.0);
  EXPECT_EQ(three.removed, std::vector<int32_t>{1});
  EXPECT_THROW(best_beam_path(bounds, element_set{0b100}, 4), std::invalid_argument);
  EXPECT_THROW(best_beam_path(bounds, bounds.full_set(), 0), std::invalid_argument);
}

}  // namespace
