/*
 * Turns the losses computed by the engines in element_losses.h into console lines, reports, tables
 * and charts, one row per element. The plain and the exact path have the same shape: refuse a set
 * that is too small, have the engine fill the contribution_table, then print from it unless the
 * lines are quiet. The writers below read that filled table together with V(S), so one of the two
 * paths must have run first. The replicate run calls the same two paths quietly, once per
 * replicate, and condenses their tables into one summary.
 */
#include "element_contributions.h"

#include <ctime>
#include <functional>
#include <vector>

#include "bar_chart.h"
#include "console_frame.h"
#include "contribution_report.h"
#include "element_losses.h"
#include "engine_options.h"
#include "matrix_file.h"
#include "name_text.h"
#include "replicates.h"

void print_time_estimate(int elapsed, int32_t elements, remaining_time remaining) {
  // Whole seconds are too coarse for an estimate from 0 or 1, so the block is left out altogether,
  // its closing empty line included.
  if (elapsed < 2) return;
  std::printf("calculation time: %d s.\n", elapsed);
  if (remaining == remaining_time::not_shown) {
    std::printf("\n");
    return;
  }
  // Dividing by 2.0 keeps the half seconds: 3 s and 10 elements give 15, where integer division
  // would give 10.
  std::printf("expected remaining time: %.0lf s.\n\n", elapsed / 2.0 * elements);
}

namespace {

// True after the message for a set of fewer than three elements.
bool too_small(const pair_list& list) {
  // The count is of pairs, not elements, yet the same bound serves: three elements make 3 pairs,
  // two make only 1.
  if (list.count >= 3) return false;
  std::printf(
      "Impossible to compute the marginal divercity:\n the matrix dimension is less then 3\n");
  return true;
}

}  // namespace

std::optional<double> element_contributions(contribution_table& table, const pair_list& list,
                                            const element_names& names,
                                            const engine_settings& settings,
                                            remaining_time remaining, console_lines lines) {
  const bool shown = lines == console_lines::shown;
  if (too_small(list)) return std::nullopt;
  const std::time_t t0 = std::time(nullptr);
  // On the console V(S) comes first, then the time it took and the time the
  // others are expected to take.
  std::time_t t1 = t0;
  std::function<void(double)> announce;
  // Left empty when quiet, and memo_element_losses tests for that: without a callback it restricts
  // the memo to the values of S and of each S-i before it starts.
  if (shown) {
    // Called from inside memo_element_losses, once V(S) is known and before the sets without one
    // element are evaluated. The table is sized by then, so table.count is already valid here, and
    // the captured locals are still alive.
    announce = [&](double v) {
      t1 = std::time(nullptr);
      std::printf("\nDiversity of set: %lf \n", v);
      print_time_estimate(static_cast<int>(std::difftime(t1, t0)), table.count, remaining);
      // The long part of the work follows, so V(S) must not wait in the output buffer.
      flush_console();
    };
  }
  const double v = memo_element_losses(table, list, settings, announce);
  if (!shown) return v;
  std::time_t t2 = t1;
  // Every row was filled before memo_element_losses returned; this loop only prints.
  for (int32_t i = 0; i < table.count; ++i) {
    const auto row = static_cast<size_t>(i);
    t2 = std::time(nullptr);
    std::printf("Marginal diversity of %s: %lf or %.2lf percent\n",
                written_name(names.name(i)).c_str(), table.dv[row], table.dv_percent[row]);
    flush_console();
  }
  // Counted from t0, so V(S) and all rows are included.
  std::printf("calculation time: %d s.\n", static_cast<int>(std::difftime(t2, t0)));
  flush_console();
  return v;
}

