#include "element_losses.h"

#include <vector>

void alloc_contribution_table(contribution_table& table, const pair_list& list) {
  size_contribution_table(table, static_cast<int32_t>(element_count(list.count)));
}

double memo_element_losses(contribution_table& table, const pair_list& list,
                           const engine_settings& settings,
                           const std::function<void(double)>& whole_known) {
  alloc_contribution_table(table, list);
  // One memo for V(S) and every V(S-i): most subsets below them are shared.
  diversity_memo memo(list, settings);
  const element_set whole = memo.full_set();
  if (!whole_known) memo.keep_only_values_of(set_and_each_one_less(whole));
  const double v = memo.value(whole);
  if (whole_known) whole_known(v);

  // Asked at once, the sets without one element share each level's work
  // among the threads; nothing looks up their subsets later, so only their
  // values join the memo.
  std::vector<element_set> rest(static_cast<size_t>(table.count));
  for (int32_t i = 0; i < table.count; ++i) rest[static_cast<size_t>(i)] = without(whole, i);
  memo.evaluate_keeping_only_these(rest.data(), rest.size());
  for (int32_t i = 0; i < table.count; ++i) {
    fill_contribution_row(table, i, i, v, memo.value(without(whole, i)));
  }
  return v;
}

value_interval exact_element_losses(contribution_table& table, const pair_list& list,
                                    const engine_settings& settings) {
  alloc_contribution_table(table, list);
  exact_values engine(list, settings);
  const element_subset whole = engine.whole();
  // V(S) and every V(S-i) in one calculation: the memo keeps their values
  // alone, the pruned search runs them side by side over one table.
  std::vector<element_subset> all = {whole};
  for (int32_t i = 0; i < table.count; ++i) all.push_back(without(whole, i));
  engine.keep_only_values_of(all);
  std::vector<value_interval> values;
  engine.evaluate_subsets(all, values);
  const value_interval v = values.front();
  for (int32_t i = 0; i < table.count; ++i) {
    fill_contribution_bounds(table, i, i, v, values[static_cast<size_t>(i) + 1]);
  }
  return v;
}

bool any_row_bounded(const contribution_table& table) {
  for (const uint8_t bounded : table.bounded) {
    if (bounded != 0) return true;
  }
  return false;
}

std::vector<double> element_within_percents(const std::vector<double>& within) {
  std::vector<double> percents;
  for (size_t i = 0; i < within.size(); ++i) {
    percents.push_back(within_percent(within, {static_cast<int32_t>(i)}));
  }
  return percents;
}
