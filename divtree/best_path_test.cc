#include "best_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <memory>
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

// The first fault of `path` as an elimination path of the list's set: each
// row's pair is the closest pair of what remains (in the list's order), its
// link leaves, the last row is the last pair, and the running totals are
// the search's. Empty when there is none.
std::string path_fault(const pair_list& list, const path_table& path) {
  const auto n = static_cast<size_t>(element_count(list.count));
  if (path.count != static_cast<int32_t>(n - 1)) return "row count";
  std::vector<bool> left(n, true);
  for (size_t row = 0; row + 1 < n; ++row) {
    size_t p = 0;
    while (!left[static_cast<size_t>(list.first[p])] || !left[static_cast<size_t>(list.second[p])])
      ++p;
    const int32_t a = path.representative[row];
    const int32_t b = path.link[row];
    if (!((a == list.first[p] && b == list.second[p]) ||
          (a == list.second[p] && b == list.first[p]))) {
      return "row " + std::to_string(row) + ": not the closest pair";
    }
    const double total = row == 0 ? list.distance[p] : list.distance[p] + path.cumulated[row - 1];
    if (!same_bits(path.distance[row], list.distance[p]) ||
        !same_bits(path.cumulated[row], total)) {
      return "row " + std::to_string(row) + ": distance or running total";
    }
    left[static_cast<size_t>(b)] = false;
  }
  return "";
}

// The search's first path: each step drops the first element of the pair.
path_table first_path(const pair_list& list) {
  path_table path;
  alloc_path_table(path, list);
  pair_list rest = list;
  for (size_t row = 0; row < static_cast<size_t>(path.count); ++row) {
    const bool last = rest.count == 1;
    path.representative[row] = last ? rest.first[0] : rest.second[0];
    path.link[row] = last ? rest.second[0] : rest.first[0];
    path.distance[row] = rest.distance[0];
    path.cumulated[row] = row == 0 ? rest.distance[0] : rest.distance[0] + path.cumulated[row - 1];
    if (!last) rest = drop_element(rest, rest.first[0]);
  }
  return path;
}

path_table pairs_only(const pair_list& list) {
  path_table path;
  alloc_path_table(path, list);
  exact_values values(list, engine_settings{});
  pairs_only_path(values, path);
  return path;
}

TEST(pairs_only_path, keeps_the_element_farther_from_the_rest) {
  struct example {
    const char* name;
    int32_t n;
    std::vector<double> upper;
    std::vector<row> path;
  };
  const example examples[] = {
      {"two elements", 2, {2.5}, {{0, 1, 2.5, 2.5}}},
      // 0 is 2 from 2, 1 is 3 from it: 0 is dropped.
      {"the first nearer", 3, {1, 2, 3}, {{1, 0, 1, 1}, {1, 2, 3, 4}}},
      {"the second nearer", 3, {1, 3, 2}, {{0, 1, 1, 1}, {0, 2, 3, 4}}},
      {"a tie drops the first", 3, {1, 2, 2}, {{1, 0, 1, 1}, {1, 2, 2, 3}}},
      // 0 is 3 from the rest, 1 is 5; then 2 is 5 from 1, 3 is 6.
      {"four elements", 4, {1, 3, 4, 5, 6, 2}, {{1, 0, 1, 1}, {3, 2, 2, 3}, {1, 3, 6, 9}}},
  };
  for (const example& e : examples) {
    EXPECT_EQ(difference(pairs_only(list_of(e.n, e.upper)), table_of(e.path)), "") << e.name;
  }
  std::mt19937_64 random(5);
  for (int kind = 0; kind < matrix_kind_count; ++kind) {
    const pair_list list =
        build_pair_list(random_matrix(static_cast<matrix_kind>(kind), 20, random));
    EXPECT_EQ(path_fault(list, pairs_only(list)), "") << kind_name(static_cast<matrix_kind>(kind));
  }
}

