/*
 * Works out how much diversity an ensemble loses when each group is removed, then turns the
 * results into console lines, reports, tables, charts and a summary over replicates. The plain and
 * exact calculations each supply a function that values a pair list, and one shared helper runs
 * group_losses with it and follows progress through callbacks. That run fills the caller's
 * contribution_table, so the writers come after it and take the same table together with the V(S)
 * it returned. The replicate routine repeats the calculation quietly on each matrix and summarizes
 * the finished runs against the caller's table.
 */
#include "group_contributions.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "bar_chart.h"
#include "console_frame.h"
#include "contribution_report.h"
#include "engine_options.h"
#include "replicates.h"
#include "result_tables.h"

namespace {

// Prints V(S) and every group's line as soon as it is known.
std::optional<value_interval> contributions(const pair_list& list, const group_list& groups,
                                            contribution_table& table, bool estimated,
                                            const list_value& value_of, bool& partial, bool shown) {
  partial = false;
  // The callbacks capture this call's parameters by reference, so steps must not be kept beyond
  // the call.
  group_loss_steps steps;
  steps.whole_known = [&](const value_interval& v) {
    // Recorded before the test of shown, so a quiet run still tells its caller that a value is
    // only a range.
    if (!v.exact) partial = true;
    if (!shown) return;
    if (!v.exact) {
      std::printf("Diversity of ensemble: between %lf and %lf\n", v.low, v.high);
    } else {
      std::printf("Diversity of ensemble: %lf\n", v.low);
    }
    flush_console();
  };
  steps.group_failed = [&](int32_t g) {
    if (!shown) return;
    // Groups count from 0 inside and from 1 in print: g = 0 appears as group 1.
    std::printf("Impossible to compute the marginal diversity for the group %d\n", g + 1);
    flush_console();
  };
  steps.row_filled = [&](int32_t g) {
    const auto row = static_cast<size_t>(g);
    // An empty bounded column means no row is a range, so emptiness is tested before indexing.
    const bool bounded = !table.bounded.empty() && table.bounded[row] != 0;
    if (bounded) partial = true;
    if (!shown) return;
    if (bounded) {
      std::printf(
          "Marginal diversity of group %d: between %lf and %lf or between %.2lf and %.2lf p.c.\n",
          g + 1, table.dv[row], table.dv_high[row], table.dv_percent[row],
          table.dv_percent_high[row]);
    } else {
      std::printf(estimated ? "Marginal diversity of group %d: %lf ou %.2lf p.c.\n"
                            : "Marginal diversity of group %d: %lf or %.2lf p.c.\n",
                  g + 1, table.dv[row], table.dv_percent[row]);
    }
    flush_console();
  };
  return group_losses(list, groups, table, value_of, steps);
}

}  // namespace

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold, const coin_source& coin,
                                          const engine_settings& settings, console_lines lines) {
  const bool shown = lines == console_lines::shown;
  const int64_t n = element_count(list.count);
  // The threshold itself counts as estimated: with a threshold of 20, 19 elements are solved
  // exactly and 20 are estimated.
  const bool estimated = n >= estimate_threshold;
  // One memo serves V(S) and every V(S-g): their subsets overlap heavily.
  std::optional<diversity_memo> memo;
  // Built only for the exact case. value_of dereferences the memo under the same condition, so the
  // two tests must stay in step.
  if (!estimated) memo.emplace(list, settings);
  const list_value value_of = [&](const pair_list& set) {
    const double v = estimated ? best_of_random_paths(set, simulation_count, coin)
                               : memo->value(elements_of(set));
    // Estimates are marked exact too: here the flag means a single number rather than a range, so
    // an estimate does not set partial.
    return value_interval{v, v, true};
  };
  bool partial = false;
  const std::optional<value_interval> v =
      contributions(list, groups, table, estimated, value_of, partial, shown);
  if (!v) return std::nullopt;
  // value_of gives equal low and high ends, so the low end stands for the whole value.
  return v->low;
}

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold,
                                          const engine_settings& settings, console_lines lines) {
  return group_contributions(list, groups, table, simulation_count, estimate_threshold, coin_flip,
                             settings, lines);
}

