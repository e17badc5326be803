// The figures over replicates of a set (matrices over the same elements, in
// the main matrix's order, as the R functions hand them over): each
// replicate's figures by the programs' own calculations, summarized by the
// engine as divdrop and divpool summarize them.
#include <Rcpp.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "best_path.h"
#include "cluster_support.h"
#include "element_losses.h"
#include "group_losses.h"
#include "r_calls.h"
#include "replicate_summary.h"

namespace {

// Every replicate's pair list, each from an R matrix.
std::vector<pair_list> lists_of(const Rcpp::List& replicates) {
  std::vector<pair_list> lists;
  for (R_xlen_t r = 0; r < replicates.size(); ++r) {
    lists.push_back(build_pair_list(matrix_of(Rcpp::NumericMatrix(replicates[r]))));
  }
  return lists;
}

// A figure's mean and points, by the lower ends and, where some replicate
// left it between two ends, by the upper ones too.
void add_summary(Rcpp::List& columns, const std::string& name,
                 const std::vector<interval_summary>& figures, bool with_sd, bool partial) {
  std::vector<double> mean;
  std::vector<double> sd;
  std::vector<double> low;
  std::vector<double> high;
  std::vector<double> mean_upper;
  std::vector<double> low_upper;
  std::vector<double> high_upper;
  for (const interval_summary& s : figures) {
    mean.push_back(s.lower.mean);
    sd.push_back(s.lower.sd);
    low.push_back(s.lower.low);
    high.push_back(s.lower.high);
    mean_upper.push_back(s.upper.mean);
    low_upper.push_back(s.upper.low);
    high_upper.push_back(s.upper.high);
  }
  columns[name + "_mean"] = Rcpp::wrap(mean);
  if (with_sd) columns[name + "_sd"] = Rcpp::wrap(sd);
  columns[name + "_low"] = Rcpp::wrap(low);
  columns[name + "_high"] = Rcpp::wrap(high);
  if (!partial) return;
  columns[name + "_mean_upper"] = Rcpp::wrap(mean_upper);
  columns[name + "_low_upper"] = Rcpp::wrap(low_upper);
  columns[name + "_high_upper"] = Rcpp::wrap(high_upper);
}

Rcpp::List v_set_figures(const interval_summary& s) {
  return Rcpp::List::create(Rcpp::Named("mean") = s.lower.mean, Rcpp::Named("sd") = s.lower.sd,
                            Rcpp::Named("low") = s.lower.low, Rcpp::Named("high") = s.lower.high,
                            Rcpp::Named("mean_upper") = s.upper.mean,
                            Rcpp::Named("low_upper") = s.upper.low,
                            Rcpp::Named("high_upper") = s.upper.high,
                            Rcpp::Named("proven") = static_cast<double>(s.proven));
}

// The summary's columns, in the order of m_replicates.txt, and V(S)'s
// figures; with the replicates that proved each row where some did not.
Rcpp::List summary_columns(const contribution_summary& summary) {
  const bool partial = summary.partial();
  Rcpp::List columns;
  add_summary(columns, "loss", summary.loss, true, partial);
  add_summary(columns, "percent", summary.percent, false, partial);
  std::vector<int> best;
  std::vector<int> worst;
  std::vector<double> proven;
  for (size_t k = 0; k < summary.ranks.size(); ++k) {
    best.push_back(summary.ranks[k].best);
    worst.push_back(summary.ranks[k].worst);
    proven.push_back(static_cast<double>(summary.loss[k].proven));
  }
  columns["rank"] = Rcpp::wrap(summary.rank);
  columns["rank_best"] = Rcpp::wrap(best);
  columns["rank_worst"] = Rcpp::wrap(worst);
  if (partial) columns["proven"] = Rcpp::wrap(proven);
  return Rcpp::List::create(Rcpp::Named("columns") = columns,
                            Rcpp::Named("diversity") = v_set_figures(summary.v_set),
                            Rcpp::Named("replicates") = static_cast<double>(summary.replicates),
                            Rcpp::Named("partial") = partial);
}

// Runs `one(r, settings)` for each replicate in turn while R's thread
// listens, each with the whole of the call's settings and its time limit
// counted from its own start, as --replicate-time-limit counts it.
template <class One>
void each_replicate(size_t count, double memory, int threads, double time_limit, r_progress& shown,
                    const One& one) {
  for (size_t r = 0; r < count; ++r) {
    engine_state state(0);
    listening(settings_of(memory, threads, time_limit), state, shown,
              [&](const engine_settings& settings) {
                one(r, settings);
                return 0;
              });
    shown.show(static_cast<double>(r + 1), static_cast<double>(count));
  }
}

}  // namespace

