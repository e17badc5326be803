// Literal, list-copying models of the group tool's computations, for tests
// and benchmarks: every step copies its list without the dropped element
// and the random path recurses once per step.
#pragma once

#include <cstdint>
#include <vector>

#include "group_contributions.h"
#include "pair_list.h"
#include "reference.h"

namespace pool_reference {

// The group filter as defined: every pair is compared with the members in
// turn, and the count follows from the size in 32-bit arithmetic.
inline pair_list drop_group(const pair_list& list, const std::vector<int32_t>& members,
                            int32_t size) {
  const auto n = static_cast<int32_t>(element_count(list.count));
  const int32_t r = n - size;
  const int32_t count = (r * r - r) / 2;
  pair_list kept;
  alloc_pair_list(kept, count);
  size_t next = 0;
  for (size_t p = 0; p < static_cast<size_t>(list.count); ++p) {
    bool drop = false;
    for (int32_t k = 0; k < size && !drop; ++k) {
      const int32_t member = members[static_cast<size_t>(k)];
      drop = list.first[p] == member || list.second[p] == member;
    }
    if (drop) continue;
    kept.first[next] = list.first[p];
    kept.second[next] = list.second[p];
    kept.distance[next] = list.distance[p];
    ++next;
  }
  return kept;
}

// One toss, one filtered copy and one level of recursion per step.
inline double random_path(const pair_list& list, const coin_source& coin) {
  if (list.count == 1) return list.distance[0];
  const int32_t toss = coin();
  const int32_t dropped = toss == 0 ? list.first[0] : list.second[0];
  const pair_list reduced = reference::copy_without(list, dropped);
  return pool_reference::random_path(reduced, coin) + list.distance[0];
}

inline double best_of_random_paths(const pair_list& list, int32_t simulation_count,
                                   const coin_source& coin) {
  double best = 0.0;
  for (int32_t s = 0; s < simulation_count; ++s) {
    const double total = pool_reference::random_path(list, coin);
    if (total > best) best = total;
  }
  return best;
}

// The estimated way without any console line: V(S), then every V(S-g) in
// group order into `v_without`, a group of size 0 taking V(S). Returns
// false when a group leaves fewer than two elements.
inline bool estimated_contributions(const pair_list& list, const group_list& groups,
                                    int32_t simulation_count, const coin_source& coin,
                                    double& v_set, std::vector<double>& v_without) {
  v_set = pool_reference::best_of_random_paths(list, simulation_count, coin);
  v_without.clear();
  for (int32_t g = 0; g < groups.count; ++g) {
    const auto row = static_cast<size_t>(g);
    if (groups.sizes[row] == 0) {  // the whole set: V(S) itself, no toss
      v_without.push_back(v_set);
      continue;
    }
    const pair_list reduced =
        pool_reference::drop_group(list, groups.members[row], groups.sizes[row]);
    if (reduced.count < 1) return false;
    v_without.push_back(pool_reference::best_of_random_paths(reduced, simulation_count, coin));
  }
  return true;
}

}  // namespace pool_reference
