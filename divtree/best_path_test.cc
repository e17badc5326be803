#include "best_path.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <sstream>

#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"
#include "testing/exhaustive_search.h"

namespace {

// The set's list from its distances above the diagonal, in row-major order.
pair_list list_of(int32_t n, const std::vector<double>& upper) {
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n * n), 0.0);
  size_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j, ++k) {
      matrix.values[static_cast<size_t>(i * n + j)] = upper.at(k);
      matrix.values[static_cast<size_t>(j * n + i)] = upper.at(k);
    }
  }
  return build_pair_list(matrix);
}

path_table fast_best(const pair_list& list) {
  path_table best;
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  search_best_path(list, best, current, 0);
  return best;
}

path_table exhaustive_best(const pair_list& list, bool first_path_enters = true) {
  path_table best;
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  reference::exhaustive_search(list, best, current, first_path_enters);
  return best;
}

// The first row where the two tables differ, the doubles by their bits;
// empty when they are identical.
std::string difference(const path_table& got, const path_table& want) {
  if (got.count != want.count) return "row counts differ";
  for (size_t k = 0; k < static_cast<size_t>(want.count); ++k) {
    if (got.representative[k] != want.representative[k] || got.link[k] != want.link[k] ||
        !same_bits(got.distance[k], want.distance[k]) ||
        !same_bits(got.cumulated[k], want.cumulated[k])) {
      std::ostringstream text;
      text.precision(17);
      text << "row " << k << ": got (" << got.representative[k] << ", " << got.link[k] << ", "
           << got.distance[k] << ", " << got.cumulated[k] << "), want (" << want.representative[k]
           << ", " << want.link[k] << ", " << want.distance[k] << ", " << want.cumulated[k] << ")";
      return text.str();
    }
  }
  return "";
}

struct row {
  int32_t representative;
  int32_t link;
  double distance;
  double cumulated;
};

path_table table_of(const std::vector<row>& rows) {
  path_table table;
  table.count = static_cast<int32_t>(rows.size());
  for (const row& r : rows) {
    table.representative.push_back(r.representative);
    table.link.push_back(r.link);
    table.distance.push_back(r.distance);
    table.cumulated.push_back(r.cumulated);
  }
  return table;
}

TEST(alloc_path_table, one_zero_filled_row_per_step) {
  path_table table;
  alloc_path_table(table, list_of(5, std::vector<double>(10, 3.0)));
  EXPECT_EQ(difference(
                table,
                table_of({{0, 0, 0.0, 0.0}, {0, 0, 0.0, 0.0}, {0, 0, 0.0, 0.0}, {0, 0, 0.0, 0.0}})),
            "");
}

TEST(search_best_path, hand_worked_sets) {
  struct example {
    const char* name;
    int32_t n;
    std::vector<double> upper;
    std::vector<row> best;
  };
  const example examples[] = {
      {"two elements", 2, {2.5}, {{0, 1, 2.5, 2.5}}},
      // Dropping 0 gives 1 + 3, dropping 1 gives 1 + 2.
      {"three elements", 3, {1, 2, 3}, {{1, 0, 1, 1}, {1, 2, 3, 4}}},
      // Both paths total 3: the first one met stays.
      {"tied totals", 3, {1, 2, 2}, {{1, 0, 1, 1}, {1, 2, 2, 3}}},
      // Paths total 6, 9, 10 and, last, 1 + 3 + 7.
      {"last path best", 4, {1, 7, 6, 6, 2, 3}, {{0, 1, 1, 1}, {2, 3, 3, 4}, {0, 2, 7, 11}}},
      // No total above 0.0: the first path of the highest total, not the
      // zero-filled table.
      {"two at zero", 2, {0}, {{0, 1, 0, 0}}},
      {"all zero", 4, std::vector<double>(6, 0.0), {{1, 0, 0, 0}, {2, 1, 0, 0}, {2, 3, 0, 0}}},
      // Sorted (1,2,-3), (0,2,-2), (0,1,-1): dropping 1 totals -5, dropping 2 -4.
      {"negatives", 3, {-1, -2, -3}, {{1, 2, -3, -3}, {0, 1, -1, -4}}},
  };
  for (const example& e : examples) {
    EXPECT_EQ(difference(fast_best(list_of(e.n, e.upper)), table_of(e.best)), "") << e.name;
  }
}

