/*
 * Reduces replicate results to means, standard deviations, interval points and rank spreads.
 * summarize_contributions() goes row by row, turns each replicate's cell into a value_interval and
 * passes them to the interval form of summarize(), which splits them into ends for the plain form.
 * Ranks take a separate path: each replicate is ranked on its middles, then the ranks are
 * summarized per item.
 */
#include "replicate_summary.h"

#include <algorithm>

value_summary summarize(const std::vector<double>& values) {
  running_moments moments;
  for (const double v : values) moments.add(v);
  value_summary s;
  s.mean = moments.mean();
  s.sd = moments.deviation();
  s.low = quantile(values, interval_low);
  s.high = quantile(values, interval_high);
  return s;
}

double middle(const value_interval& value) {
  // Equal ends come back unchanged, with no sum that could overflow; ends 0 and 5 give 2.5.
  return value.low == value.high ? value.low : (value.low + value.high) / 2.0;
}

interval_summary summarize(const std::vector<value_interval>& values) {
  std::vector<double> lows;
  std::vector<double> highs;
  std::vector<double> middles;
  interval_summary s;
  for (const value_interval& v : values) {
    lows.push_back(v.low);
    highs.push_back(v.high);
    middles.push_back(middle(v));
    if (v.exact) ++s.proven;
  }
  s.lower = summarize(lows);
  s.upper = summarize(highs);
  // Overwrites the sds of the separate ends, so it must follow both assignments. Middles 2.5, 3,
  // 4, 3 give sqrt(1.1875 / 3), about 0.629.
  s.lower.sd = s.upper.sd = summarize(middles).sd;
  return s;
}

std::vector<rank_summary> summarize_ranks(const std::vector<std::vector<int32_t>>& ranks) {
  // The first replicate sets the item count: an empty `ranks` is undefined behaviour here, and a
  // shorter later row would be read past its end.
  const size_t items = ranks.front().size();
  std::vector<rank_summary> out(items);
  std::vector<double> column(ranks.size());
  for (size_t i = 0; i < items; ++i) {
    for (size_t r = 0; r < ranks.size(); ++r) column[r] = ranks[r][i];
    // A double holds every int32_t exactly, so the cast back loses nothing.
    out[i].best = static_cast<int32_t>(*std::min_element(column.begin(), column.end()));
    out[i].worst = static_cast<int32_t>(*std::max_element(column.begin(), column.end()));
    out[i].low = quantile(column, interval_low);
    out[i].high = quantile(column, interval_high);
  }
  return out;
}

bool contribution_summary::partial() const {
  if (v_set.proven < replicates) return true;
  // Percentages need no check of their own, since row_value() takes `exact` from the same flag for
  // both.
  for (const interval_summary& row : loss) {
    if (row.proven < replicates) return true;
  }
  return false;
}

namespace {

// Row k of a replicate's table: its loss, or its percentage, with both ends.
value_interval row_value(const contribution_table& table, size_t k, bool percent) {
  const std::vector<double>& low = percent ? table.dv_percent : table.dv;
  // An empty `bounded` means every row is exact, so that test must come before the index.
  if (table.bounded.empty() || table.bounded[k] == 0) return {low[k], low[k], true};
  const std::vector<double>& high = percent ? table.dv_percent_high : table.dv_high;
  return {low[k], high[k], false};
}

}  // namespace

contribution_summary summarize_contributions(const contribution_table& main,
                                             const std::vector<contribution_table>& replicates,
                                             const std::vector<value_interval>& v_sets) {
  contribution_summary s;
  s.replicates = replicates.size();
  s.v_set = summarize(v_sets);
  const auto rows = static_cast<size_t>(main.count);
  std::vector<value_interval> loss(replicates.size());
  std::vector<value_interval> percent(replicates.size());
  for (size_t k = 0; k < rows; ++k) {
    for (size_t r = 0; r < replicates.size(); ++r) {
      loss[r] = row_value(replicates[r], k, false);
      percent[r] = row_value(replicates[r], k, true);
    }
    s.loss.push_back(summarize(loss));
    s.percent.push_back(summarize(percent));
  }
  s.rank = ranks_sharing_ties(main.dv);
  std::vector<std::vector<int32_t>> ranks;
  std::vector<double> middles(rows);
  for (const contribution_table& t : replicates) {
    for (size_t k = 0; k < rows; ++k) middles[k] = middle(row_value(t, k, false));
    ranks.push_back(ranks_sharing_ties(middles));
  }
  s.ranks = summarize_ranks(ranks);
  return s;
}