// Uses no size threshold and no coin. When the search leaves V(S) or a group's loss as a range,
// partial becomes true and the result keeps both ends.
std::optional<value_interval> exact_group_contributions(const pair_list& list,
                                                        const group_list& groups,
                                                        contribution_table& table,
                                                        const engine_settings& settings,
                                                        bool& partial, console_lines lines) {
  exact_group_values values(list, groups, settings);
  // std::ref makes the calls reach this one object instead of a copy, so whatever it holds is
  // shared between V(S) and the groups.
  return contributions(list, groups, table, false, std::ref(values), partial,
                       lines == console_lines::shown);
}

int32_t write_group_report(const contribution_table& table, double v_set) {
  // A plain number becomes an interval of zero width, so both overloads share one layout.
  return write_group_report(table, value_interval{v_set, v_set, true});
}

int32_t write_group_report(const contribution_table& table, const value_interval& v_set) {
  return write_contribution_report(
      {group_report_name, "Group i  \tV(S-i)    \tdV(i)     \tdV(i) percent\n", "Set V(S)",
       [](int32_t g) { return std::to_string(g + 1) + "       "; }},
      table, v_set);
}

int32_t write_group_table(const std::string& file_name, const contribution_table& table,
                          const value_interval& v_set, bool estimated) {
  return write_contribution_table(
      {file_name, "group", [](int32_t g) { return std::to_string(g + 1); }, estimated}, table,
      v_set);
}

int32_t write_group_chart(const std::string& file_name, const contribution_table& table,
                          double v_set, bool estimated, const contribution_summary* replicates) {
  bar_chart chart = loss_chart(
      table, v_set, "group", "g", [](int32_t g) { return "Group " + std::to_string(g + 1); },
      replicates);
  chart.estimates = estimated;
  return write_bar_chart(file_name, chart);
}

int32_t group_replicates(const std::vector<distance_matrix>& replicates, const group_list& groups,
                         const contribution_table& table, double v_set, int32_t simulation_count,
                         int32_t estimate_threshold, bool exact, const engine_settings& settings,
                         contribution_summary& summary, size_t& done) {
  // One slot per replicate, sized beforehand: each run writes only to its own index r and the
  // vectors never reallocate meanwhile.
  std::vector<contribution_table> tables(replicates.size());
  std::vector<value_interval> v_sets(replicates.size());
  // Reads the first matrix, so replicates must not be empty; its dimension decides the thread
  // count for the whole batch.
  const bool estimated = replicates.front().dimension >= estimate_threshold;
  engine_settings shared = settings;
  // The coin is one generator: its tosses in one order whatever the threads.
  if (estimated) shared.threads = 1;
  const std::vector<size_t> finished =
      for_each_replicate(replicates.size(), shared, [&](size_t r, const engine_settings& share) {
        pair_list list = build_pair_list(replicates[r]);
        bool partial = false;
        if (exact) {
          v_sets[r] = *exact_group_contributions(list, groups, tables[r], share, partial,
                                                 console_lines::quiet);
        } else {
          const double v = *group_contributions(list, groups, tables[r], simulation_count,
                                                estimate_threshold, share, console_lines::quiet);
          v_sets[r] = {v, v, true};
        }
        return partial;
      });
  // Set before the early return, so the caller can tell how many runs finished even when no
  // summary is made.
  done = finished.size();
  // A summary needs at least two runs. With one finished out of five, done is 1, the status is 0,
  // summary is untouched and nothing is printed or written.
  if (done < 2) return 0;
  // Tables and V(S) values are picked with the same index list, which keeps each table paired with
  // its own V(S).
  summary =
      summarize_contributions(table, done_ones(tables, finished), done_ones(v_sets, finished));
  print_contribution_summary(summary, table, "Diversity of ensemble", [](int32_t g) {
    return "Marginal diversity of group " + std::to_string(g + 1);
  });
  if (write_contribution_replicates(group_replicates_name, "group", summary, table, v_set,
                                    [](int32_t g) { return std::to_string(g + 1); }) != 0) {
    // A failed write takes precedence over the partial status below.
    return 1;
  }
  return summary.partial() ? partial_results_status : 0;
}
