#include "element_contributions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"

namespace {

// The expected time is elapsed * elements / 2, so 3 s with 10 elements gives 15 s.
TEST(print_time_estimate, only_from_two_seconds) {
  constexpr remaining_time estimated = remaining_time::estimated;
  constexpr remaining_time not_shown = remaining_time::not_shown;
  struct row {
    int elapsed;
    int32_t elements;
    remaining_time remaining;
    const char* out;
  } rows[] = {
      {0, 10, estimated, ""},
      {1, 30, estimated, ""},
      {2, 3, estimated, "calculation time: 2 s.\nexpected remaining time: 3 s.\n\n"},
      {3, 10, estimated, "calculation time: 3 s.\nexpected remaining time: 15 s.\n\n"},
      // 7.5 rounds to even
      {5, 3, estimated, "calculation time: 5 s.\nexpected remaining time: 8 s.\n\n"},
      // --exact: the time alone, and the empty line that ends the block
      {1, 40, not_shown, ""},
      {2, 40, not_shown, "calculation time: 2 s.\n\n"},
      {40, 64, not_shown, "calculation time: 40 s.\n\n"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(printed([&] { print_time_estimate(r.elapsed, r.elements, r.remaining); }), r.out)
        << r.elapsed << " s, " << r.elements << " elements";
  }
}

// The table holds the values of the plain recursion on each element's list.
TEST(element_contributions, fills_every_row_like_the_recursion) {
  // A fixed seed gives the same matrices on each run.
  std::mt19937_64 random(99);
  for (matrix_kind kind : {matrix_kind::odd_steps, matrix_kind::with_negatives}) {
    const int32_t n = 9;
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    element_names names;
    for (int32_t i = 0; i < n; ++i) names.slots.push_back("e" + std::to_string(i));
    contribution_table table;
    alloc_contribution_table(table, list);
    ASSERT_EQ(table.count, n);
    std::optional<double> v;
    printed([&] { v = element_contributions(table, list, names); });
    ASSERT_TRUE(v.has_value());
    const double whole = reference::plain_diversity(list);
    EXPECT_TRUE(same_bits(*v, whole));
    for (int32_t i = 0; i < n; ++i) {
      const auto r = static_cast<size_t>(i);
      const double without = reference::plain_diversity(reference::copy_without(list, i));
      EXPECT_EQ(table.index[r], i);
      EXPECT_TRUE(same_bits(table.v_without[r], without)) << kind_name(kind) << " " << i;
      EXPECT_TRUE(same_bits(table.dv[r], whole - without));
      // Divide first, then multiply: another order may round the last bit differently.
      EXPECT_TRUE(same_bits(table.dv_percent[r], (whole - without) / whole * 100.0));
    }
  }
}

// A name that holds a blank stands in quotes on the console and in the
// report, each row's first column as long as the quotes make it.
TEST(element_contributions, a_name_with_a_blank_stands_in_quotes) {
  std::mt19937_64 random(7);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::odd_steps, 3, random));
  element_names names;
  names.slots = {"Red Poll", "B", "C"};
  contribution_table table;
  alloc_contribution_table(table, list);
  std::optional<double> v;
  const std::string out = printed([&] { v = element_contributions(table, list, names); });
  ASSERT_TRUE(v.has_value());
  EXPECT_NE(out.find("\nMarginal diversity of \"Red Poll\": "), std::string::npos) << out;
  EXPECT_NE(out.find("\nMarginal diversity of B: "), std::string::npos) << out;
  temp_dir dir;
  std::vector<char> here(4096);
  ASSERT_NE(getcwd(here.data(), here.size()), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  printed([&] { EXPECT_EQ(write_element_report(table, *v, names), 0); });
  ASSERT_EQ(chdir(here.data()), 0);
  const std::string report = dir.read("m_output.txt").value_or("");
  EXPECT_NE(report.find("\n\"Red Poll\"\t"), std::string::npos) << report;
  EXPECT_NE(report.find("\nB\t"), std::string::npos) << report;
}

// Stopped after a number of subsets, the run is partial whenever V(S) or
// any V(S-i) is an interval, and every row holds the value of the run that
// was not stopped: the exact rows that value, the others between their two
// ends. On this tree with noise, some stops leave V(S) proven and rows still
// open: a run that looked at V(S) alone would end as complete and draw its
// chart.
TEST(exact_element_contributions, partial_when_any_value_is_an_interval) {
  std::mt19937_64 random(2);
  const int32_t n = 24;
  const pair_list list = build_pair_list(noisy_tree_matrix(n, 0.05, random));
  element_names names;
  for (int32_t i = 0; i < n; ++i) names.slots.push_back("e" + std::to_string(i));
  contribution_table whole_run;
  const double whole = exact_element_losses(whole_run, list, roomy_settings()).low;
  const std::vector<double>& without = whole_run.v_without;
  bool whole_proven_rows_open = false;
  for (uint64_t stop = 1 << 8; stop <= (uint64_t{1} << 20); stop *= 2) {
    engine_settings settings = roomy_settings();
    settings.threads = 1;
    settings.stop_after_subsets = stop;
    contribution_table table;
    alloc_contribution_table(table, list);
    bool partial = false;
    std::optional<value_interval> v;
    printed([&] { v = exact_element_contributions(table, list, names, settings, partial); });
    ASSERT_TRUE(v.has_value());
    EXPECT_LE(v->low, whole);
    EXPECT_GE(v->high, whole);
    const bool rows_open = any_row_bounded(table);
    EXPECT_EQ(partial, !v->exact || rows_open) << "stopped after " << stop << " subsets";
    if (v->exact && rows_open) whole_proven_rows_open = true;
    for (int32_t i = 0; i < n; ++i) {
      const auto r = static_cast<size_t>(i);
      const bool open = !table.bounded.empty() && table.bounded[r] != 0;
      const double high = open ? table.v_without_high[r] : table.v_without[r];
      EXPECT_LE(table.v_without[r], without[r]) << stop << " " << i;
      EXPECT_GE(high, without[r]) << stop << " " << i;
    }
    if (!partial) break;
  }
  EXPECT_TRUE(whole_proven_rows_open) << "no stop left V(S) proven and a row open: the "
                                         "fixture no longer shows the case";
}

}  // namespace