TEST(recursion_total, adds_from_the_last_step_up) {
  // From the top, 1 + 1 + 1e16 keeps both ones; from the last step up each
  // one is lost to 1e16 in turn.
  const path_table path = table_of({{0, 1, 1.0, 1.0}, {0, 2, 1.0, 2.0}, {0, 3, 1e16, 1e16 + 2}});
  EXPECT_EQ(recursion_total(path), 1e16);
}

// Settings of one thread that an interruption stops as the engine ends its
// `stop_after`-th calculation (before any at 0, never at -1), counting the
// calculations begun after it in `begun_after`.
engine_settings interrupted_settings(int stop_after, std::atomic<bool>& interrupted,
                                     int& begun_after) {
  engine_settings settings;
  settings.threads = 1;
  settings.memory_limit = uint64_t{256} << 20;
  interrupted = stop_after == 0;
  begun_after = 0;
  settings.interrupted = &interrupted;
  auto ended = std::make_shared<int>(0);
  settings.progress = [&interrupted, &begun_after, stop_after, ended](const engine_progress& at) {
    if (at.stage == engine_progress::begin && interrupted && stop_after > 0) ++begun_after;
    if (at.stage == engine_progress::end && ++*ended == stop_after) interrupted = true;
  };
  return settings;
}

// The fallback of a search stopped before it began.
path_table fallback_of(const pair_list& list) {
  std::atomic<bool> interrupted;
  int begun_after = 0;
  exact_values values(list, interrupted_settings(0, interrupted, begun_after));
  path_table path;
  alloc_path_table(path, list);
  stopped_search_path(values, path);
  return path;
}

distance_matrix random_set(matrix_kind kind, int32_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  return random_matrix(kind, n, random);
}

distance_matrix noisy_tree(int32_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  return noisy_tree_matrix(n, 0.05, random);
}

// The search ends at the first set it looks at after the interruption: no
// calculation begins after it. Stopped during V(S), it does not begin.
TEST(search_best_path, an_interruption_ends_the_search_at_once) {
  struct stop_case {
    const char* name;
    distance_matrix matrix;
    exact_method method;
    int stop_after;
    bool whole_exact;  // V(S) known before the stop, and a path met
  };
  const stop_case cases[] = {
      {"during V(S)", random_set(matrix_kind::random_doubles, 16, 12), exact_method::memo, 0,
       false},
      {"once the memo knows V(S): its first path", random_set(matrix_kind::random_doubles, 16, 1),
       exact_method::memo, 1, true},
      {"the pruned search at its 400th value", noisy_tree(30, 1), exact_method::pruned_search, 400,
       true},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    const pair_list list = build_pair_list(c.matrix);
    std::atomic<bool> interrupted;
    int begun_after = 0;
    const engine_settings settings = interrupted_settings(c.stop_after, interrupted, begun_after);
    exact_values values(list, settings);
    ASSERT_EQ(values.method(), c.method);
    path_table best;
    path_table current;
    alloc_path_table(best, list);
    alloc_path_table(current, list);
    const path_search_end end = search_best_path(list, values, best, current, 0, settings);
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(begun_after, 0);
    EXPECT_EQ(end.whole.exact, c.whole_exact);
    EXPECT_EQ(end.found, c.whole_exact);
    if (end.found) {
      EXPECT_EQ(path_fault(list, best), "");
    }
  }
}