TEST(search_best_path, same_rows_as_the_exhaustive_search_on_random_sets) {
  for (uint64_t seed = 0; seed < 3; ++seed) {
    for (int kind = 0; kind < matrix_kind_count; ++kind) {
      for (int32_t n = 2; n <= 16; ++n) {
        std::mt19937_64 random(seed * 1000 + static_cast<uint64_t>(kind * 100 + n));
        const pair_list list =
            build_pair_list(random_matrix(static_cast<matrix_kind>(kind), n, random));
        ASSERT_EQ(difference(fast_best(list), exhaustive_best(list)), "")
            << "seed " << seed << ", kind " << kind_name(static_cast<matrix_kind>(kind)) << ", n "
            << n;
      }
    }
  }
}

// The values of the pruned search give the memo's path, row for row, bit
// for bit, on every kind (the -0.0 of none: those take the memo).
TEST(search_best_path, same_rows_from_the_pruned_search_as_from_the_memo) {
  std::mt19937_64 random(29);
  for (int round = 0; round < 2 * matrix_kind_count + 4; ++round) {
    const int32_t n = 12 + round % 9;
    const distance_matrix matrix =
        round < 2 * matrix_kind_count
            ? random_matrix(static_cast<matrix_kind>(round % matrix_kind_count), n, random)
            : noisy_tree_matrix(n + 6, 0.05, random);
    const pair_list list = build_pair_list(matrix);
    path_table pruned;
    path_table current;
    alloc_path_table(pruned, list);
    alloc_path_table(current, list);
    engine_settings settings;
    settings.memory_limit = uint64_t{256} << 20;
    exact_values values(list, settings, exact_method::pruned_search);
    search_best_path(list, values, pruned, current, 0);
    ASSERT_EQ(difference(pruned, fast_best(list)), "") << "round " << round;
  }
}

TEST(search_best_path, same_rows_as_the_exhaustive_search_at_extreme_magnitudes) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> pick(0, 5);
  // Sums that overflow to infinity, sums that lose every small term, and
  // negative zeros, whose bits a careless 0.0 + d would change.
  const double huge[] = {DBL_MAX, -DBL_MAX, DBL_MAX / 2, 1e308, -1e307, 1.0};
  const double lossy[] = {1e16, 1.0, 3.0, 0.5, -1e16, 2.0};
  const double zeros[] = {-0.0, 0.0, -0.0, 1e-310, 2e-310, -0.0};
  for (const double* values : {huge, lossy, zeros}) {
    for (int32_t n = 3; n <= 10; ++n) {
      std::vector<double> upper(static_cast<size_t>(n * (n - 1) / 2));
      for (double& d : upper) d = values[pick(random)];
      const pair_list list = list_of(n, upper);
      EXPECT_EQ(difference(fast_best(list), exhaustive_best(list)), "")
          << "first value " << values[0] << ", n " << n;
    }
  }
}

TEST(search_best_path, first_path_enters_only_where_no_total_is_above_zero) {
  // With a total above 0.0 somewhere, taking the first path first changes
  // nothing: the zero-filled table would have lost to the same path.
  int compared = 0;
  for (int kind = 0; kind < matrix_kind_count; ++kind) {
    for (int32_t n = 2; n <= 12; ++n) {
      std::mt19937_64 random(static_cast<uint64_t>(kind * 100 + n));
      const pair_list list =
          build_pair_list(random_matrix(static_cast<matrix_kind>(kind), n, random));
      const path_table plain = exhaustive_best(list, false);
      if (!(plain.cumulated.back() > 0.0)) continue;
      ++compared;
      EXPECT_EQ(difference(fast_best(list), plain), "")
          << "kind " << kind_name(static_cast<matrix_kind>(kind)) << ", n " << n;
    }
  }
  EXPECT_GT(compared, 60);
}

TEST(search_best_path, continues_a_path_from_a_given_level) {
  // The step on the whole set is already in row 0; the search goes on below
  // it exactly as the exhaustive search does.
  for (int32_t n = 3; n <= 10; ++n) {
    std::mt19937_64 random(static_cast<uint64_t>(n));
    const pair_list list = build_pair_list(random_matrix(matrix_kind::odd_steps, n, random));
    const pair_list rest = drop_element(list, list.first[0]);
    path_table fast;
    path_table fast_current;
    path_table slow;
    path_table slow_current;
    for (path_table* table : {&fast, &fast_current, &slow, &slow_current}) {
      alloc_path_table(*table, list);
      table->representative[0] = list.second[0];
      table->link[0] = list.first[0];
      table->distance[0] = list.distance[0];
      table->cumulated[0] = list.distance[0];
    }
    search_best_path(rest, fast, fast_current, 1);
    bool found = false;
    reference::exhaustive_search(rest, slow, slow_current, 1, true, found);
    EXPECT_EQ(difference(fast, slow), "") << "n " << n;
  }
}

}  // namespace