std::optional<value_interval> exact_element_contributions(contribution_table& table,
                                                          const pair_list& list,
                                                          const element_names& names,
                                                          const engine_settings& settings,
                                                          bool& partial, console_lines lines) {
  const bool shown = lines == console_lines::shown;
  // Cleared before the size check, so that a caller's old value does not survive the early return.
  partial = false;
  if (too_small(list)) return std::nullopt;
  const std::time_t t0 = std::time(nullptr);
  const value_interval v = exact_element_losses(table, list, settings);
  // Both tests are needed: a stopped run can have V(S) proven while some V(S-i) is still an
  // interval. Set before the quiet return, because element_replicates relies on it.
  partial = !v.exact || any_row_bounded(table);
  if (!shown) return v;
  const std::time_t t1 = std::time(nullptr);
  if (v.exact) {
    std::printf("\nDiversity of set: %lf \n", v.low);
  } else {
    std::printf("\nDiversity of set: between %lf and %lf \n", v.low, v.high);
  }
  // The engine returns V(S) and all rows together, so this time already covers the whole
  // calculation and nothing remains to be estimated.
  print_time_estimate(static_cast<int>(std::difftime(t1, t0)), table.count,
                      remaining_time::not_shown);
  flush_console();

  std::time_t t2 = t1;
  for (int32_t i = 0; i < table.count; ++i) {
    const auto row = static_cast<size_t>(i);
    t2 = std::time(nullptr);
    // An empty `bounded` means that no row is an interval; it must be tested first, since indexing
    // it would read out of range.
    if (table.bounded.empty() || table.bounded[row] == 0) {
      std::printf("Marginal diversity of %s: %lf or %.2lf percent\n",
                  written_name(names.name(i)).c_str(), table.dv[row], table.dv_percent[row]);
    } else {
      std::printf(
          "Marginal diversity of %s: between %lf and %lf or between %.2lf and %.2lf percent\n",
          written_name(names.name(i)).c_str(), table.dv[row], table.dv_high[row],
          table.dv_percent[row], table.dv_percent_high[row]);
    }
    flush_console();
  }
  std::printf("calculation time: %d s.\n", static_cast<int>(std::difftime(t2, t0)));
  flush_console();
  return v;
}

int32_t write_element_report(const contribution_table& table, double v_set,
                             const element_names& names) {
  // A plain value is an interval with equal ends, marked exact, so both kinds of run share one
  // writer.
  return write_element_report(table, value_interval{v_set, v_set, true}, names);
}

int32_t write_element_report(const contribution_table& table, const value_interval& v_set,
                             const element_names& names) {
  return write_contribution_report(
      {element_report_name, "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n", "V(S)  ",
       [&](int32_t i) { return written_name(names.name(i)); }},
      table, v_set);
}

int32_t write_element_table(const std::string& file_name, const contribution_table& table,
                            const value_interval& v_set, const element_names& names) {
  // Names go in as they are, whereas the report above passes them through written_name, which puts
  // a name holding a blank in quotes.
  return write_contribution_table(
      {file_name, "element", [&](int32_t i) { return std::string(names.name(i)); }}, table, v_set);
}

int32_t write_element_chart(const std::string& file_name, const contribution_table& table,
                            double v_set, const element_names& names,
                            const contribution_summary* replicates) {
  return write_bar_chart(file_name,
                         loss_chart(
                             table, v_set, "element", "i",
                             [&](int32_t i) { return std::string(names.name(i)); }, replicates));
}

int32_t element_replicates(const std::vector<distance_matrix>& replicates,
                           const contribution_table& table, double v_set,
                           const element_names& names, bool exact, const engine_settings& settings,
                           contribution_summary& summary, size_t& done) {
  // One slot per replicate, sized beforehand: each call below writes only its own slot r, so the
  // order in which they finish does not matter.
  std::vector<contribution_table> tables(replicates.size());
  std::vector<value_interval> v_sets(replicates.size());
  const std::vector<size_t> finished =
      for_each_replicate(replicates.size(), settings, [&](size_t r, const engine_settings& share) {
        pair_list list = build_pair_list(replicates[r]);
        alloc_contribution_table(tables[r], list);
        bool partial = false;
        if (exact) {
          // Dereferenced unchecked here and in the other branch: each replicate must have at least
          // three elements, as both functions return nothing for fewer.
          v_sets[r] = *exact_element_contributions(tables[r], list, names, share, partial,
                                                   console_lines::quiet);
        } else {
          const double v = *element_contributions(tables[r], list, names, share,
                                                  remaining_time::not_shown, console_lines::quiet);
          v_sets[r] = {v, v, true};
        }
        return partial;
      });
  // Set before the early return, so the caller learns the number even when it is too low for a
  // summary; `summary` is then left untouched.
  done = finished.size();
  if (done < 2) return 0;
  // Both selections use the same `finished` indices, which keeps each table beside its own V(S).
  summary =
      summarize_contributions(table, done_ones(tables, finished), done_ones(v_sets, finished));
  print_contribution_summary(summary, table, "Diversity of set", [&](int32_t i) {
    return "Marginal diversity of " + written_name(names.name(i));
  });
  // A write error takes precedence over the partial status; the summary has been filled and
  // printed by then.
  if (write_contribution_replicates(element_replicates_name, "element", summary, table, v_set,
                                    [&](int32_t i) { return std::string(names.name(i)); }) != 0) {
    return 1;
  }
  return summary.partial() ? partial_results_status : 0;
}
