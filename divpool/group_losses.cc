/*
 * Works out what the set loses when each group is taken away: it builds the list a group leaves,
 * asks a value function for its value and fills a table row from that value and the whole set's.
 * group_losses drives this loop and leaves the choice of value function to its caller.
 * exact_group_values can be that function: its constructor may compute the values ahead, and its
 * call operator then looks them up by the elements a list holds.
 */
#include "group_losses.h"

pair_list drop_group(const pair_list& list, const std::vector<int32_t>& members, int32_t size) {
  // Only a group that removes fewer members than it lists needs a shortened copy of the vector.
  if (static_cast<size_t>(size) == members.size()) return drop_members(list, members);
  return drop_members(list, std::vector<int32_t>(members.begin(), members.begin() + size));
}

std::optional<value_interval> group_losses(const pair_list& list, const group_list& groups,
                                           contribution_table& table, const list_value& value_of,
                                           const group_loss_steps& steps) {
  const value_interval v = value_of(list);
  if (steps.whole_known) steps.whole_known(v);
  size_contribution_table(table, groups.count);
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    if (groups.sizes[row] == 0) {
      fill_contribution_bounds(table, g, g, v, v);
    } else {
      const pair_list reduced = drop_group(list, groups.members[row], groups.sizes[row]);
      // The count is one of pairs: a single element left forms none, so a set of 3 that loses 2
      // stops here. Rows of earlier groups stay filled.
      if (reduced.count < 1) {
        if (steps.group_failed) steps.group_failed(g);
        return std::nullopt;
      }
      fill_contribution_bounds(table, g, g, v, value_of(reduced));
    }
    if (steps.row_filled) steps.row_filled(g);
  }
  return v;
}

exact_group_values::exact_group_values(const pair_list& list, const group_list& groups,
                                       const engine_settings& settings)
    : engine_(list, settings) {
  // With another method known_ stays empty, and each call goes to the engine.
  if (engine_.method() != exact_method::pruned_search) return;
  const element_subset whole = elements_in<element_subset>(list);
  std::vector<element_subset> subsets = {whole};
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    element_subset rest = whole;
    for (int32_t k = 0; k < groups.sizes[row]; ++k) {
      erase(rest, groups.members[row][static_cast<size_t>(k)]);
    }
    // A set left with fewer than two elements is for group_losses to refuse.
    if (set_size(rest) >= 2) subsets.push_back(rest);
  }
  std::vector<value_interval> found;
  engine_.evaluate_subsets(subsets, found);
  // found[k] belongs to subsets[k]. Two groups that leave the same set share one key, so the map
  // may hold fewer entries than were asked.
  for (size_t k = 0; k < subsets.size(); ++k) known_[subsets[k]] = found[k];
}

value_interval exact_group_values::operator()(const pair_list& list) {
  const element_subset subset = elements_in<element_subset>(list);
  const auto known = known_.find(subset);
  return known != known_.end() ? known->second : engine_.subset_value(subset);
}

std::vector<double> group_within_percents(const std::vector<double>& within,
                                          const group_list& groups) {
  std::vector<double> percents;
  for (size_t g = 0; g < static_cast<size_t>(groups.count); ++g) {
    const std::vector<int32_t>& members = groups.members[g];
    // Cut to sizes[g] as in drop_group, so the score covers just the members that are removed.
    percents.push_back(within_percent(
        within, std::vector<int32_t>(members.begin(), members.begin() + groups.sizes[g])));
  }
  return percents;
}
