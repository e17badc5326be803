#include "group_contributions.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "bar_chart.h"
#include "console_frame.h"
#include "contribution_report.h"
#include "diversity_memo.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "exact_values.h"
#include "pair_list.h"
#include "portable.h"
#include "replicates.h"
#include "result_tables.h"

pair_list drop_group(const pair_list& list, const std::vector<int32_t>& members, int32_t size) {
  if (static_cast<size_t>(size) == members.size()) return drop_members(list, members);
  return drop_members(list, std::vector<int32_t>(members.begin(), members.begin() + size));
}

namespace {

// Values of the whole set and of its reduced lists, one way per run: random
// paths, the memo, or with --exact the engine exact_values chooses.
class value_source {
 public:
  value_source(const pair_list& list, bool estimated, bool exact, int32_t simulation_count,
               const coin_source& coin, const engine_settings& settings)
      : estimated_(estimated), simulation_count_(simulation_count), coin_(coin) {
    // One memo serves V(S) and every V(S-g): their subsets overlap heavily.
    if (exact) {
      exact_.emplace(list, settings);
    } else if (!estimated_) {
      memo_.emplace(list, settings);
    }
  }

  // With the pruned search, the values of all `subsets` side by side on the
  // threads; the memo takes them one by one as before.
  void prepare(const std::vector<element_subset>& subsets) {
    if (!exact_ || exact_->method() != exact_method::pruned_search) return;
    std::vector<value_interval> found;
    exact_->evaluate_subsets(subsets, found);
    for (size_t k = 0; k < subsets.size(); ++k) known_[subsets[k]] = found[k];
  }

  value_interval value_of(const pair_list& list) {
    if (exact_) {
      const element_subset subset = elements_in<element_subset>(list);
      const auto known = known_.find(subset);
      return known != known_.end() ? known->second : exact_->subset_value(subset);
    }
    const double v = estimated_ ? best_of_random_paths(list, simulation_count_, coin_)
                                : memo_->value(elements_of(list));
    return value_interval{v, v, true};
  }

 private:
  bool estimated_;
  int32_t simulation_count_;
  const coin_source& coin_;
  std::optional<diversity_memo> memo_;
  std::optional<exact_values> exact_;
  std::unordered_map<element_subset, value_interval, set_hasher> known_;
};

std::optional<value_interval> contributions(const pair_list& list, const group_list& groups,
                                            contribution_table& table, bool estimated,
                                            value_source& values, bool& partial, bool shown) {
  partial = false;
  const value_interval v = values.value_of(list);
  if (!v.exact) {
    partial = true;
    if (shown) std::printf("Diversity of ensemble: between %lf and %lf\n", v.low, v.high);
  } else if (shown) {
    std::printf("Diversity of ensemble: %lf\n", v.low);
  }
  if (shown) flush_console();

  size_contribution_table(table, groups.count);
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    // A group that removes nothing leaves the set, and its value, as they
    // are: an estimate of its own would lose to V(S) by chance alone.
    if (groups.sizes[row] == 0) {
      fill_contribution_bounds(table, g, g, v, v);
    } else {
      pair_list reduced = drop_group(list, groups.members[row], groups.sizes[row]);
      if (reduced.count < 1) {
        if (!shown) return std::nullopt;
        std::printf("Impossible to compute the marginal diversity for the group %d\n", g + 1);
        flush_console();
        return std::nullopt;
      }
      fill_contribution_bounds(table, g, g, v, values.value_of(reduced));
      free_pair_list(reduced);
    }
    if (!table.bounded.empty() && table.bounded[row] != 0) partial = true;
    if (!shown) continue;
    if (!table.bounded.empty() && table.bounded[row] != 0) {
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
  }
  return v;
}

}  // namespace

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold, const coin_source& coin,
                                          const engine_settings& settings, console_lines lines) {
  const bool shown = lines == console_lines::shown;
  const int64_t n = element_count(list.count);
  const bool estimated = n >= estimate_threshold;
  value_source values(list, estimated, false, simulation_count, coin, settings);
  bool partial = false;
  const std::optional<value_interval> v =
      contributions(list, groups, table, estimated, values, partial, shown);
  if (!v) return std::nullopt;
  return v->low;
}

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold,
                                          const engine_settings& settings, console_lines lines) {
  return group_contributions(list, groups, table, simulation_count, estimate_threshold, coin_flip,
                             settings, lines);
}

std::optional<value_interval> exact_group_contributions(const pair_list& list,
                                                        const group_list& groups,
                                                        contribution_table& table,
                                                        const engine_settings& settings,
                                                        bool& partial, console_lines lines) {
  value_source values(list, false, true, 0, coin_flip, settings);
  const element_subset whole = elements_in<element_subset>(list);
  std::vector<element_subset> subsets = {whole};
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    element_subset rest = whole;
    for (int32_t k = 0; k < groups.sizes[row]; ++k) {
      erase(rest, groups.members[row][static_cast<size_t>(k)]);
    }
    // A set left with fewer than two elements gets its message in order.
    if (set_size(rest) >= 2) subsets.push_back(rest);
  }
  values.prepare(subsets);
  return contributions(list, groups, table, false, values, partial, lines == console_lines::shown);
}

int32_t write_group_report(const contribution_table& table, double v_set) {
  return write_group_report(table, value_interval{v_set, v_set, true});
}

int32_t write_group_report(const contribution_table& table, const value_interval& v_set) {
  return write_contribution_report(
      {group_report_name, "Group i  \tV(S-i)    \tdV(i)     \tdV(i) percent\n", "Set V(S)",
       [](int32_t g) { return std::to_string(g + 1) + "       "; }},
      table, v_set);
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
                         contribution_summary& summary) {
  std::vector<contribution_table> tables(replicates.size());
  std::vector<value_interval> v_sets(replicates.size());
  const bool estimated = replicates.front().dimension >= estimate_threshold;
  engine_settings shared = settings;
  // The coin is one generator: its tosses in one order whatever the threads.
  if (estimated) shared.threads = 1;
  for_each_replicate(replicates.size(), shared, [&](size_t r, const engine_settings& share) {
    pair_list list = build_pair_list(replicates[r]);
    if (exact) {
      bool partial = false;
      v_sets[r] =
          *exact_group_contributions(list, groups, tables[r], share, partial, console_lines::quiet);
    } else {
      const double v = *group_contributions(list, groups, tables[r], simulation_count,
                                            estimate_threshold, share, console_lines::quiet);
      v_sets[r] = {v, v, true};
    }
  });
  summary = summarize_contributions(table, tables, v_sets);
  print_contribution_summary(summary, table, "Diversity of ensemble", [](int32_t g) {
    return "Marginal diversity of group " + std::to_string(g + 1);
  });
  if (write_contribution_replicates(group_replicates_name, "group", summary, table, v_set,
                                    [](int32_t g) { return std::to_string(g + 1); }) != 0) {
    return 1;
  }
  return summary.partial() ? partial_results_status : 0;
}