// Stopped, the run leaves the best path the search met, or the fallback
// where that totals more or the search met none; proven where the path
// gives V(S). Never above the whole search's path; not stopped, that path.
TEST(best_exact_path, a_stopped_search_leaves_its_best_path_or_a_better_fallback) {
  // The search's path where it is better (found before the stop, or the
  // first where the stop came at once), the fallback, or the whole search's.
  enum class kept { fallback, search_best, first_path, whole_search };
  struct stop_case {
    const char* name;
    distance_matrix matrix;
    exact_method method;
    int stop_after;
    bool whole_exact;  // V(S) known before the stop
    kept path;
    bool proven;
  };
  const stop_case cases[] = {
      {"during V(S): the fallback", random_set(matrix_kind::random_doubles, 16, 12),
       exact_method::memo, 0, false, kept::fallback, false},
      {"after the first path: the fallback, better", random_set(matrix_kind::random_doubles, 16, 1),
       exact_method::memo, 1, true, kept::fallback, false},
      // The first paths met reach V, the fallback not.
      {"after the first paths: the search's, better, proven",
       random_set(matrix_kind::random_doubles, 14, 23), exact_method::memo, 1, true,
       kept::search_best, true},
      // Every path totals V, which the bounds give at once.
      {"during V(S), every path totalling V: proven", random_set(matrix_kind::all_equal, 12, 1),
       exact_method::pruned_search, 0, true, kept::first_path, true},
      {"never: the whole search's rows", noisy_tree(30, 2), exact_method::pruned_search, -1, true,
       kept::whole_search, true},
      // The pairs-only path totals as much by other rows: the first path met
      // of the largest total stays.
      {"never, the pairs-only path tying: the whole search's rows",
       random_set(matrix_kind::with_zeros, 10, 15), exact_method::memo, -1, true,
       kept::whole_search, true},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    const pair_list list = build_pair_list(c.matrix);
    std::atomic<bool> interrupted;
    int begun_after = 0;
    const engine_settings settings = interrupted_settings(c.stop_after, interrupted, begun_after);
    ASSERT_EQ(exact_values(list, settings).method(), c.method);
    interrupted = c.stop_after == 0;
    path_table best;
    path_table current;
    alloc_path_table(best, list);
    alloc_path_table(current, list);
    const exact_path answer = best_exact_path(list, settings, best, current);

    EXPECT_EQ(path_fault(list, best), "");
    EXPECT_EQ(answer.stopped, c.stop_after >= 0);
    EXPECT_EQ(answer.whole.exact, c.whole_exact);
    EXPECT_EQ(answer.proven, c.proven);
    diversity_memo memo(list);
    const double v = memo.value(memo.full_set());
    EXPECT_LE(answer.whole.low, v);
    EXPECT_GE(answer.whole.high, v);
    const path_table whole_search = fast_best(list);
    EXPECT_LE(best.cumulated.back(), whole_search.cumulated.back());
    switch (c.path) {
      case kept::fallback:
        EXPECT_EQ(difference(best, fallback_of(list)), "");
        EXPECT_GT(best.cumulated.back(), first_path(list).cumulated.back());
        break;
      case kept::search_best:
        EXPECT_GT(best.cumulated.back(), fallback_of(list).cumulated.back());
        break;
      case kept::first_path:
        EXPECT_EQ(difference(best, first_path(list)), "");
        EXPECT_GE(best.cumulated.back(), fallback_of(list).cumulated.back());
        break;
      case kept::whole_search:
        EXPECT_EQ(difference(best, whole_search), "");
        break;
    }
  }
}

// The fallback is a path of the set, never below the pairs-only path, and
// on most sets above it: the lower ends lead to better paths.
TEST(stopped_search_path, the_better_of_the_pairs_only_and_the_lower_ends_paths) {
  int above = 0;
  int sets = 0;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    for (int kind = 0; kind < matrix_kind_count; ++kind) {
      const pair_list list = build_pair_list(random_set(static_cast<matrix_kind>(kind), 14, seed));
      const path_table fallback = fallback_of(list);
      SCOPED_TRACE(kind_name(static_cast<matrix_kind>(kind)));
      EXPECT_EQ(path_fault(list, fallback), "");
      EXPECT_GE(fallback.cumulated.back(), pairs_only(list).cumulated.back());
      above += fallback.cumulated.back() > pairs_only(list).cumulated.back() ? 1 : 0;
      ++sets;
    }
  }
  EXPECT_GT(above, sets / 3);
}

}  // namespace
