#include "group_contributions.h"

#include <cstdio>

#include "bar_chart.h"
#include "console_frame.h"
#include "contribution_report.h"
#include "diversity_memo.h"
#include "engine_settings.h"
#include "pair_list.h"
#include "replicates.h"
#include "result_tables.h"

pair_list drop_group(const pair_list& list, const std::vector<int32_t>& members, int32_t size) {
  if (static_cast<size_t>(size) == members.size()) return drop_members(list, members);
  return drop_members(list, std::vector<int32_t>(members.begin(), members.begin() + size));
}

namespace {

// Values of the whole set and of its reduced lists, one way per run.
class value_source {
 public:
  value_source(const pair_list& list, bool estimated, int32_t simulation_count,
               const coin_source& coin, const engine_settings& settings)
      : estimated_(estimated), simulation_count_(simulation_count), coin_(coin) {
    // One memo serves V(S) and every V(S-g): their subsets overlap heavily.
    if (!estimated_) memo_.emplace(list, settings);
  }

  double value_of(const pair_list& list) {
    if (estimated_) return best_of_random_paths(list, simulation_count_, coin_);
    return memo_->value(elements_of(list));
  }

 private:
  bool estimated_;
  int32_t simulation_count_;
  const coin_source& coin_;
  std::optional<diversity_memo> memo_;
};

}  // namespace

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold, const coin_source& coin,
                                          const engine_settings& settings, console_lines lines) {
  const bool shown = lines == console_lines::shown;
  const int64_t n = element_count(list.count);
  const bool estimated = n >= estimate_threshold;
  value_source values(list, estimated, simulation_count, coin, settings);
  const double v = values.value_of(list);
  if (shown) {
    std::printf("Diversity of ensemble: %lf\n", v);
    flush_console();
  }

  size_contribution_table(table, groups.count);
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    // A group that removes nothing leaves the set, and its value, as they
    // are: an estimate of its own would lose to V(S) by chance alone.
    if (groups.sizes[row] == 0) {
      fill_contribution_row(table, g, g, v, v);
    } else {
      pair_list reduced = drop_group(list, groups.members[row], groups.sizes[row]);
      if (reduced.count < 1) {
        if (!shown) return std::nullopt;
        std::printf("Impossible to compute the marginal diversity for the group %d\n", g + 1);
        flush_console();
        return std::nullopt;
      }
      fill_contribution_row(table, g, g, v, values.value_of(reduced));
      free_pair_list(reduced);
    }
    if (!shown) continue;
    std::printf(estimated ? "Marginal diversity of group %d: %lf ou %.2lf p.c.\n"
                          : "Marginal diversity of group %d: %lf or %.2lf p.c.\n",
                g + 1, table.dv[row], table.dv_percent[row]);
    flush_console();
  }
  return v;
}

std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold,
                                          const engine_settings& settings, console_lines lines) {
  return group_contributions(list, groups, table, simulation_count, estimate_threshold, coin_flip,
                             settings, lines);
}

int32_t write_group_report(const contribution_table& table, double v_set) {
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
                         int32_t estimate_threshold, const engine_settings& settings,
                         contribution_summary& summary) {
  std::vector<contribution_table> tables(replicates.size());
  std::vector<double> v_sets(replicates.size());
  const bool estimated = replicates.front().dimension >= estimate_threshold;
  engine_settings shared = settings;
  // The coin is one generator: its tosses in one order whatever the threads.
  if (estimated) shared.threads = 1;
  for_each_replicate(replicates.size(), shared, [&](size_t r, const engine_settings& share) {
    pair_list list = build_pair_list(replicates[r]);
    v_sets[r] = *group_contributions(list, groups, tables[r], simulation_count, estimate_threshold,
                                     share, console_lines::quiet);
  });
  summary = summarize_contributions(table, tables, v_sets);
  print_contribution_summary(summary, table, "Diversity of ensemble", [](int32_t g) {
    return "Marginal diversity of group " + std::to_string(g + 1);
  });
  return write_contribution_replicates(group_replicates_name, "group", summary, table, v_set,
                                       [](int32_t g) { return std::to_string(g + 1); });
}
