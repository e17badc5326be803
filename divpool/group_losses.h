// divpool's figures, printed by nobody: V(S) and, for every group removed
// from the whole set on its own, V(S-g), dV(g) and dV(g) in percent of
// V(S), one row of the table per group in group order. The program prints
// them; the R package hands them back as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "conservation_scores.h"
#include "diversity.h"

// Groups in file order. The members of one group are distinct elements of
// the set; a group removes its first `sizes[g]` members.
struct group_list {
  int32_t count = 0;
  std::vector<int32_t> sizes;
  std::vector<std::vector<int32_t>> members;
};

// drop_members for the first `size` (0 <= size <= members.size()) members of
// a group. A group of size 0 gives a copy of the whole list.
pair_list drop_group(const pair_list& list, const std::vector<int32_t>& members, int32_t size);

// The value of the whole set's list or of a list a group leaves: one way per
// run (the memo, random paths, or the engine exact_values chooses).
using list_value = std::function<value_interval(const pair_list&)>;

// What the caller hears while the rows are filled, each optional: V(S)
// before the rows, each row once filled, the group that leaves fewer than
// two elements.
struct group_loss_steps {
  std::function<void(const value_interval&)> whole_known;
  std::function<void(int32_t)> row_filled;
  std::function<void(int32_t)> group_failed;
};

// Fills one row per group and returns V(S); nothing once a group leaves
// fewer than two elements (after group_failed). A group that removes nothing
// takes V(S) itself: a value of its own, estimated, would lose to V(S) by
// chance alone.
std::optional<value_interval> group_losses(const pair_list& list, const group_list& groups,
                                           contribution_table& table, const list_value& value_of,
                                           const group_loss_steps& steps = {});

// Values by the engine exact_values chooses. With the pruned search, V(S)
// and every set the groups leave are asked at once, side by side on the
// threads; the memo takes them one by one.
class exact_group_values {
 public:
  // REQUIRES: `list` outlives this object.
  exact_group_values(const pair_list& list, const group_list& groups,
                     const engine_settings& settings);
  value_interval operator()(const pair_list& list);

 private:
  exact_values engine_;
  std::unordered_map<element_subset, value_interval, set_hasher> known_;
};

// Each group's within score: within_percent of the members it removes, from
// `within`, one value per element of the set.
std::vector<double> group_within_percents(const std::vector<double>& within,
                                          const group_list& groups);