// V(S) of each replicate, exact, and their figures as diversity() gives
// them.
// [[Rcpp::export(name = ".diversity_replicates")]]
Rcpp::List diversity_replicates(Rcpp::List replicates, double memory, int threads,
                                double time_limit, Rcpp::Nullable<Rcpp::Function> progress) {
  const std::vector<pair_list> lists = lists_of(replicates);
  r_progress shown(progress);
  return guarded([&] {
    std::vector<value_interval> values(lists.size());
    each_replicate(lists.size(), memory, threads, time_limit, shown,
                   [&](size_t r, const engine_settings& settings) {
                     exact_values engine(lists[r], settings);
                     values[r] = engine.subset_value(engine.whole());
                   });
    return v_set_figures(summarize(values));
  });
}

// The figures of m_replicates.txt (with `groups`, g_replicates.txt): each
// replicate's losses as divdrop --exact (divpool --exact) computes them,
// summarized against `loss`, the main matrix's losses (their lower ends
// where the main calculation left them between two).
// [[Rcpp::export(name = ".loss_replicates")]]
Rcpp::List loss_replicates(Rcpp::List replicates, Rcpp::Nullable<Rcpp::List> groups,
                           std::vector<double> loss, double memory, int threads, double time_limit,
                           Rcpp::Nullable<Rcpp::Function> progress) {
  const std::vector<pair_list> lists = lists_of(replicates);
  std::optional<group_list> members;
  if (groups.isNotNull()) {
    const Rcpp::List given(groups.get());
    members.emplace();
    members->count = static_cast<int32_t>(given.size());
    for (int32_t g = 0; g < members->count; ++g) {
      members->members.push_back(Rcpp::as<std::vector<int32_t>>(given[static_cast<R_xlen_t>(g)]));
      members->sizes.push_back(static_cast<int32_t>(members->members.back().size()));
    }
  }
  r_progress shown(progress);
  return guarded([&] {
    std::vector<contribution_table> tables(lists.size());
    std::vector<value_interval> v_sets(lists.size());
    each_replicate(lists.size(), memory, threads, time_limit, shown,
                   [&](size_t r, const engine_settings& settings) {
                     if (!members) {
                       v_sets[r] = exact_element_losses(tables[r], lists[r], settings);
                       return;
                     }
                     exact_group_values values(lists[r], *members, settings);
                     const std::optional<value_interval> v =
                         ::group_losses(lists[r], *members, tables[r], std::ref(values));
                     // The R function lets no group leave fewer than two.
                     v_sets[r] = *v;
                   });
    contribution_table main;
    main.count = static_cast<int32_t>(loss.size());
    main.dv = loss;
    return summary_columns(summarize_contributions(main, tables, v_sets));
  });
}

// divtree's support of the best path's joins (`representative`, `link`,
// 0-based) over the replicates, as its divtree_replicates.txt and Newick
// labels give it: per row of the path, the replicates whose best path
// holds its cluster, and the label. A replicate its time limit stopped
// counts with the best path its search found.
// [[Rcpp::export(name = ".path_support")]]
Rcpp::List path_support(Rcpp::List replicates, std::vector<int32_t> representative,
                        std::vector<int32_t> link, double memory, int threads, double time_limit,
                        Rcpp::Nullable<Rcpp::Function> progress) {
  const std::vector<pair_list> lists = lists_of(replicates);
  r_progress shown(progress);
  return guarded([&] {
    std::vector<std::vector<element_subset>> clusters(lists.size());
    std::vector<char> proven(lists.size(), 1);
    each_replicate(lists.size(), memory, threads, time_limit, shown,
                   [&](size_t r, const engine_settings& settings) {
                     path_table path;
                     path_table working;
                     alloc_path_table(path, lists[r]);
                     alloc_path_table(working, lists[r]);
                     proven[r] = find_best_path(lists[r], true, settings, path, working).proven;
                     clusters[r] = path_clusters(path);
                   });
    path_table best;
    best.count = static_cast<int32_t>(representative.size());
    best.representative = representative;
    best.link = link;
    const std::vector<size_t> counts = cluster_counts(path_clusters(best), clusters);
    std::vector<double> held;
    std::vector<double> percent;
    std::vector<std::string> labels;
    for (const size_t count : counts) {
      held.push_back(static_cast<double>(count));
      // As divtree_replicates.txt computes it.
      percent.push_back(100.0 * static_cast<double>(count) / static_cast<double>(lists.size()));
      labels.push_back(support_label(count, lists.size()));
    }
    double proven_count = 0;
    for (const char p : proven) proven_count += p != 0 ? 1 : 0;
    return Rcpp::List::create(
        Rcpp::Named("support") = Rcpp::wrap(percent), Rcpp::Named("replicates") = Rcpp::wrap(held),
        Rcpp::Named("labels") = Rcpp::wrap(labels), Rcpp::Named("proven") = proven_count);
  });
}
